// The ...WithUndo members of measure symbols and staves whose operations keep whole values or move a symbol
// between measures: each records its operation when the recorder keeps an undo history, and otherwise executes
// the same operation once, directly.

#include "base/COperationRecorder.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/CMidiInstrument.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/COpGridValue.h"
#include "model/COpMeasureChunkChangeMeasure.h"
#include "model/CStaff.h"
#include "model/UndoRecording.h"

namespace corv {

bool CMeasureChunk::ChangeMeasureWithUndo(COperationRecorder* recorder, CMeasure& destination) {
    if (!m_measure || &m_measure->GetMeasureObject() == &destination)
        return false;
    // A chunk the measure does not save (a piece of a spanning marking, a copy another staff's symbol places
    // here) is made again from what it shows: the next rebuild puts it back in its own measure, and a step
    // recorded on it could then not be undone.
    if (!CMeasure::IsSavedChunk(*this))
        return false;
    return RecordOrExecute<COpMeasureChunkChangeMeasure>(recorder, this, &destination);
}

bool CMeasureChunk::MoveToMeasureWithUndo(COperationRecorder* recorder, CMeasure& destination, std::int32_t position) {
    if (!m_measure)
        return false;
    if (&m_measure->GetMeasureObject() != &destination && !ChangeMeasureWithUndo(recorder, destination))
        return false;
    return GetPosition() == position || SetPositionWithUndo(recorder, position);
}

bool CMeasureChunk::SetUncommonNameWithUndo(COperationRecorder* recorder, std::string name) {
    return m_measure && RecordOrExecute<COpMeasureChunkSetUncommonName>(recorder, this, std::move(name));
}

bool CStaff::SetDrumSetWithUndo(COperationRecorder* recorder, const TDrumKeyMaps& maps) {
    return RecordOrExecute<COpStaffDrumSet>(recorder, this, maps);
}

bool CStaff::SetVoiceInstrumentWithUndo(COperationRecorder* recorder, int voice, std::uint8_t program) {
    if (voice < 0 || voice >= kVoiceCount)
        return false;
    if (const CInstrumentTemplateTable* templates = GetOwnTemplateTable();
        templates && program == templates->GetAt(m_template).program)
        program = CMidiInstrument::kProgramOfStaff;
    return RecordOrExecute<COpStaffVoiceInstr>(recorder, this, voice, program);
}

}  // namespace corv
