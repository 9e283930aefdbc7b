#pragma once
// Moves a duration chunk into another vertical event: the own path names the chunk in its event, a second
// path the destination event. The chunk keeps its id; it takes the given slot of the destination (-1: the
// first free one). The inverse is the same class with the events exchanged and the slot the chunk left.

#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CDurationChunk;
class CVerticalEventChunk;

class COpDurationChunkChangeVe : public CScoreAtomOperation {
public:
    COpDurationChunkChangeVe(CDurationChunk* chunk, CVerticalEventChunk* destination, int voice);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // False, changing nothing, when the destination is gone, is the chunk's own event, or has no room.
    bool Apply() override;

private:
    COpDurationChunkChangeVe(const COpDurationChunkChangeVe& of, int voice);

    TIdPath m_otherIds{};
    TObjectPath m_otherObjects{};
    int m_newVoice;
    // The slot the chunk left at the last execution.
    int m_oldVoice = -1;
};

}  // namespace corv
