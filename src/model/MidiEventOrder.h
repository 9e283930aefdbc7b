#pragma once
// The order of MIDI events that fall at the same time: note-offs first, then program changes, then the other
// events with sustain-pedal changes ahead of them (lower pedal values first), end-of-track last. The MIDI model
// and the MIDI editor sort events with it after their time.
//
// A strict weak ordering, as sorts need: two events of the same rank keep their order in a stable sort.

#include <cstdint>

namespace corv {

// What the equal-time order reads of an event.
struct TMidiEventSortKey {
    std::uint8_t status = 0;      // status byte; the channel nibble is ignored
    std::uint8_t metaType = 0;    // for status 0xFF
    std::int32_t controller = 0;  // for control changes
    std::int32_t value = 0;       // for control changes
};

// Whether `a` comes before `b` when both are at one time. Without the pedal clause (the order by notated time)
// sustain-pedal changes rank with the other events.
bool EqualTimeBefore(const TMidiEventSortKey& a, const TMidiEventSortKey& b, bool pedalClause = true);

}  // namespace corv
