#pragma once
// Chooses strings and frets for the tablature notes of one vertical event together: every way of putting the
// notes, lowest pitch first, on rising strings is one candidate; each is scored by how playable it is and how
// far it lies from the hand position of the chord before, and the cheapest is written into the notes.
//
// Lives on the stack of CVerticalEventChunk::AssignTabFingering. The candidates grow with the binomial of the
// string count over the note count, so a chord whose search would pass kWorkBudget (candidates x strings) is
// left as it is and Solve answers false: a damaged file can give a staff thousands of lines.

#include <cstdint>
#include <vector>

namespace corv {

class CMeasure;
class COperationRecorder;
class CTabulatureNoteChunk;
class CVerticalEventChunk;

struct FingeringCandidate {
    // One entry per string: the note placed there (or none) and its fret, which may be negative (the pitch lies
    // below the open string); -1 on a string without a note.
    std::vector<CTabulatureNoteChunk*> notes;
    std::vector<std::int32_t> frets;
    std::int32_t cost = 0;
};

class CTabFingeringSolver {
public:
    // The highest fret a hand position may have; one above it (or none) starts from the nut.
    static constexpr std::int32_t kHandReach = 24;
    static constexpr std::int64_t kWorkBudget = std::int64_t{1} << 20;
    // A note string is saved in one byte.
    static constexpr std::int32_t kMaxStrings = 256;

    // The whole job for `event`: `hand` is the previous hand position, negative to take it from the event
    // before along the staff. Surplus notes (more than strings) are deleted through the recorder first, the
    // last in playable-pitch order; then every note gets the string and fret of the cheapest candidate. True
    // when the chord was fingered or holds no tablature note; false, changing nothing, over the work budget or
    // outside a tablature measure, or when an edit is refused.
    bool Solve(COperationRecorder* recorder, CVerticalEventChunk& event, std::int32_t hand);

    // The steps, in the order Solve runs them.
    void Clear();
    void EnumerateAll();
    void Enumerate(std::size_t note, std::int32_t string, std::int32_t left);
    void ComputeCosts(std::int32_t hand);
    bool ApplyBest(COperationRecorder* recorder);

    const std::vector<CTabulatureNoteChunk*>& GetNotes() const { return m_notes; }
    const std::vector<FingeringCandidate>& GetCandidates() const { return m_candidates; }
    // The candidate ApplyBest writes: the first of the smallest cost; none before ComputeCosts.
    const FingeringCandidate* GetBest() const;

private:
    std::int32_t StringCount() const;
    std::int32_t OpenPitch(std::int32_t string) const;
    // Sorts the notes by playable pitch: a pitch outside the fingerboard (string 0 open to the top string at
    // fret 24) counts as the highest; equal pitches put the note of the higher voice first.
    void SortByPlayablePitch();

    std::vector<CTabulatureNoteChunk*> m_notes;  // not owned
    CMeasure* m_measure = nullptr;               // not owned
    std::vector<FingeringCandidate> m_candidates;
    FingeringCandidate m_working;
};

}  // namespace corv
