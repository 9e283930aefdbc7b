// Event classes by status byte and meta type.

#include "midi/MidiEventFactory.h"

#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/MidiStatus.h"

namespace corv {

// Maps a status byte and a meta type to the event class that models it, and can put the result
// straight into a measure. CreateMidiEvent splits the work: channel statuses go to
// CreateMidiChannelEvent, meta events to CreateMidiMetaEvent, and the two system kinds are built
// on the spot. InsertMidiEvent runs that choice, sets the offsets and hands the event to the
// measure. The creating functions keep no state and return sole ownership; null means the status
// has no event class here.
std::unique_ptr<CMidiEvent> CreateMidiChannelEvent(std::int32_t id, int status) {
    // The mask drops the channel nibble, so 0x93 is handled as 0x90, and the note too is given
    // only the masked status.
    switch (status & 0xF0) {
        case kMidiNoteOff:
        case kMidiNoteOn:
            return std::make_unique<CMidiNote>(id, status & 0xF0);
        case kMidiKeyPressure:
            return std::make_unique<CMidiKeyPressure>(id);
        case kMidiControlChange:
            return std::make_unique<CMidiControlEvent>(id);
        case kMidiProgramChange:
            return std::make_unique<CMidiProgramChange>(id);
        case kMidiChannelPressure:
            return std::make_unique<CMidiChannelPressure>(id);
        case kMidiPitchBend:
            return std::make_unique<CMidiPitchBend>(id);
        default:
            return nullptr;
    }
}

// Never answers null, because an unlisted type falls through to CMidiMetaData. The last argument
// of CMidiMetaNumber, 2 for a sequence number and 1 for the prefixes, must agree with the width
// chosen in CMidiMetaNumber::InsertWithUndo.
std::unique_ptr<CMidiMetaEvent> CreateMidiMetaEvent(std::int32_t id, int type) {
    switch (type) {
        case kMetaSequenceNumber:
            return std::make_unique<CMidiMetaNumber>(id, type, 2);
        case kMetaText:
        case kMetaMarker:
        case kMetaCuePoint:
        case kMetaProgramName:
        case kMetaDeviceName:
            return std::make_unique<CMidiMetaText>(id, type);
        case kMetaCopyright:
            return std::make_unique<CMidiCopyrightText>(id);
        case kMetaTrackName:
            return std::make_unique<CMidiTrackNameText>(id);
        case kMetaInstrumentName:
            return std::make_unique<CMidiInstrumentNameText>(id);
        case kMetaLyric:
            return std::make_unique<CMidiLyricText>(id);
        case kMetaChannelPrefix:
        case kMetaPortPrefix:
            return std::make_unique<CMidiMetaNumber>(id, type, 1);
        case kMetaEndOfTrack:
            return std::make_unique<CMidiMetaEOT>(id);
        case kMetaTempo:
            return std::make_unique<CMidiTempo>(id);
        case kMetaSmpteOffset:
            return std::make_unique<CMidiMetaSMPTE>(id);
        case kMetaTimeSignature:
            return std::make_unique<CMidiTimeSignature>(id);
        case kMetaKeySignature:
            return std::make_unique<CMidiMetaKeySignature>(id);
        default:
            return std::make_unique<CMidiMetaData>(id, type);
    }
}

std::unique_ptr<CMidiTrackEvent> CreateMidiEvent(std::int32_t id, int status, int type) {
    // The status is compared whole, unlike in CreateMidiChannelEvent: 0x90 makes a note, while
    // 0x91 matches no case and gives null.
    switch (status) {
        case kMidiNoteOn:
        case kMidiKeyPressure:
        case kMidiControlChange:
        case kMidiProgramChange:
        case kMidiChannelPressure:
        case kMidiPitchBend:
            return CreateMidiChannelEvent(id, status);
        case kMidiSysEx:
            return std::make_unique<CMidiSysExEvent>(id);
        case kMidiSysCommon:
            return std::make_unique<CMidiSysCommon>(id, type);
        case kMidiMeta:
            return CreateMidiMetaEvent(id, type);
        default:
            return nullptr;
    }
}

bool InsertMidiEvent(CMidiMeasure& measure, std::int32_t id, std::int32_t offset, int status, int type) {
    std::unique_ptr<CMidiTrackEvent> event = CreateMidiEvent(id, status, type);
    if (!event)
        return false;
    // Both offsets are set before the measure is handed the event, so it never receives one
    // without a position.
    event->SetOffsets(offset, offset);
    if (!measure.AddEvent(event.get()))
        return false;
    // Ownership is given up only after the measure has accepted the event; on a refusal the
    // unique_ptr still holds it and deletes it on return.
    event.release();
    return true;
}

}  // namespace corv
