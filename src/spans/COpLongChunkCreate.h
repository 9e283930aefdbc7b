#pragma once
// Creating the data object of a new spanning marking on a staff, without ends: the first step of making a marking
// with undo (its anchors or members follow through their own operations). The marking is made by the score's kind
// factory under the id the caller took from the recorder, with the family's subtype, and joins the end of the
// staff's list. Its inverse deletes it again (COpLongChunkDel), whose own inverse brings it back as it was.

#include <memory>

#include "model/CKindFactory.h"
#include "model/CScoreAtomOperation.h"

namespace corv {

class CAnchoredSpanData;
class CStaff;

class COpLongChunkCreate : public CScoreAtomOperation {
public:
    // `kind` is the family's data kind ("slu-", "al8-", ...); `subtype` goes to the new marking
    // (CAnchoredSpanData::InitSubtype).
    COpLongChunkCreate(CStaff* staff, TKindCode kind, TObjectId id, int subtype);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The creation itself, also the direct path of an edit without a history: the family's marking of the id,
    // with the subtype, no anchors and its defaults, appended to the staff's list. Null, making nothing, when
    // the id is 0 or taken on the staff, or the kind is no span family's.
    static CAnchoredSpanData* ApplyDirect(CStaff& staff, TKindCode kind, TObjectId id, int subtype,
                                          const CKindFactory& factory = ScoreKindFactory());

protected:
    // False, making nothing, when the staff is gone, the id is taken on it or the kind is no span family's.
    bool Apply() override;

private:
    TKindCode m_kind;
    int m_subtype;
};

}  // namespace corv
