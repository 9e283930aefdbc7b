// Inserting and deleting simple measure symbols and guitar chords.

#include "symbols/MeasureSymbolOperations.h"

#include "base/ScoreKinds.h"
#include "model/CKindFactory.h"
#include "model/CMeasure.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CSimpleMeasureChunk.h"

namespace corv {
namespace {

// The measure a chunk sits in, or null.
CMeasure* MeasureOf(CMeasureChunk& chunk) {
    // Null both for a chunk outside any measure and for an owner whose object is not a CMeasure;
    // the deletions then fail without changing anything.
    IChunkMeasure* owner = chunk.GetMeasure();
    return owner ? dynamic_cast<CMeasure*>(&owner->GetMeasureObject()) : nullptr;
}

// Attaches a new chunk at its position, then moves it to its old index when it has one.
void Place(CMeasure& measure, CMeasureChunk& chunk, std::int32_t position, int index) {
    // The position comes first because attaching uses the chunk as it stands, and the index last
    // because only a chunk already in the measure can be moved among its saved chunks. An index of
    // -1 skips the move.
    chunk.SetPosition(position);
    chunk.AttachToMeasure(measure);
    if (index >= 0)
        measure.MoveChunkToSavedIndex(chunk, index);
}

bool IsFreeId(const CMeasure& measure, TObjectId id) {
    // 0 is the "no id" value, so it never counts as free.
    return id != 0 && !measure.FindChunkById(id);
}

}  // namespace

COpSimpleMeasureChunkIns::COpSimpleMeasureChunkIns(CMeasure* measure, TKindCode kind, std::int32_t subtype,
                                                   TObjectId id, std::int32_t position)
    : m_place{kind, subtype, position, -1} {
    // The path names the measure; the symbol's future id is added to it by hand, and each redo
    // reads it from there, so the symbol returns under the same id.
    SetPathFromMeasure(measure, Ids(), Objects());
    Ids()[kChunk] = id;
    // Only the measure is looked up: the symbol is not there yet.
    SetDepth(0);
}

COpSimpleMeasureChunkIns::COpSimpleMeasureChunkIns(const CScoreAtomOperation& path, const TSimpleSymbolPlace& place)
    : m_place(place) {
    CopyPathFrom(path);
    // The path comes from a deletion, whose depth reaches the symbol. That symbol is gone when
    // this runs, so the lookup must stop at the measure.
    SetDepth(0);
}

bool COpSimpleMeasureChunkIns::MakesKind(TKindCode kind) {
    return kind == kBreathKind || kind == kDynamicKind || kind == kExpressionKind || kind == kRehearsalKind ||
           kind == kPedalKind || kind == kTempoWordKind;
}

CSimpleMeasureChunk* COpSimpleMeasureChunkIns::ApplyDirect(CMeasure& measure, const TSimpleSymbolPlace& place,
                                                           TObjectId id) {
    // Both checks come before anything is made, so a refusal leaves the measure untouched.
    if (!MakesKind(place.kind) || !IsFreeId(measure, id))
        return nullptr;
    std::unique_ptr<CScoreObject> made = ScoreKindFactory().Create(place.kind, id);
    auto* symbol = dynamic_cast<CSimpleMeasureChunk*>(made.get());
    if (!symbol)
        return nullptr;
    // Until the cast has succeeded the unique_ptr owns the object and destroys it on failure; from
    // here on it is passed to the measure through `symbol`.
    made.release();
    // Each kind keeps the number in its range; a dynamic takes the volume of its kind, which the caller's
    // recorded volume then replaces. Breath marks and expressions keep the number they were saved with too.
    symbol->SetNumber(place.subtype);
    Place(measure, *symbol, place.position, place.index);
    return symbol;
}

bool COpSimpleMeasureChunkIns::Apply() {
    CMeasure* measure = GetMeasure();
    // A null symbol turns into false, so a refused insertion counts as a failed operation.
    return measure && ApplyDirect(*measure, m_place, GetPath()[kChunk]);
}

std::unique_ptr<CAtomOperation> COpSimpleMeasureChunkIns::CreateAtomInverse() const {
    return std::make_unique<COpSimpleMeasureChunkDel>(*this, m_place);
}

// `symbol` must not be null. The index stays -1 until Apply reads the real one.
COpSimpleMeasureChunkDel::COpSimpleMeasureChunkDel(CSimpleMeasureChunk* symbol)
    : m_place{symbol->GetKind(), symbol->GetSymbolNumber(), symbol->GetPosition(), -1} {
    SetPathFromChunk(symbol);
}

COpSimpleMeasureChunkDel::COpSimpleMeasureChunkDel(const CScoreAtomOperation& insertion,
                                                   const TSimpleSymbolPlace& place)
    : m_place(place) {
    CopyPathFrom(insertion);
    // Depth 1 makes the lookup go on from the measure to the symbol, which exists once the
    // insertion has run.
    SetDepth(1);
}

bool COpSimpleMeasureChunkDel::Apply() {
    auto* symbol = dynamic_cast<CSimpleMeasureChunk*>(GetChunk());
    CMeasure* measure = symbol ? MeasureOf(*symbol) : nullptr;
    if (!measure)
        return false;
    // Read again as the symbol stands now, so that the inverse re-creates what this execution removed.
    m_place = {symbol->GetKind(), symbol->GetSymbolNumber(), symbol->GetPosition(),
               measure->SavedIndexOfChunk(*symbol)};
    // Detaching comes last, because position and index can only be read while the symbol is still
    // in the measure.
    return symbol->DetachFromMeasure(*measure, true, nullptr);
}

std::unique_ptr<CAtomOperation> COpSimpleMeasureChunkDel::CreateAtomInverse() const {
    // After Apply, m_place holds the saved index: a symbol removed from index 2 is put back at 2,
    // even when others share its position. Before Apply a deletion made from a symbol would still
    // pass -1.
    return std::make_unique<COpSimpleMeasureChunkIns>(*this, m_place);
}

COpGuitarChordChunkIns::COpGuitarChordChunkIns(CMeasure* measure, TObjectId id, std::int32_t position)
    : m_position(position) {
    // As with the simple symbols, the id is stored in the path but the lookup stops at the
    // measure, as the chord does not exist yet.
    SetPathFromMeasure(measure, Ids(), Objects());
    Ids()[kChunk] = id;
    SetDepth(0);
}

COpGuitarChordChunkIns::COpGuitarChordChunkIns(const CScoreAtomOperation& path, std::int32_t position, int index)
    : m_position(position), m_index(index) {
    CopyPathFrom(path);
    SetDepth(0);
}

CGuitarChordChunk* COpGuitarChordChunkIns::ApplyDirect(CMeasure& measure, TObjectId id, std::int32_t position,
                                                       int index) {
    // Checked before the allocation, so a refusal leaves no chord without an owner.
    if (!IsFreeId(measure, id))
        return nullptr;
    auto* chord = new CGuitarChordChunk(id);
    Place(measure, *chord, position, index);
    return chord;
}

bool COpGuitarChordChunkIns::Apply() {
    CMeasure* measure = GetMeasure();
    return measure && ApplyDirect(*measure, GetPath()[kChunk], m_position, m_index);
}

std::unique_ptr<CAtomOperation> COpGuitarChordChunkIns::CreateAtomInverse() const {
    // No index is passed on; the deletion reads it when it runs.
    return std::make_unique<COpGuitarChordChunkDel>(*this, m_position);
}

COpGuitarChordChunkDel::COpGuitarChordChunkDel(CGuitarChordChunk* chord) : m_position(chord->GetPosition()) {
    SetPathFromChunk(chord);
}

COpGuitarChordChunkDel::COpGuitarChordChunkDel(const CScoreAtomOperation& insertion, std::int32_t position)
    : m_position(position) {
    CopyPathFrom(insertion);
    SetDepth(1);
}

bool COpGuitarChordChunkDel::Apply() {
    auto* chord = dynamic_cast<CGuitarChordChunk*>(GetChunk());
    CMeasure* measure = chord ? MeasureOf(*chord) : nullptr;
    if (!measure)
        return false;
    // Position and index are read again at each execution, so that undo follows the chord's
    // present place and not the one it had when the operation was built.
    m_position = chord->GetPosition();
    m_index = measure->SavedIndexOfChunk(*chord);
    return chord->DetachFromMeasure(*measure, true, nullptr);
}

std::unique_ptr<CAtomOperation> COpGuitarChordChunkDel::CreateAtomInverse() const {
    return std::make_unique<COpGuitarChordChunkIns>(*this, m_position, m_index);
}

}  // namespace corv
