#include "midi/MidiEventOrder.h"

#include <tuple>

#include "midi/CMidiTrackEvent.h"
#include "midi/MidiStatus.h"

namespace corv {

namespace {

enum class ETieRank { NoteOff, ProgramChange, Other, EndOfTrack };

constexpr int kAfterSustain = 128;  // above every 7-bit controller value

ETieRank RankOf(const CMidiTrackEvent& event) {
    switch (event.GetStatusByte()) {
        case kMidiNoteOff:
            return ETieRank::NoteOff;
        case kMidiProgramChange:
            return ETieRank::ProgramChange;
        case kMidiMeta:
            return event.GetSubType() == kMetaEndOfTrack ? ETieRank::EndOfTrack : ETieRank::Other;
        default:
            return ETieRank::Other;
    }
}

int SustainKey(const CMidiTrackEvent& event, bool withSustain) {
    if (withSustain && event.GetStatusByte() == kMidiControlChange && event.GetSubType() == kControllerSustain)
        return event.GetOrderValue();
    return kAfterSustain;
}

bool Precedes(const CMidiTrackEvent& x, const CMidiTrackEvent& y, int mode) {
    const bool withSustain = mode != kModeNotated;
    return std::make_tuple(x.GetModeOffset(mode), RankOf(x), SustainKey(x, withSustain)) <
           std::make_tuple(y.GetModeOffset(mode), RankOf(y), SustainKey(y, withSustain));
}

}  // namespace

bool MidiEventPrecedes(const CMidiTrackEvent& x, const CMidiTrackEvent& y) {
    return Precedes(x, y, kModePerformed);
}

bool MidiEventPrecedesNotated(const CMidiTrackEvent& x, const CMidiTrackEvent& y) {
    return Precedes(x, y, kModeNotated);
}

}  // namespace corv
