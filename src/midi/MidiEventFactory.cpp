#include "midi/MidiEventFactory.h"

#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/MidiStatus.h"

namespace corv {

CMidiMetaEvent* CreateMidiMetaEvent(std::int32_t id, int type) {
    switch (type) {
        case kMetaEndOfTrack:
            return nullptr;
        case kMetaSequenceNumber:
            return new CMidiMetaNumber(id, type, 2);
        case kMetaText:
        case kMetaMarker:
        case kMetaCuePoint:
        case kMetaProgramName:
        case kMetaDeviceName:
            return new CMidiMetaText(id, type);
        case kMetaCopyright:
            return new CMidiCopyrightText(id);
        case kMetaTrackName:
            return new CMidiTrackNameText(id);
        case kMetaInstrumentName:
            return new CMidiInstrumentNameText(id);
        case kMetaLyric:
            return new CMidiLyricText(id);
        case kMetaChannelPrefix:
        case kMetaPortPrefix:
            return new CMidiMetaNumber(id, type, 1);
        case kMetaTempo:
            return new CMidiTempo(id);
        case kMetaSmpteOffset:
            return new CMidiMetaSMPTE(id);
        case kMetaTimeSignature:
            return new CMidiTimeSignature(id);
        case kMetaKeySignature:
            return new CMidiMetaKeySignature(id);
        default:
            return new CMidiMetaData(id, type);
    }
}

}  // namespace corv
