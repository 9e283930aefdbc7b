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
#include "symbols/MeasureSymbolOperations.h"

namespace corv {
namespace {

// The record a save would write for `chunk`, under another id.
std::vector<std::uint8_t> RecordOf(CMeasureChunk& chunk, TObjectId id) {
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
    made->SetPosition(position);
    CMeasureChunk* chunk = made.release();
    chunk->AttachToMeasure(measure);
    return chunk;
}

bool IsMidiKind(TKindCode kind) {
    return kind == kChanPressureKind || kind == kKeyPressureKind || kind == kControlEventKind ||
           kind == kPitchBendKind || kind == kProgramChangeKind || kind == kMetaEventKind || kind == kSysExEventKind;
}

TObjectId NewId(COperationRecorder* recorder) {
    return recorder ? static_cast<TObjectId>(recorder->NewObjectId()) : 0;
}

}  // namespace

CMeasureChunk* InsertMeasureChunk(COperationRecorder* recorder, CMeasure& measure, TKindCode kind, TObjectId id,
                                  std::int32_t position, const std::vector<std::uint8_t>& record) {
    if (id == 0 || measure.FindChunkById(id))
        return nullptr;
    if (!recorder || !recorder->HasHistory())
        return CreateDirectly(measure, kind, id, position, record);
    if (!recorder->Do(std::make_unique<COpMeasureChunkIns>(&measure, id, kind, position, record)))
        return nullptr;
    return measure.FindChunkById(id);
}

CSimpleMeasureChunk* InsertSimpleMeasureChunk(COperationRecorder* recorder, CMeasure& measure, TKindCode kind,
                                              std::int32_t number, std::int32_t position) {
    if (!COpSimpleMeasureChunkIns::MakesKind(kind))
        return nullptr;
    const TObjectId id = NewId(recorder);
    if (id == 0)
        return nullptr;
    if (!recorder->HasHistory())
        return COpSimpleMeasureChunkIns::ApplyDirect(measure, {kind, number, position}, id);
    if (!recorder->Do(std::make_unique<COpSimpleMeasureChunkIns>(&measure, kind, number, id, position)))
        return nullptr;
    return dynamic_cast<CSimpleMeasureChunk*>(measure.FindChunkById(id));
}

CGuitarChordChunk* InsertGuitarChord(COperationRecorder* recorder, CMeasure& measure, std::int32_t position,
                                     TObjectId id) {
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
    return dynamic_cast<CTextChunk*>(InsertMeasureChunk(recorder, measure, kTextKind, NewId(recorder), position));
}

CMidiChunk* InsertMidiChunk(COperationRecorder* recorder, CMeasure& measure, TObjectId id,
                            const CMidiChunkValues& values) {
    if (!IsMidiKind(values.kind))
        return nullptr;
    auto* chunk = dynamic_cast<CMidiChunk*>(InsertMeasureChunk(recorder, measure, values.kind, id, 0));
    if (!chunk || !chunk->SetValuesWithUndo(recorder, values))
        return nullptr;
    return chunk;
}

CMeasureChunk* PasteMeasureChunk(const CMeasureChunk& source, CMeasure& target, COperationRecorder* recorder,
                                 CPasteAssociations& associations, std::int32_t offset) {
    auto& original = const_cast<CMeasureChunk&>(source);
    std::int64_t position = std::int64_t{source.GetPosition()} + offset;
    CMeasureChunk* copy = nullptr;
    if (const auto* event = dynamic_cast<const CMidiChunk*>(&source)) {
        const CMidiChunkValues& values = event->GetValues();
        if (values.kind == kMetaEventKind && values.subtype == CMidiChunk::kTrackNameMetaType)
            return nullptr;
        // Past the end of the bar the event goes on in the staff's next bars.
        CMeasure* measure = &target;
        while (position > CMeasureChunk::kMaxPosition) {
            CStaff* staff = measure->GetStaff();
            measure = staff ? staff->GetMeasure(measure->GetIndex() + 1) : nullptr;
            if (!measure)
                return nullptr;
            position -= CMeasureChunk::kMaxPosition;
        }
        CMidiChunkValues moved = values;
        moved.time = measure->LinearPositionToTime(static_cast<std::int32_t>(std::max<std::int64_t>(position, 0)));
        copy = InsertMidiChunk(recorder, *measure, NewId(recorder), moved);
    } else {
        // Measure-position symbols are not carried into a following bar.
        const auto clamped =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, CMeasureChunk::kMaxPosition));
        const TObjectId id = NewId(recorder);
        const auto* clef = dynamic_cast<const CClefChunk*>(&source);
        // A clef goes in through its own insertion, which spells the staff afresh and keeps the notes'
        // spellings for undo.
        if (id != 0 && clef) {
            const TClefState state{clef->GetClefKind(), clef->IsHidden(), clef->GetStringPitches()};
            copy = InsertClef(recorder, target, clamped, id, &state);
        } else if (id != 0) {
            copy = InsertMeasureChunk(recorder, target, source.GetKind(), id, clamped, RecordOf(original, id));
        }
    }
    if (copy)
        associations.Register(source.CScoreObject::GetId(), copy);
    return copy;
}

}  // namespace corv
