#pragma once
// How the score clipboard's next paste places its material, and the tables one paste fills as it goes: the
// record the clipboard hands, as one block, to the paste routines of the model. Merge is the state with both
// insertNewBars and replace off.

#include <array>
#include <cstdint>
#include <map>
#include <set>

namespace corv {

struct CPasteOptions {
    static constexpr int kTableSize = 256;

    // 1: new bars go before the clicked barline, 0: after it.
    std::uint8_t beforeBarline = 1;
    std::uint8_t insertNewBars = 0;
    // While this and plainCopy are 0, the system paste skips clipboard measures that are hidden.
    std::uint8_t includeHiddenMeasures = 0;
    // 1 for a paste at a barline, 0 for one at a note position.
    std::uint8_t atBarline = 0;
    // The paste copies the systems as they are; the clipboard never sets it.
    std::uint8_t plainCopy = 0;
    // 1: the target bars lose their contents before the clipboard's are pasted.
    std::uint8_t replace = 0;
    // Clipboard text-style index to target index, and the target styles pasted texts use; set by a paste and
    // valid only during it.
    std::map<int, int>* styleMap = nullptr;
    std::set<int>* usedStyles = nullptr;
    // Entry i: the target's instrument-template index that clipboard template i became.
    std::array<std::int32_t, kTableSize> templateMap{};
    // By target template index: how many target staves with that template the system being pasted has taken.
    std::array<std::int32_t, kTableSize> staffCounters{};
};

}  // namespace corv
