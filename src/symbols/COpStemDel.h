#pragma once
// Takes a duration chunk out of its vertical event and deletes it, keeping its record, kind, code and slot for
// its inverse, COpStemIns. A chunk that a beam still lists is refused: that link would be lost; the caller
// takes it out of the beam first. Its tuplets let it go: they hold whatever lies between their anchors.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CDurationChunk;

class COpStemDel : public CScoreAtomOperation {
public:
    explicit COpStemDel(CDurationChunk* chunk);
    // The inverse of an insertion: the same event and chunk id.
    explicit COpStemDel(const CScoreAtomOperation& insertion);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    int m_voice = -1;
    int m_code = 0;
    TKindCode m_kind = 0;
    std::vector<std::uint8_t> m_record;
};

}  // namespace corv
