/*
 * Fingers one chord by trying each placement of its notes on rising strings and writing the
 * cheapest one back through the recorder. Solve drives the run: it checks the measure and the size
 * of the search, sorts the notes and deletes surplus ones, then has the placements enumerated,
 * priced and the winner applied. The order matters, because enumeration takes m_notes exactly as
 * sorted and the pitch lookups use the m_measure that Solve sets. m_working is the one scratch
 * placement that the recursion changes in place and copies into m_candidates at each leaf.
 */
#include "layout/CTabFingeringSolver.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "base/COperationRecorder.h"
#include "model/CMeasure.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/CTabulatureStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// A pitch the note cannot reach on the fingerboard; also a cost of no candidate yet.
constexpr std::int32_t kUnplayable = INT_MAX;
// One note below its open string weighs as much as ten notes beyond the limits of their strings.
constexpr std::int32_t kBelowOpenString = 10000;
constexpr std::int32_t kBeyondStringLimit = 1000;
// A stretch of more than this many frets costs 100 per fret of the whole stretch.
constexpr std::int32_t kComfortableStretch = 3;
constexpr std::int32_t kStretchCost = 100;

// How far up the neck a string is comfortably played: the two lowest strings to fret 12, the third to 14.
std::int32_t FretLimit(std::int32_t string) {
    // Strings count from 0 at the low end, so 0 and 1 give 12, 2 gives 14 and higher ones give 24.
    if (string <= 1)
        return 12;
    return string == 2 ? 14 : CTabFingeringSolver::kHandReach;
}

// The number of ways to choose `k` of `n`, saturating at `cap` + 1.
std::int64_t Choose(std::int64_t n, std::int64_t k, std::int64_t cap) {
    // Choosing k and leaving out k give the same count, so the smaller of the two keeps the loop
    // short.
    k = std::min(k, n - k);
    std::int64_t ways = 1;
    for (std::int64_t i = 1; i <= k; ++i) {
        // The division is exact because ways becomes the binomial of n - k + i over i. For 4 of 6,
        // k turns into 2 and ways runs 5, then 5 * 6 / 2 = 15. Stopping as soon as cap is passed
        // keeps the product from overflowing for a large n.
        ways = ways * (n - k + i) / i;
        if (ways > cap)
            return cap + 1;
    }
    return ways;
}

}  // namespace

// Enumerate only appends candidates, so a second run without this would mix in placements of the
// previous chord.
void CTabFingeringSolver::Clear() {
    m_notes.clear();
    m_candidates.clear();
}

// Gives 0 without a measure, which lets Solve ask for the count before its null check.
std::int32_t CTabFingeringSolver::StringCount() const {
    return m_measure ? m_measure->GetParam(4) : 0;
}

std::int32_t CTabFingeringSolver::OpenPitch(std::int32_t string) const {
    return m_measure->GetTabStringPitch(string, 0);
}

void CTabFingeringSolver::SortByPlayablePitch() {
    const std::int32_t low = OpenPitch(0);
    const std::int32_t high = m_measure->GetTabStringPitch(StringCount() - 1, kHandReach);
    // A pitch that is too low ranks at the end together with those that are too high, so the
    // surplus deletion in Solve takes notes outside the fingerboard first.
    const auto counted = [low, high](const CTabulatureNoteChunk* note) {
        const std::int32_t pitch = note->GetMidiKey(false);
        return pitch < low || pitch > high ? kUnplayable : pitch;
    };
    std::stable_sort(m_notes.begin(), m_notes.end(), [&](const CTabulatureNoteChunk* a, const CTabulatureNoteChunk* b) {
        const std::int32_t pa = counted(a);
        const std::int32_t pb = counted(b);
        if (pa != pb)
            return pa < pb;
        // Of two equal pitches the note with the lower voice number lands nearer the end and is
        // deleted sooner. Notes outside the fingerboard tie here too, since they share the value
        // kUnplayable.
        return a->GetStem()->GetVoice() > b->GetStem()->GetVoice();
    });
}

bool CTabFingeringSolver::Solve(COperationRecorder* recorder, CVerticalEventChunk& event, std::int32_t hand) {
    Clear();
    m_measure = event.GetMeasure() ? dynamic_cast<CMeasure*>(&event.GetMeasure()->GetMeasureObject()) : nullptr;
    const std::int32_t strings = StringCount();
    if (!m_measure || !m_measure->IsTablature() || strings < 1 || strings > kMaxStrings)
        return false;
    // Only a hand position taken from the previous event is held to kHandReach; one passed in by
    // the caller is used as given.
    if (hand < 0) {
        const CVerticalEventChunk* previous = event.GetPrevious(false, false);
        hand = previous ? previous->GetHandPosition() : 0;
        if (hand > kHandReach)
            hand = 0;
    }
    event.CollectTabNotes(m_notes);
    if (m_notes.empty())
        return true;
    // Asked before the first change, so that a refused chord keeps every note.
    const auto kept = std::min<std::int64_t>(static_cast<std::int64_t>(m_notes.size()), strings);
    // Three notes on six strings give 20 candidates and 20 * 6 = 120 entries, well within the
    // budget. A saturated count exceeds the budget even when multiplied by a single string.
    if (Choose(strings, kept, kWorkBudget) * strings > kWorkBudget)
        return false;
    SortByPlayablePitch();
    while (m_notes.size() > static_cast<std::size_t>(strings)) {
        CTabulatureNoteChunk* surplus = m_notes.back();
        m_notes.pop_back();
        if (!surplus->Delete(recorder))
            return false;
    }
    EnumerateAll();
    ComputeCosts(hand);
    return ApplyBest(recorder);
}

