/*
 * Recorded value changes of single chunks: a constructor hands the new value to
 * CScoreValueOperation, records the chunk's path and stores its present value as the old one. The
 * chunk must therefore still hold its old value when the operation is made. Apply gets the chunk
 * anew from GetChunk and writes m_new through SetOn, so it does not rely on the pointer the
 * constructor was given.
 */
#include "symbols/SymbolValueOperations.h"

#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CMeasureSimplePosChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"

namespace corv {
namespace {

// Runs `set` on the operation's chunk as the class it was recorded for; false when the path now names another
// kind.
template <typename T, typename TSet>
bool SetOn(CMeasureChunk* chunk, TSet set) {
    // The cast of a null chunk is null too, so a missing chunk fails like one of another class,
    // before `set` runs and anything changes.
    auto* target = dynamic_cast<T*>(chunk);
    if (!target)
        return false;
    set(*target);
    return true;
}

}  // namespace

// Passes kMergeBasePitch as its first base argument, where the other operations here pass 0.
COpMeasureChunkSimplePosPitch::COpMeasureChunkSimplePosPitch(CMeasureSimplePosChunk* chunk, std::uint32_t staffPosition)
    : CScoreValueOperation(kMergeBasePitch, 0, staffPosition) {
    SetPathFromChunk(chunk);
    // Read at once from the chunk, which must not be null.
    SetOldValue(chunk->GetPitch());
}

bool COpMeasureChunkSimplePosPitch::Apply() {
    return SetOn<CMeasureSimplePosChunk>(GetChunk(), [&](CMeasureSimplePosChunk& chunk) { chunk.SetPitch(m_new); });
}

COpTempoMarkData::COpTempoMarkData(CTempoMarkChunk* chunk, const TTempoMarkData& data)
    : CScoreValueOperation(0, 0, data) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetData());
}

bool COpTempoMarkData::Apply() {
    return SetOn<CTempoMarkChunk>(GetChunk(), [&](CTempoMarkChunk& chunk) { chunk.SetData(m_new); });
}

COpDynamicsSymbolVolume::COpDynamicsSymbolVolume(CDynaSymbolChunk* chunk, std::int32_t volume)
    : CScoreValueOperation(0, 0, volume) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetVolume());
}

bool COpDynamicsSymbolVolume::Apply() {
    return SetOn<CDynaSymbolChunk>(GetChunk(), [&](CDynaSymbolChunk& chunk) { chunk.SetVolume(m_new); });
}

COpChangeTempo::COpChangeTempo(CTempoSymbolChunk* chunk, std::int32_t tempo) : CScoreValueOperation(0, 0, tempo) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetTempo());
}

bool COpChangeTempo::Apply() {
    return SetOn<CTempoSymbolChunk>(GetChunk(), [&](CTempoSymbolChunk& chunk) { chunk.SetTempo(m_new); });
}

COpTextChangeData::COpTextChangeData(CTextChunk* chunk, const CTextData& text) : CScoreValueOperation(0, 0, text) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetTextData());
}

bool COpTextChangeData::Apply() {
    return SetOn<CTextChunk>(GetChunk(), [&](CTextChunk& chunk) { chunk.SetTextData(m_new); });
}

COpGuitarChordChunkChange::COpGuitarChordChunkChange(CGuitarChordChunk* chunk, const CGuitarChordData& chord,
                                                     std::uint8_t displayMode)
    : CScoreValueOperation(0, 0, {chord, displayMode}) {
    SetPathFromChunk(chunk);
    // The pair's order, chord then display mode, must match the new value above and the way Apply
    // unpacks first and second.
    SetOldValue({chunk->GetChord(), chunk->GetDisplayMode()});
}

bool COpGuitarChordChunkChange::Apply() {
    return SetOn<CGuitarChordChunk>(GetChunk(),
                                    [&](CGuitarChordChunk& chunk) { chunk.SetChord(m_new.first, m_new.second); });
}

COpMidiChunkChg::COpMidiChunkChg(CMidiChunk* chunk, const CMidiChunkValues& values)
    : CScoreValueOperation(0, 0, values) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetValues());
}

bool COpMidiChunkChg::Apply() {
    return SetOn<CMidiChunk>(GetChunk(), [&](CMidiChunk& chunk) { chunk.SetValues(m_new); });
}

}  // namespace corv
