#include "model/MidiEventOrder.h"

#include <tuple>

namespace corv {
namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kMeta = 0xFF;
constexpr std::uint8_t kEndOfTrack = 47;
constexpr std::int32_t kSustainPedal = 64;

// Rank, then the pedal value inside the pedal rank. A note-off and a program change at one time could each be
// said to come first; the note-off does, so a sound ends before its channel changes instrument.
std::tuple<int, std::int32_t> Rank(const TMidiEventSortKey& event, bool pedalClause) {
    if (event.status == kMeta)
        return {event.metaType == kEndOfTrack ? 4 : 3, 0};
    switch (event.status & 0xF0) {
        case kNoteOff:
            return {0, 0};
        case kProgramChange:
            return {1, 0};
        case kControlChange:
            if (pedalClause && event.controller == kSustainPedal)
                return {2, event.value};
            return {3, 0};
        default:
            return {3, 0};
    }
}

}  // namespace

bool EqualTimeBefore(const TMidiEventSortKey& a, const TMidiEventSortKey& b, bool pedalClause) {
    return Rank(a, pedalClause) < Rank(b, pedalClause);
}

}  // namespace corv
