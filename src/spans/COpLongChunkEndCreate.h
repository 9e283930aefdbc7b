#pragma once
// Putting an anchor ('xxx[' or 'xxx]') of a spanning marking into a measure, and taking it out again. Each
// operation names the marking by its staff's path and id, and the anchor by its measure's path and its own id,
// and looks both up when it runs; the marking takes the anchor (AttachAnchor) and rebuilds its pieces.
// COpLongChunkEndCreate and COpLongChunkEndDel are each other's inverse.

#include <cstdint>
#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CAnchoredSpanData;
class CLongChunkEnd;
class CMeasureChunk;

class CLongChunkEndOperation : public CScoreAtomOperation {
protected:
    // `kind` is the anchor's kind, `position` its place in the measure (0..0x8000); below 0 the anchor stands at 0
    // ahead of the measure's other saved chunks at 0.
    CLongChunkEndOperation(CAnchoredSpanData& data, CMeasure& measure, TKindCode kind, TObjectId id,
                           std::int32_t position);
    // The same marking and anchor, for the inverse.
    explicit CLongChunkEndOperation(const CLongChunkEndOperation& of);

    CAnchoredSpanData* FindData() const;
    CMeasure* GetMeasure();
    TObjectId GetEndId() const { return GetPath()[kChunk]; }

    TIdPath m_dataIds{};
    TKindCode m_kind;
    std::int32_t m_position;
};

class COpLongChunkEndCreate : public CLongChunkEndOperation {
public:
    COpLongChunkEndCreate(CAnchoredSpanData& data, CMeasure& measure, TKindCode kind, TObjectId id,
                          std::int32_t position)
        : CLongChunkEndOperation(data, measure, kind, id, position) {}
    explicit COpLongChunkEndCreate(const CLongChunkEndOperation& inverseOf) : CLongChunkEndOperation(inverseOf) {}

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The insertion itself, also the direct path of an edit without a history: the anchor of the id at the
    // position in the measure, taken by the marking. Null, making nothing, in the cases Apply refuses.
    static CLongChunkEnd* ApplyDirect(CAnchoredSpanData& data, CMeasure& measure, TKindCode kind, TObjectId id,
                                      std::int32_t position);

protected:
    // False, making nothing, when the marking or the measure is gone, the id is taken in the measure, the kind
    // is not one of the marking's anchor kinds or the marking already has that anchor.
    bool Apply() override;
};

class COpLongChunkEndDel : public CLongChunkEndOperation {
public:
    // The anchor as it lies now in its measure.
    COpLongChunkEndDel(CAnchoredSpanData& data, CLongChunkEnd& anchor);
    explicit COpLongChunkEndDel(const CLongChunkEndOperation& inverseOf) : CLongChunkEndOperation(inverseOf) {}

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The deletion of any measure chunk without a history: an anchor leaves its marking, then the chunk leaves
    // its measure and is destroyed. False when it lies in no measure.
    static bool ApplyDirect(CMeasureChunk& chunk);

protected:
    // False, changing nothing, when the anchor is no longer the marking's in that measure.
    bool Apply() override;
};

}  // namespace corv
