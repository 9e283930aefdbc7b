/*
 * Creates symbols and MIDI events in a bar and pastes copies of existing ones. An insertion takes
 * one of two paths: with a recorder that keeps a history it runs an operation and then finds the
 * new object by its id, otherwise it changes the measure directly. Pasting a MIDI event, a clef or
 * a record copy first settles the bar and position, draws a fresh id from the recorder, inserts,
 * and registers the copy under the source's id. Without a recorder there is no id, so these pastes
 * give null.
 */
#include "symbols/MeasureChunkInsertion.h"

#include <algorithm>
#include <memory>

#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CKindFactory.h"
#include "model/CMeasure.h"
#include "model/COpMeasureChunkIns.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "symbols/CClefChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CMidiChunk.h"
#include "symbols/COpClefIns.h"
#include "symbols/CSimpleMeasureChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureSymbolOperations.h"

namespace corv {
namespace {

// The record a save would write for `chunk`, under another id.
std::vector<std::uint8_t> RecordOf(CMeasureChunk& chunk, TObjectId id) {
    // The header gets the new id while the body comes from the chunk, so the copy never claims its
    // source's id. The bytes are copied out because the stream ends with this call.
    CDizWriteStream out;
    out.BeginChunk(chunk.GetKind(), id);
    chunk.WriteBody(out, false);
    out.EndChunk();
    const auto bytes = out.Bytes();
    return {bytes.begin(), bytes.end()};
}

// Makes the symbol without recording: the kind table's object, given the record's state.
CMeasureChunk* CreateDirectly(CMeasure& measure, TKindCode kind, TObjectId id, std::int32_t position,
                              const std::vector<std::uint8_t>& record) {
    std::unique_ptr<CMeasureChunk> made = COpMeasureChunkIns::MakeChunk(ScoreKindFactory(), kind, id, record);
    if (!made)
        return nullptr;
    // Set before attaching, so that the measure receives the chunk with its place known; it also
    // replaces any position the record gave.
    made->SetPosition(position);
    CMeasureChunk* chunk = made.release();
    chunk->AttachToMeasure(measure);
    return chunk;
}

// InsertMidiChunk asks this first, so a kind outside these seven is refused before the measure
// changes.
bool IsMidiKind(TKindCode kind) {
    return kind == kChanPressureKind || kind == kKeyPressureKind || kind == kControlEventKind ||
           kind == kPitchBendKind || kind == kProgramChangeKind || kind == kMetaEventKind || kind == kSysExEventKind;
}

// 0 means "no id". The insertions refuse it, so a missing recorder ends in a null result and not
// in a symbol nobody can look up.
TObjectId NewId(COperationRecorder* recorder) {
    return recorder ? static_cast<TObjectId>(recorder->NewObjectId()) : 0;
}

// Measure-position symbols and clefs are not carried into a following bar: a position past its end is cut
// to it.
std::int32_t ClampedPosition(const CMeasureChunk& source, std::int32_t offset) {
    // The sum is taken in 64 bits so that it cannot overflow before the cut: position 100 with
    // offset -150 gives -50 and becomes 0, and a sum above kMaxPosition becomes kMaxPosition.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{source.GetPosition()} + offset, 0, CMeasureChunk::kMaxPosition));
}

// A copy with the source's record at its position plus the offset, kept within the target bar, registered
// under the source's id.
CMeasureChunk* PasteRecordCopy(const CMeasureChunk& source, CMeasure& target, COperationRecorder* recorder,
                               CPasteAssociations& associations, std::int32_t offset);

}  // namespace

CMeasureChunk* InsertMeasureChunk(COperationRecorder* recorder, CMeasure& measure, TKindCode kind, TObjectId id,
                                  std::int32_t position, const std::vector<std::uint8_t>& record) {
    // Ids must be unique within the measure, since the new symbol is found again by id alone.
    // Refusing here also keeps a pointless operation away from the recorder.
    if (id == 0 || measure.FindChunkById(id))
        return nullptr;
    if (!recorder || !recorder->HasHistory())
        return CreateDirectly(measure, kind, id, position, record);
    if (!recorder->Do(std::make_unique<COpMeasureChunkIns>(&measure, id, kind, position, record)))
        return nullptr;
    // The operation reports only success or failure, so the symbol it made is fetched by its id.
    return measure.FindChunkById(id);
}

CSimpleMeasureChunk* InsertSimpleMeasureChunk(COperationRecorder* recorder, CMeasure& measure, TKindCode kind,
                                              std::int32_t number, std::int32_t position) {
    if (!COpSimpleMeasureChunkIns::MakesKind(kind))
        return nullptr;
    const TObjectId id = NewId(recorder);
    // This also catches a null recorder, which is why the recorder is used below without another
    // check.
    if (id == 0)
        return nullptr;
    // The place is given without an index, which stays -1: a new symbol is placed by position
    // alone.
    if (!recorder->HasHistory())
        return COpSimpleMeasureChunkIns::ApplyDirect(measure, {kind, number, position}, id);
    if (!recorder->Do(std::make_unique<COpSimpleMeasureChunkIns>(&measure, kind, number, id, position)))
        return nullptr;
    return dynamic_cast<CSimpleMeasureChunk*>(measure.FindChunkById(id));
}

CGuitarChordChunk* InsertGuitarChord(COperationRecorder* recorder, CMeasure& measure, std::int32_t position,
                                     TObjectId id) {
    // The caller supplies the id, so unlike InsertSimpleMeasureChunk this works with no recorder
    // at all.
    if (!recorder || !recorder->HasHistory())
        return COpGuitarChordChunkIns::ApplyDirect(measure, id, position);
    if (!recorder->Do(std::make_unique<COpGuitarChordChunkIns>(&measure, id, position)))
        return nullptr;
    return dynamic_cast<CGuitarChordChunk*>(measure.FindChunkById(id));
}

CTempoMarkChunk* InsertTempoMark(COperationRecorder* recorder, CMeasure& measure, std::int32_t position, TObjectId id) {
    return dynamic_cast<CTempoMarkChunk*>(InsertMeasureChunk(recorder, measure, kTempoMarkKind, id, position));
}

CTextChunk* InsertText(COperationRecorder* recorder, CMeasure& measure, std::int32_t position) {
    // The id is drawn here, so a null recorder gives 0 and InsertMeasureChunk answers null.
    return dynamic_cast<CTextChunk*>(InsertMeasureChunk(recorder, measure, kTextKind, NewId(recorder), position));
}

CMidiChunk* InsertMidiChunk(COperationRecorder* recorder, CMeasure& measure, TObjectId id,
                            const CMidiChunkValues& values) {
    if (!IsMidiKind(values.kind))
        return nullptr;
    // The event goes in bare at position 0 and gets its state from SetValuesWithUndo, so a caller
    // sets the wanted place through the time in `values`.
    auto* chunk = dynamic_cast<CMidiChunk*>(InsertMeasureChunk(recorder, measure, values.kind, id, 0));
    if (!chunk || !chunk->SetValuesWithUndo(recorder, values))
        return nullptr;
    return chunk;
}

namespace {

CMeasureChunk* PasteRecordCopy(const CMeasureChunk& source, CMeasure& target, COperationRecorder* recorder,
                               CPasteAssociations& associations, std::int32_t offset) {
    const TObjectId id = NewId(recorder);
    if (id == 0)
        return nullptr;
    // RecordOf takes a non-const chunk because it calls WriteBody on it, while Paste is const.
    auto& original = const_cast<CMeasureChunk&>(source);
    CMeasureChunk* copy = InsertMeasureChunk(recorder, target, source.GetKind(), id, ClampedPosition(source, offset),
                                             RecordOf(original, id));
    // Registered only once the copy exists, so the associations never lead from a source id to a
    // null copy.
    if (copy)
        associations.Register(source.CScoreObject::GetId(), copy);
    return copy;
}

}  // namespace

CMeasureChunk* CMidiChunk::Paste(CMeasure& target, COperationRecorder* recorder, CPasteAssociations& associations,
                                 std::int32_t offset) const {
    // A track name event is not copied; the paste ends before an id is drawn.
    if (m_values.kind == kMetaEventKind && m_values.subtype == kTrackNameMetaType)
        return nullptr;
    // Past the end of the bar the event goes on in the staff's next bars.
    std::int64_t position = std::int64_t{GetPosition()} + offset;
    CMeasure* measure = &target;
    // Each turn moves one bar on and takes one bar length off. A position of 2 * kMaxPosition + 10
    // ends two bars later at 10, while exactly kMaxPosition stays in its bar. Running out of bars,
    // or a measure without a staff, pastes nothing.
    while (position > kMaxPosition) {
        CStaff* staff = measure->GetStaff();
        measure = staff ? staff->GetMeasure(measure->GetIndex() + 1) : nullptr;
        if (!measure)
            return nullptr;
        position -= kMaxPosition;
    }
    CMidiChunkValues moved = m_values;
    // The stored time belongs to the source's bar, so it is worked out anew from the position in
    // the bar finally reached. A negative position counts as 0.
    moved.time = measure->LinearPositionToTime(static_cast<std::int32_t>(std::max<std::int64_t>(position, 0)));
    CMeasureChunk* copy = InsertMidiChunk(recorder, *measure, NewId(recorder), moved);
    if (copy)
        associations.Register(CScoreObject::GetId(), copy);
    return copy;
}

CMeasureChunk* CClefChunk::Paste(CMeasure& target, COperationRecorder* recorder, CPasteAssociations& associations,
                                 std::int32_t offset) const {
    const TObjectId id = NewId(recorder);
    if (id == 0)
        return nullptr;
    // A clef goes in through its own insertion, which spells the staff afresh and keeps the notes' spellings
    // for undo.
    const TClefState state{GetClefKind(), IsHidden(), GetStringPitches()};
    // The state is only a local, passed by address for the length of the call; the clef is cut to
    // the target bar and does not run on like a MIDI event.
    CMeasureChunk* copy = InsertClef(recorder, target, ClampedPosition(*this, offset), id, &state);
    if (copy)
        associations.Register(CScoreObject::GetId(), copy);
    return copy;
}

CMeasureChunk* CMeasureSimplePosChunk::Paste(CMeasure& target, COperationRecorder* recorder,
                                             CPasteAssociations& associations, std::int32_t offset) const {
    return PasteRecordCopy(*this, target, recorder, associations, offset);
}

CMeasureChunk* CMeasureChunk::Paste(CMeasure& target, COperationRecorder* recorder, CPasteAssociations& associations,
                                    std::int32_t offset) const {
    // The concrete type decides which Paste runs, so a caller holding only a CMeasureChunk still
    // gets the clef's or MIDI event's special handling. Those tests must come before the record
    // copy at the end, which would skip it.
    if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(this))
        return event->Paste(target, recorder, associations, offset);
    if (const auto* clef = dynamic_cast<const CClefChunk*>(this))
        return clef->Paste(target, recorder, associations, offset);
    if (const auto* event = dynamic_cast<const CMidiChunk*>(this))
        return event->Paste(target, recorder, associations, offset);
    if (const auto* symbol = dynamic_cast<const CMeasureSimplePosChunk*>(this))
        return symbol->Paste(target, recorder, associations, offset);
    // Any other kind the kind table can make comes over as a copy of its record.
    return PasteRecordCopy(*this, target, recorder, associations, offset);
}

}  // namespace corv
