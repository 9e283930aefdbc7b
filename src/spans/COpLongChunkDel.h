#pragma once
// Deleting a whole spanning marking, and bringing it back: the data object leaves its staff's list and its ends
// (anchors or pedal steps) leave their measures, in one step. The operation keeps what its inverse needs to
// re-create the marking exactly: the data object's record and, for every end, its measure, place in the
// measure's list and record, and the ids and places of its pieces, all taken when the deletion executes. The restoring
// operation also creates a new marking that a paste made aside (COpLongChunkRestore::Capture), so that the paste is one
// undoable step.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CAnchoredSpanData;

// A marking as records: the data object's and its ends' with their places.
struct TSpanSnapshot {
    struct TEnd {
        CScoreAtomOperation::TIdPath measurePath{};
        TKindCode kind = 0;
        TObjectId id = 0;
        std::int32_t position = 0;
        int index = -1;
        std::vector<std::uint8_t> record;
    };
    TKindCode kind = 0;
    int listIndex = -1;  // place in the staff's list of markings
    std::vector<std::uint8_t> record;
    std::vector<TEnd> ends;
    // The ids of the chunks the marking links directly (GetLinkedMembers), 0 for an empty place.
    std::vector<TObjectId> memberIds;
    // The visible pieces: made again from the anchors, they take back the ids, positions and places among the
    // saved chunks they had, so that edits recorded before the deletion (a piece moved with its bar's content)
    // find them again and the list stays in order of position.
    struct TPiece {
        CScoreAtomOperation::TIdPath measurePath{};
        TObjectId id = 0;
        std::int32_t position = 0;
        // How many saved chunks of the measure stood before the piece. The list index would also count the
        // pieces of other markings and the visiting copies, which layouts make again and which may differ when
        // the marking comes back.
        int savedBefore = -1;
    };
    std::vector<TPiece> pieces;
};

// The marking's pieces as a snapshot keeps them, and the pieces made again from such a list under their ids, at
// their positions and places among the saved chunks (`operation` resolves the measures); pieces whose measure is
// gone are not made.
std::vector<TSpanSnapshot::TPiece> SnapshotPieces(const CAnchoredSpanData& data);
void RestoreSnapshotPieces(const CScoreAtomOperation& operation, CAnchoredSpanData& data,
                           const std::vector<TSpanSnapshot::TPiece>& saved);

class COpLongChunkDel : public CScoreAtomOperation {
public:
    explicit COpLongChunkDel(CAnchoredSpanData* data);
    // The deletion of what a restoring operation re-created: its path.
    explicit COpLongChunkDel(const CScoreAtomOperation& restore);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

    // The deletion without a history: the marking goes with its anchors and pieces; null is ignored.
    static void ApplyDirect(CAnchoredSpanData* data);

protected:
    bool Apply() override;

private:
    TSpanSnapshot m_snapshot;
};

class COpLongChunkRestore : public CScoreAtomOperation {
public:
    COpLongChunkRestore(const CScoreAtomOperation& path, TSpanSnapshot snapshot);
    // An operation that creates a copy of the marking on the marking's staff, from its current state; the
    // marking itself is left as it is.
    static std::unique_ptr<COpLongChunkRestore> Capture(CAnchoredSpanData& data);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    COpLongChunkRestore() = default;

    TSpanSnapshot m_snapshot;
};

}  // namespace corv
