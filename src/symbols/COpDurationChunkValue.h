#pragma once
// Operations that set one value of a duration chunk (rest, chord) or of a vertical event. A duration chunk is
// addressed through its vertical event: the event's measure path, the event at level 4 and the chunk at level
// 5 (depth 2); a vertical event by its measure path and level 4 (depth 1). Each keeps the old value, inverts
// into its own class with the values exchanged, and only the rest's vertical position merges (a drag).

#include <cstdint>

#include "model/CScoreValueOperation.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CLyricItem.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

class CRestChunk;

template <typename TDerived, typename TValue>
class CDurationChunkValueOperation : public CScoreValueOperation<TDerived, TValue> {
protected:
    using Base = CScoreValueOperation<TDerived, TValue>;
    using Base::Base;

    void SetPathFromDurationChunk(CDurationChunk* chunk) {
        this->SetPathFromChunk(chunk->GetVerticalEvent());
        this->SetPathLevel(CScoreAtomOperation::kChild, chunk);
        this->SetDepth(2);
    }
    // The chunk the path resolved to.
    CDurationChunk* GetDurationChunk() {
        return dynamic_cast<CDurationChunk*>(this->Objects()[CScoreAtomOperation::kChild]);
    }
    CVerticalEventChunk* GetVerticalEvent() const { return dynamic_cast<CVerticalEventChunk*>(this->GetChunk()); }
};

class COpHideDurationChunk : public CDurationChunkValueOperation<COpHideDurationChunk, bool> {
public:
    COpHideDurationChunk(CDurationChunk* chunk, bool hidden);
    COpHideDurationChunk(TInverseOf tag, const COpHideDurationChunk& of) : CDurationChunkValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The voice the user fixed, -1 for none.
class COpDurationChunkPermanentVoice
    : public CDurationChunkValueOperation<COpDurationChunkPermanentVoice, std::int32_t> {
public:
    COpDurationChunkPermanentVoice(CDurationChunk* chunk, std::int32_t voice);
    COpDurationChunkPermanentVoice(TInverseOf tag, const COpDurationChunkPermanentVoice& of)
        : CDurationChunkValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The chunk's voice slot 0..3; the chunk in the new slot moves to the old one.
class COpDurationChunkVoice : public CDurationChunkValueOperation<COpDurationChunkVoice, std::int32_t> {
public:
    COpDurationChunkVoice(CDurationChunk* chunk, std::int32_t voice);
    COpDurationChunkVoice(TInverseOf tag, const COpDurationChunkVoice& of) : CDurationChunkValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// A rest's pitch word.
class COpRestBasePitch : public CDurationChunkValueOperation<COpRestBasePitch, std::int32_t> {
public:
    COpRestBasePitch(CRestChunk* rest, std::int32_t position);
    COpRestBasePitch(TInverseOf tag, const COpRestBasePitch& of) : CDurationChunkValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// Duration-chunk parameter `index` (see CDurationChunk::GetParam).
class COpStemParamChg : public CDurationChunkValueOperation<COpStemParamChg, std::int32_t> {
public:
    COpStemParamChg(CDurationChunk* chunk, int index, std::int32_t value);
    COpStemParamChg(TInverseOf tag, const COpStemParamChg& of) : CDurationChunkValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// The vertical event's grace flag.
class COpVeGrace : public CDurationChunkValueOperation<COpVeGrace, bool> {
public:
    COpVeGrace(CVerticalEventChunk* event, bool grace);
    COpVeGrace(TInverseOf tag, const COpVeGrace& of) : CDurationChunkValueOperation(tag, of) {}

protected:
    bool Apply() override;
};
// Lyric item `line` of the vertical event.
class COpVeLyric : public CDurationChunkValueOperation<COpVeLyric, CLyricItem> {
public:
    COpVeLyric(CVerticalEventChunk* event, int line, CLyricItem item);
    COpVeLyric(TInverseOf tag, const COpVeLyric& of) : CDurationChunkValueOperation(tag, of) {}

protected:
    bool Apply() override;
};

}  // namespace corv
