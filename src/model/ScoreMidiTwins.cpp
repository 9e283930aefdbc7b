// The score's typed answers about its MIDI twins. The score library does not link the MIDI model: each twin
// says through IScoreMidiTwin what it is.

#include "model/CMeasure.h"
#include "model/CMidiSyncObject.h"
#include "model/CPart.h"
#include "model/CScoreObject.h"
#include "model/CStaff.h"
#include "model/IScoreMidi.h"

namespace corv {

namespace {

IScoreMidiTwin* TwinOf(const CScoreSyncObject& object) {
    return dynamic_cast<IScoreMidiTwin*>(object.GetMidiObject());
}

}  // namespace

CMidiTrack* CStaff::GetMidiTrack() const {
    IScoreMidiTwin* twin = TwinOf(*this);
    return twin ? twin->AsMidiTrack() : nullptr;
}

CMidiPart* CPart::GetMidiPart() const {
    IScoreMidiTwin* twin = TwinOf(*this);
    return twin ? twin->AsMidiPart() : nullptr;
}

CMidiMeasure* CMeasure::GetMidiMeasure() const {
    IScoreMidiTwin* twin = TwinOf(*this);
    return twin ? twin->AsMidiMeasure() : nullptr;
}

CMidiTempo* CScoreObject::GetMidiTempo() const {
    IScoreMidiTwin* twin = TwinOf(*this);
    return twin ? twin->AsMidiTempo() : nullptr;
}

}  // namespace corv
