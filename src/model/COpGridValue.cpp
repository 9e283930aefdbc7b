// What the grid's record-like value operations capture and apply.

#include "model/COpGridValue.h"

#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CStaff.h"

namespace corv {

// Each constructor gives the new value to the base, stores the path to its target and reads the
// target's current value as the old one, so it has to run before the change is made. Apply then
// finds the target through that path and writes m_new.
COpMeasureRecogRect::COpMeasureRecogRect(CMeasure* measure, const SourceImageRect& rect)
    : CScoreValueOperation(0, 0, rect) {
    SetPathFromMeasure(measure, Ids(), Objects());
    SetOldValue(measure->GetSourceImageRect());
}

bool COpMeasureRecogRect::Apply() {
    GetMeasure()->SetSourceImageRect(m_new);
    return true;
}

COpMeasureChunkSetUncommonName::COpMeasureChunkSetUncommonName(CMeasureChunk* chunk, std::string name)
    : CScoreValueOperation(0, 0, std::move(name)) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetUncommonName());
}

bool COpMeasureChunkSetUncommonName::Apply() {
    GetChunk()->SetUncommonName(m_new);
    return true;
}

COpStaffDrumSet::COpStaffDrumSet(CStaff* staff, const TDrumKeyMaps& maps) : CScoreValueOperation(0, 0, maps) {
    SetPathFromStaff(staff, Ids(), Objects());
    SetOldValue(staff->GetDrumKeyMaps());
}

bool COpStaffDrumSet::Apply() {
    GetStaff()->SetDrumKeyMaps(m_new);
    return true;
}

// The voice is handed to the base as the index, which is how Apply knows which of the staff's
// programs to set.
COpStaffVoiceInstr::COpStaffVoiceInstr(CStaff* staff, int voice, std::uint8_t program)
    : CScoreValueOperation(0, voice, program) {
    SetPathFromStaff(staff, Ids(), Objects());
    SetOldValue(staff->GetVoiceProgram(voice));
}

bool COpStaffVoiceInstr::Apply() {
    // An index outside the staff's voices refuses before the staff is touched.
    if (m_index < 0 || m_index >= CStaff::kVoiceCount)
        return false;
    GetStaff()->SetVoiceProgram(m_index, m_new);
    return true;
}

}  // namespace corv
