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

#define CORV_DURATION_VALUE_OPERATION(Name, Value, ...)                                 \
    class Name : public CDurationChunkValueOperation<Name, Value> {                     \
    public:                                                                             \
        Name(__VA_ARGS__);                                                              \
        Name(TInverseOf tag, const Name& of) : CDurationChunkValueOperation(tag, of) {} \
                                                                                        \
    protected:                                                                          \
        bool Apply() override;                                                          \
    }

CORV_DURATION_VALUE_OPERATION(COpHideDurationChunk, bool, CDurationChunk* chunk, bool hidden);
// The voice the user fixed, -1 for none.
CORV_DURATION_VALUE_OPERATION(COpDurationChunkPermanentVoice, std::int32_t, CDurationChunk* chunk, std::int32_t voice);
// The chunk's voice slot 0..3; the chunk in the new slot moves to the old one.
CORV_DURATION_VALUE_OPERATION(COpDurationChunkVoice, std::int32_t, CDurationChunk* chunk, std::int32_t voice);
// A rest's pitch word.
CORV_DURATION_VALUE_OPERATION(COpRestBasePitch, std::int32_t, CRestChunk* rest, std::int32_t position);
// Duration-chunk parameter `index` (see CDurationChunk::GetParam).
CORV_DURATION_VALUE_OPERATION(COpStemParamChg, std::int32_t, CDurationChunk* chunk, int index, std::int32_t value);
// The vertical event's grace flag.
CORV_DURATION_VALUE_OPERATION(COpVeGrace, bool, CVerticalEventChunk* event, bool grace);
// Lyric item `line` of the vertical event.
CORV_DURATION_VALUE_OPERATION(COpVeLyric, CLyricItem, CVerticalEventChunk* event, int line, CLyricItem item);

#undef CORV_DURATION_VALUE_OPERATION

}  // namespace corv
