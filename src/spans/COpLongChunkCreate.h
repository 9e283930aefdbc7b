#pragma once
// Creating the data object of a new spanning marking on a staff, without ends: the first step of making a marking
// with undo (its anchors or members follow through their own operations). The marking is made by the score's kind
// factory under the id the caller took from the recorder, with the family's subtype, and joins the end of the
// staff's list. Its inverse deletes it again (COpLongChunkDel), whose own inverse brings it back as it was.

#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CStaff;

class COpLongChunkCreate : public CScoreAtomOperation {
public:
    // `kind` is the family's data kind ("slu-", "al8-", ...); `subtype` goes to the new marking
    // (CAnchoredSpanData::InitSubtype).
    COpLongChunkCreate(CStaff* staff, TKindCode kind, TObjectId id, int subtype);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // False, making nothing, when the staff is gone, the id is taken on it or the kind is no span family's.
    bool Apply() override;

private:
    TKindCode m_kind;
    int m_subtype;
};

}  // namespace corv
