#pragma once
// What a vertical event held when it was looked at: its four voice slots and the notes of each with the MIDI
// keys they sounded. A snapshot refers to the score's objects without owning them: it is read while the score
// is unchanged, or compared with the score after an edit to see which columns and notes it touched.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace corv {

class CDurationChunk;
class CNoteBaseChunk;
class CVerticalEventChunk;

struct TEventSnapshot {
    struct TVoice {
        CDurationChunk* chunk = nullptr;  // null for an empty slot
        // Each note of the slot's chunk with its cached MIDI key, in the chunk's order.
        std::vector<std::pair<CNoteBaseChunk*, std::int32_t>> notes;
    };
    CVerticalEventChunk* event = nullptr;
    std::int32_t position = 0;
    std::array<TVoice, 4> voices;
};

}  // namespace corv
