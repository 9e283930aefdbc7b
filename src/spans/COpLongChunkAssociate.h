#pragma once
// Joining a chunk to a spanning marking that links its members directly, and taking it out again: a stem to a
// beam or a two-note tremolo, a note to a tie or a glissando, a pedal step to a pedal line. The marking does
// both sides of the link (CAnchoredSpanData::AssociateChunk and DeassociateChunk). Each operation names the
// marking by its staff's path and its id, and the chunk by its own path (a stem or a pedal step in its
// measure, a note in its chord), and looks both up when it runs. COpLongChunkAssociate and
// COpLongChunkDeassociate are each other's inverse; a deassociation remembers the member's place, so that
// undoing it puts the member back where it was (a tie's start note stays its start).
//
// A marking of two linked members (a tie, a glissando, a two-note tremolo) is laid out afresh when a member joins
// or leaves, which is not always the layout it had: a tie that lost a member outside the history keeps the
// pieces and the curve of its last layout. So each operation keeps the pair marking's pieces and, for a tie, its
// curve from before it ran, and its inverse gives them back after the change, as the restore of a deleted
// marking does.

#include <array>
#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"
#include "spans/COpLongChunkDel.h"
#include "spans/CSlurChunkData.h"

namespace corv {

class CAnchoredSpanData;

class CLongChunkMembershipOperation : public CScoreAtomOperation {
protected:
    // False, with nothing changed, when the marking or the chunk is gone or the marking refuses the change.
    bool Apply() override;

    CLongChunkMembershipOperation(CAnchoredSpanData* data, CChunk* chunk, bool associate);
    // The same marking and chunk, the other direction; the place goes with it.
    CLongChunkMembershipOperation(const CLongChunkMembershipOperation& of, bool associate);

    bool IsAssociation() const { return m_associate; }

private:
    // A pair marking's layout: its pieces and, for an arc, its curve.
    struct TPairLayout {
        bool kept = false;
        std::vector<TSpanSnapshot::TPiece> pieces;
        bool arc = false;
        std::array<ArcPoint, 4> curve{};
    };

    CAnchoredSpanData* FindData() const;
    CChunk* FindChunk();
    static TPairLayout KeepLayout(const CAnchoredSpanData& data);
    void GiveLayoutBack(CAnchoredSpanData& data) const;

    TIdPath m_dataIds{};
    int m_place = -1;  // the member's place in the marking, -1 when the family chooses
    bool m_associate;
    TPairLayout m_before;   // the layout before this operation last ran
    TPairLayout m_restore;  // for an inverse: the layout before the operation it takes back
};

class COpLongChunkAssociate : public CLongChunkMembershipOperation {
public:
    COpLongChunkAssociate(CAnchoredSpanData* data, CChunk* chunk) : CLongChunkMembershipOperation(data, chunk, true) {}
    explicit COpLongChunkAssociate(const CLongChunkMembershipOperation& inverseOf)
        : CLongChunkMembershipOperation(inverseOf, true) {}

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The link without a history; false for a chunk the family does not take.
    static bool ApplyDirect(CAnchoredSpanData& data, CChunk& chunk);
};

class COpLongChunkDeassociate : public CLongChunkMembershipOperation {
public:
    COpLongChunkDeassociate(CAnchoredSpanData* data, CChunk* chunk)
        : CLongChunkMembershipOperation(data, chunk, false) {}
    explicit COpLongChunkDeassociate(const CLongChunkMembershipOperation& inverseOf)
        : CLongChunkMembershipOperation(inverseOf, false) {}

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The unlink without a history; false for a chunk that is no member.
    static bool ApplyDirect(CAnchoredSpanData& data, CChunk& chunk);
};

}  // namespace corv
