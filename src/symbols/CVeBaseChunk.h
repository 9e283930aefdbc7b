#pragma once
// The common base of the time columns of a staff's measure: the saved vertical event ("vert") and the unsaved
// visiting column ("vis~") that stands in a neighbouring staff's measure for a vertical event's cross-staff
// notes. The measure's pitch pass runs one accidental state through every column in position order; each column
// keeps the state in force before and after it, which its notes' spelling and MIDI keys read.
//
// Owned by the measure whose chunk list holds it.

#include <cstdint>
#include <utility>
#include <vector>

#include "model/CMeasureChunk.h"
#include "symbols/AccidentalState.h"

namespace corv {

class CClefChunk;
class CNoteBaseChunk;

class CVeBaseChunk : public CMeasureChunk {
public:
    CVeBaseChunk(TKindCode kind, TObjectId id) : CMeasureChunk(kind, id) {}
    // Leaves its clef's list (CClefChunk.cpp).
    ~CVeBaseChunk() override;
    CVeBaseChunk(const CVeBaseChunk&) = delete;
    CVeBaseChunk& operator=(const CVeBaseChunk&) = delete;

    // The clef that governs the column when a clef change inside its measure stands before it; none when the
    // measure's start clef does (CMeasure::GetStartClef). Set by the measure's pitch pass: the column leaves the
    // old clef's list of columns and joins the new one's (CClefChunk.cpp).
    CClefChunk* GetClef() const { return m_clef; }
    void SetClef(CClefChunk* clef);

    // The measure's pitch pass: `running` holds the alterations in force on this column's staff (seeded from
    // the key signature), `clef` the clef in force there. The column keeps the state as its table before, lets
    // its chords write their accidentals on that staff into it, keeps it as its table after, and gives those
    // notes their spelling and MIDI keys.
    virtual void ApplyAccidentals(CAccidentalState& running, const CClefChunk* clef) = 0;
    // The ledger lines of the column's heads that stand on the staff `staff` of the painted entry (-1 the staff
    // above, 0 its own, +1 the one below).
    virtual void DrawLedgerLines(CScorePainter& painter, int staff) const = 0;
    // Appends (note, cached MIDI key) for every note the column's own chords hold; a visiting column's notes
    // are its event's.
    virtual void CollectNoteKeys(std::vector<std::pair<CNoteBaseChunk*, std::int32_t>>&) const {}

    const CAccidentalState& GetAccidentalsBefore() const { return m_accidentalsBefore; }
    const CAccidentalState& GetAccidentalsAfter() const { return m_accidentalsAfter; }

protected:
    CClefChunk* m_clef = nullptr;  // not owned; lists the column
    CAccidentalState m_accidentalsBefore;
    CAccidentalState m_accidentalsAfter;
};

}  // namespace corv
