#pragma once
// A visiting column ("vis~"): the stand-in a vertical event puts into the measure of the staff above or below
// its own when one of its chords has notes drawn on that staff (cross-staff notes). Standing there in position
// order, it lets that staff's pitch pass see those notes: their accidentals join that staff's accidental state
// and hold for the rest of its measure, and the notes are spelt from the state in force there.
//
// Derived and never saved: its owner makes and removes it (CVerticalEventChunk::SyncVisitingColumns). It lives
// in the neighbouring measure's chunk list, which owns it; its owner keeps a reference that the visitor clears
// when it goes first. It takes no id from the document's counter, since nothing names it.

#include <cstdint>
#include <vector>

#include "symbols/CVeBaseChunk.h"

namespace corv {

class CVerticalEventChunk;

class CVisitingVe : public CVeBaseChunk {
public:
    // `staffFlag` is pitchword::kStaffAbove or pitchword::kStaffBelow: the staff it stands in, seen from the
    // owner's staff.
    CVisitingVe(TObjectId id, CVerticalEventChunk* owner, std::int32_t staffFlag);
    // Tells the owner to forget it.
    ~CVisitingVe() override;

    CVerticalEventChunk* GetOwnerEvent() const { return m_owner; }
    std::int32_t GetStaffFlag() const { return m_staffFlag; }
    void ClearOwner() { m_owner = nullptr; }
    // Whether the owner still stands in the measure next to this one on the side the flag names; a visitor
    // left behind (its owner's staff removed or moved) applies nothing.
    bool IsInPlace() const;

    // The owner's chords' accidentals on this staff, with this staff's clef in force.
    void ApplyAccidentals(CAccidentalState& running, const CClefChunk* clef) override;
    // The owner's ledger lines of the heads on this staff (ChordDrawing.cpp).
    void DrawLedgerLines(CScorePainter& painter, int staff) const override;

    // Never written: the owner's chords carry the notes in the file.
    void Save(CDizWriteStream&, bool) override {}
    // Goes only with its owner; nothing selects, pastes or names it.
    bool Delete(COperationRecorder*) override { return false; }
    // Never recorded: the column follows its owner, and undo of the owner's move brings the owner back. The
    // measure re-sorts and recomputes its pitches.
    bool SetPositionWithUndo(COperationRecorder* recorder, std::int32_t position) override;
    void CollectLeafObjects(std::vector<CScoreObject*>&) override {}

private:
    CVerticalEventChunk* m_owner;  // not owned
    std::int32_t m_staffFlag;
};

}  // namespace corv
