#include "symbols/SymbolValueOperations.h"

#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CMeasureSimplePosChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"

namespace corv {
namespace {

// The operation's chunk as the class it was recorded for; null when the path now names another kind.
template <typename T>
T* ChunkAs(CMeasureChunk* chunk) {
    return dynamic_cast<T*>(chunk);
}

}  // namespace

COpMeasureChunkSimplePosPitch::COpMeasureChunkSimplePosPitch(CMeasureSimplePosChunk* chunk, std::uint32_t staffPosition)
    : CScoreValueOperation(0, 0, staffPosition) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetPitch());
}

bool COpMeasureChunkSimplePosPitch::Apply() {
    auto* chunk = ChunkAs<CMeasureSimplePosChunk>(GetChunk());
    if (!chunk)
        return false;
    chunk->SetPitch(m_new);
    return true;
}

COpMeasureChunkUncommonName::COpMeasureChunkUncommonName(CMeasureChunk* chunk, std::string name)
    : CScoreValueOperation(0, 0, std::move(name)) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetUncommonName());
}

bool COpMeasureChunkUncommonName::Apply() {
    GetChunk()->SetUncommonName(m_new);
    return true;
}

COpTempoMarkData::COpTempoMarkData(CTempoMarkChunk* chunk, const TTempoMarkData& data)
    : CScoreValueOperation(0, 0, data) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetData());
}

bool COpTempoMarkData::Apply() {
    auto* chunk = ChunkAs<CTempoMarkChunk>(GetChunk());
    if (!chunk)
        return false;
    chunk->SetData(m_new);
    return true;
}

COpDynamicsSymbolVolume::COpDynamicsSymbolVolume(CDynaSymbolChunk* chunk, std::int32_t volume)
    : CScoreValueOperation(0, 0, volume) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetVolume());
}

bool COpDynamicsSymbolVolume::Apply() {
    auto* chunk = ChunkAs<CDynaSymbolChunk>(GetChunk());
    if (!chunk)
        return false;
    chunk->SetVolume(m_new);
    return true;
}

COpChangeTempo::COpChangeTempo(CTempoSymbolChunk* chunk, std::int32_t tempo) : CScoreValueOperation(0, 0, tempo) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetTempo());
}

bool COpChangeTempo::Apply() {
    auto* chunk = ChunkAs<CTempoSymbolChunk>(GetChunk());
    if (!chunk)
        return false;
    chunk->SetTempo(m_new);
    return true;
}

COpTextChangeData::COpTextChangeData(CTextChunk* chunk, const CTextData& text) : CScoreValueOperation(0, 0, text) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetTextData());
}

bool COpTextChangeData::Apply() {
    auto* chunk = ChunkAs<CTextChunk>(GetChunk());
    if (!chunk)
        return false;
    chunk->SetTextData(m_new);
    return true;
}

COpGuitarChordChunkChange::COpGuitarChordChunkChange(CGuitarChordChunk* chunk, const CGuitarChordData& chord,
                                                     std::uint8_t displayMode)
    : CScoreValueOperation(0, 0, {chord, displayMode}) {
    SetPathFromChunk(chunk);
    SetOldValue({chunk->GetChord(), chunk->GetDisplayMode()});
}

bool COpGuitarChordChunkChange::Apply() {
    auto* chunk = ChunkAs<CGuitarChordChunk>(GetChunk());
    if (!chunk)
        return false;
    chunk->SetChord(m_new.first, m_new.second);
    return true;
}

COpMidiChunkChg::COpMidiChunkChg(CMidiChunk* chunk, const CMidiChunkValues& values)
    : CScoreValueOperation(0, 0, values) {
    SetPathFromChunk(chunk);
    SetOldValue(chunk->GetValues());
}

bool COpMidiChunkChg::Apply() {
    auto* chunk = ChunkAs<CMidiChunk>(GetChunk());
    if (!chunk)
        return false;
    chunk->SetValues(m_new);
    return true;
}

}  // namespace corv
