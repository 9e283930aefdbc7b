#pragma once
// The page's barlines: one block of 150 entries per stave of the system table, in the same order. Entry 0 of a
// block is its header, entries 1 .. next free - 1 the barlines left to right. The barline detection fills the
// blocks, the measure grid rewrites them as measure boundaries. The page recognizer owns one table of barlines
// and one of space barlines (the pieces found in the gaps between the staves of a system) per page.

#include "recognition/driver/TSystemTable.h"

#include <array>
#include <cstdint>

namespace corv {

constexpr int kBarlineBlockEntries = 150;  // the header and 149 barlines

// Kind bits of a barline entry.
constexpr int kBarlineWeak = 0x01;  // a stroke that is kept but does not qualify as a full barline
constexpr int kBarlineThin = 0x02;
constexpr int kBarlineThick = 0x04;
constexpr int kBarlineOpening = 0x08;  // the run at the stave's left end
constexpr int kBarlineRepeatDots = 0x10;
constexpr int kBarlineLeftOfSystem = 0x20;  // a space barline found left of the system's opening

struct TBarlineEntry {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;  // exclusive
    std::int16_t bottom = 0;
    std::uint16_t kind = 0;  // 0: rejected or placeholder
};

// The header's words are the five words of entry 0: the next free index (barlines + 1), two counters of the
// system pass, the index of the system's first barline (measure grid) and the measure cursor and count of the
// sign stage.
struct TBarlineBlock {
    std::array<TBarlineEntry, kBarlineBlockEntries> entries{};

    int NextFree() const { return entries[0].left; }
    void SetNextFree(int next) { entries[0].left = static_cast<std::int16_t>(next); }
    int FirstBarline() const { return entries[0].right; }
    void SetFirstBarline(int index) { entries[0].right = static_cast<std::int16_t>(index); }
    TBarlineEntry& operator[](int i) { return entries[i]; }
    const TBarlineEntry& operator[](int i) const { return entries[i]; }

    // Removes entry i (later entries move down) or inserts `entry` at i (later entries move up; at capacity the
    // last entry falls off). The next free index follows.
    void Remove(int i);
    void Insert(int i, const TBarlineEntry& entry);
};

struct TBarlineTable {
    std::array<TBarlineBlock, kMaxStaves> blocks{};

    TBarlineBlock& operator[](int stave) { return blocks[stave]; }
    const TBarlineBlock& operator[](int stave) const { return blocks[stave]; }
    void Clear() { blocks.fill(TBarlineBlock{}); }
};

}  // namespace corv