void CTabFingeringSolver::EnumerateAll() {
    const std::int32_t strings = StringCount();
    const auto count = static_cast<std::int32_t>(m_notes.size());
    m_working.notes.assign(static_cast<std::size_t>(strings), nullptr);
    m_working.frets.assign(static_cast<std::size_t>(strings), 0);
    m_working.cost = 0;
    if (count == 0)
        return;
    // The lowest note may start only where the others still fit above it: three notes on six
    // strings start on 0 to 3. Resetting the start string afterwards gives the strings below a
    // later start their -1.
    for (std::int32_t start = 0; start <= strings - count; ++start) {
        Enumerate(0, start, count);
        m_working.notes[static_cast<std::size_t>(start)] = nullptr;
        m_working.frets[static_cast<std::size_t>(start)] = -1;
    }
}

// Places one note and recurses for those after it; left includes the note being placed. The string
// stays occupied on return, and the calling loop empties it before trying the next one.
void CTabFingeringSolver::Enumerate(std::size_t note, std::int32_t string, std::int32_t left) {
    const std::int32_t strings = StringCount();
    const auto at = static_cast<std::size_t>(string);
    m_working.notes[at] = m_notes[note];
    m_working.frets[at] = m_notes[note]->GetMidiKey(false) - OpenPitch(string);
    if (left == 1) {
        // On the first branches these strings still hold the fret 0 assigned by EnumerateAll, so
        // they get the -1 of an unused string before the copy.
        for (std::size_t higher = at + 1; higher < m_working.notes.size(); ++higher) {
            m_working.notes[higher] = nullptr;
            m_working.frets[higher] = -1;
        }
        m_candidates.push_back(m_working);
        return;
    }
    // The notes still to come need left - 1 strings. With six strings and left at 3, next stops at
    // 4, which keeps string 5 for the last note.
    for (std::int32_t next = string + 1; next <= strings - (left - 1); ++next) {
        Enumerate(note + 1, next, left - 1);
        m_working.notes[static_cast<std::size_t>(next)] = nullptr;
        m_working.frets[static_cast<std::size_t>(next)] = -1;
    }
}

void CTabFingeringSolver::ComputeCosts(std::int32_t hand) {
    for (FingeringCandidate& candidate : m_candidates) {
        std::int32_t cost = 0;
        std::int32_t lowest = kUnplayable;
        std::int32_t highest = 0;
        for (std::size_t string = 0; string < candidate.notes.size(); ++string) {
            if (!candidate.notes[string])
                continue;
            const std::int32_t fret = candidate.frets[string];
            if (fret < 0)
                cost += kBelowOpenString;
            if (fret > FretLimit(static_cast<std::int32_t>(string)))
                cost += kBeyondStringLimit;
            // Frets from 0 up to the hand position all cost the same, and those above it rise by
            // two per fret: with the hand at 5, fret 3 costs 2 + 3 = 5 and fret 7 costs 2 + 7 = 9.
            cost += std::abs(hand - fret) + fret;
            // An open string needs no finger, so it does not widen the stretch; a negative fret
            // does count.
            if (fret != 0) {
                lowest = std::min(lowest, fret);
                highest = std::max(highest, fret);
            }
        }
        // With open strings only, lowest keeps its starting value and nothing is added. Frets 2
        // and 5 add just 2, while frets 2 and 6 span 4 and add 400 + 2.
        if (lowest != kUnplayable) {
            if (highest - lowest > kComfortableStretch)
                cost += kStretchCost * (highest - lowest);
            cost += lowest;
        }
        candidate.cost = cost;
    }
}

const FingeringCandidate* CTabFingeringSolver::GetBest() const {
    const FingeringCandidate* best = nullptr;
    for (const FingeringCandidate& candidate : m_candidates) {
        // The strict comparison keeps the earlier candidate on a tie, and enumeration tries low
        // strings first, so equal costs favour the lower strings. The pointer refers into
        // m_candidates and ends with the next Clear.
        if (!best || candidate.cost < best->cost)
            best = &candidate;
    }
    return best;
}

bool CTabFingeringSolver::ApplyBest(COperationRecorder* recorder) {
    const FingeringCandidate* best = GetBest();
    if (!best)
        return true;
    // Strings without a note are skipped, and the first refused edit ends the writing.
    for (std::size_t string = 0; string < best->notes.size(); ++string) {
        CTabulatureNoteChunk* note = best->notes[string];
        if (note &&
            (!note->SetParamWithUndo(recorder, CTabulatureNoteChunk::kParamFret, best->frets[string]) ||
             !note->SetParamWithUndo(recorder, CTabulatureNoteChunk::kParamString, static_cast<std::int32_t>(string))))
            return false;
    }
    return true;
}

}  // namespace corv
