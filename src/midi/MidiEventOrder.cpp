#include "midi/MidiEventOrder.h"

#include "midi/CMidiTrackEvent.h"
#include "midi/MidiStatus.h"
#include "model/MidiEventOrder.h"

namespace corv {

namespace {

// What the order of events at one time reads of an event.
TMidiEventSortKey SortKeyOf(const CMidiTrackEvent& event) {
    TMidiEventSortKey key;
    key.status = static_cast<std::uint8_t>(event.GetStatusByte());
    if (event.GetStatusByte() == kMidiMeta) {
        key.metaType = static_cast<std::uint8_t>(event.GetSubType());
    } else if (event.GetStatusByte() == kMidiControlChange) {
        key.controller = event.GetSubType();
        key.value = event.GetOrderValue();
    }
    return key;
}

bool Precedes(const CMidiTrackEvent& x, const CMidiTrackEvent& y, int mode) {
    const std::int32_t xOffset = x.GetModeOffset(mode);
    const std::int32_t yOffset = y.GetModeOffset(mode);
    if (xOffset != yOffset)
        return xOffset < yOffset;
    // The sustain pedal's own order applies to performed times only.
    return EqualTimeBefore(SortKeyOf(x), SortKeyOf(y), mode != kModeNotated);
}

}  // namespace

bool MidiEventPrecedes(const CMidiTrackEvent& x, const CMidiTrackEvent& y) {
    return Precedes(x, y, kModePerformed);
}

bool MidiEventPrecedesNotated(const CMidiTrackEvent& x, const CMidiTrackEvent& y) {
    return Precedes(x, y, kModeNotated);
}

}  // namespace corv
