// The chord's lists of the markings that touch it (slurs, hairpins and crescendo words, octave lines, trills), its
// beam tools, the repair of its ties, and the small chord queries built on its notes and its vertical event.

#include <algorithm>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/UndoRecording.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTrillChunkData.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/ITuplet.h"
#include "symbols/PitchWord.h"

namespace corv {

namespace {

template <typename TFamily>
bool IsOf(const CLongChunkData& data) {
    return dynamic_cast<const TFamily*>(&data) != nullptr;
}

// The family is tested before AddMember because AddMember itself takes several families. Without
// the test, AddSlur would also accept a trill or a hairpin.
template <typename TFamily>
bool AddOfFamily(CStemChunk& chord, CLongChunkData& data) {
    return IsOf<TFamily>(data) && data.AddMember(chord);
}

template <typename TFamily>
bool RemoveOfFamily(CStemChunk& chord, CLongChunkData& data) {
    auto* span = dynamic_cast<CAnchoredSpanData*>(&data);
    if (!span || !IsOf<TFamily>(data))
        return false;
    // The span is asked to let go only of a chord that lists it. For a chord it does not cover,
    // the result is false and nothing changes.
    const auto& lines = chord.GetCoveringLines();
    if (std::find(lines.begin(), lines.end(), &data) == lines.end())
        return false;
    span->RemoveAssociated(chord);
    return true;
}

template <typename TFamily>
CLongChunkData* NthOfFamily(const std::vector<CLongChunkData*>& lines, int index) {
    if (index < 0)
        return nullptr;
    for (CLongChunkData* data : lines) {
        // The index is lowered only when the family matches, because && skips the right side
        // otherwise. In a list of slur, trill, slur, index 1 for slurs passes over the trill and
        // returns the third entry.
        if (IsOf<TFamily>(*data) && index-- == 0)
            return data;
    }
    return nullptr;
}

// The beam of the chunk when it is a beamed chord of the grace state given; none otherwise.
CBeamChunkData* BeamOfNeighbour(const CDurationChunk* neighbour, bool grace) {
    // Grace chords and main chords are kept in separate beams, so a neighbour of the other state
    // counts as having no beam, just like a rest or a missing neighbour.
    if (!neighbour || neighbour->GetKind() != kStemKind || neighbour->IsGrace() != grace)
        return nullptr;
    return dynamic_cast<CBeamChunkData*>(neighbour->GetBeam());
}

}  // namespace

// ---- Markings' membership ----

bool CLongChunkData::AddMember(CChunk& chunk) {
    // Tuplets are handled first because they take any duration chunk, while the spans further down
    // take chords only.
    if (auto* tuplet = dynamic_cast<ITuplet*>(this)) {
        auto* member = dynamic_cast<CDurationChunk*>(&chunk);
        if (!member)
            return false;
        // The chunk lists the tuplet and has it take the chunk.
        member->AddTuplet(*tuplet);
        return true;
    }
    auto* span = dynamic_cast<CAnchoredSpanData*>(this);
    auto* chord = chunk.GetKind() == kStemKind ? dynamic_cast<CStemChunk*>(&chunk) : nullptr;
    // Only these four families are joined this way. Other markings are refused with false, and the
    // chord is left as it was.
    if (!span || !chord ||
        !(IsOf<CSlurChunkData>(*this) || IsOf<CDynamicsChunkData>(*this) || IsOf<CAll8ChunkData>(*this) ||
          IsOf<CTrillChunkData>(*this)))
        return false;
    span->AddAssociated(*chord);
    return true;
}

bool CStemChunk::AddSlur(CLongChunkData& slur) {
    return AddOfFamily<CSlurChunkData>(*this, slur);
}

bool CStemChunk::RemoveSlur(CLongChunkData& slur) {
    return RemoveOfFamily<CSlurChunkData>(*this, slur);
}

// The index counts slurs only, in the order of the chord's lines. A caller can count up from 0
// until null comes back.
CLongChunkData* CStemChunk::GetSlur(int index) const {
    return NthOfFamily<CSlurChunkData>(m_lines.Items(), index);
}

bool CStemChunk::AddDynamics(CLongChunkData& dynamics) {
    return AddOfFamily<CDynamicsChunkData>(*this, dynamics);
}

bool CStemChunk::RemoveDynamics(CLongChunkData& dynamics) {
    return RemoveOfFamily<CDynamicsChunkData>(*this, dynamics);
}

bool CStemChunk::AddOctaveLine(CLongChunkData& line) {
    return AddOfFamily<CAll8ChunkData>(*this, line);
}

bool CStemChunk::RemoveOctaveLine(CLongChunkData& line) {
    return RemoveOfFamily<CAll8ChunkData>(*this, line);
}

bool CStemChunk::AddTrill(CLongChunkData& trill) {
    return AddOfFamily<CTrillChunkData>(*this, trill);
}

bool CStemChunk::RemoveTrill(CLongChunkData& trill) {
    return RemoveOfFamily<CTrillChunkData>(*this, trill);
}

CLongChunkData* CStemChunk::GetTrill(int index) const {
    return NthOfFamily<CTrillChunkData>(m_lines.Items(), index);
}

// ---- Queries ----

bool CNoteChunk::IsCoveredByArpeggio() const {
    const CVerticalEventChunk* event = GetVerticalEvent();
    const CArpeggioChunk* arpeggio = event ? event->GetArpeggio() : nullptr;
    // Only the step is passed on, so the staff flag in the pitch word plays no part in the test. A
    // note without a vertical event or an arpeggio is not covered.
    return arpeggio && arpeggio->CoversStep(pitchword::StepOf(GetPitch()));
}

CNoteChunk* CStemChunk::GetLowestArpeggioNote() const {
    const auto& notes = GetNotes();
    // With the notes sorted by rising pitch, the first covered note is the lowest.
    // GetHighestArpeggioNote searches the same list from its end; both return null when the
    // arpeggio covers none.
    const auto it =
        std::find_if(notes.begin(), notes.end(), [](const CNoteChunk* n) { return n->IsCoveredByArpeggio(); });
    return it != notes.end() ? *it : nullptr;
}

CNoteChunk* CStemChunk::GetHighestArpeggioNote() const {
    const auto& notes = GetNotes();
    const auto it =
        std::find_if(notes.rbegin(), notes.rend(), [](const CNoteChunk* n) { return n->IsCoveredByArpeggio(); });
    return it != notes.rend() ? *it : nullptr;
}

CDurationChunk* CStemChunk::GetTremoloPartner() const {
    // The cast filters out a missing tremolo as well as one of another kind, and both leave the
    // chord without a partner.
    const auto* tremolo = dynamic_cast<const CLongTremoloChunkData*>(m_tremolo);
    return tremolo ? tremolo->GetOtherStem(*this) : nullptr;
}

void CStemChunk::RefreshSteps(std::int32_t staffFlag) {
    for (CNoteChunk* note : GetNotes()) {
        if (pitchword::StaffFlagOf(note->GetPitch()) == staffFlag)
            note->RefreshStep();
    }
}

CVisitingVe* CStemChunk::EnsureVisitingVe(std::int32_t staffFlag) {
    CVerticalEventChunk* event = GetVerticalEvent();
    return event ? event->GetVisitingVe(staffFlag) : nullptr;
}

void CStemChunk::Relayout() {
    // Sorting has to come first: LayOut finds seconds by comparing list neighbours. If p and p+1
    // were separated by a distant note, both would stay on the same side and their heads would
    // collide.
    SortNotes();
    LayOut();
}

void CStemChunk::RelayoutBeam() {
    // The beam is laid out before the event refreshes its pitches. Either may be missing, and the
    // other step still runs.
    if (CLongChunkData* beam = GetBeam())
        beam->LayoutPieces();
    if (CVerticalEventChunk* event = GetVerticalEvent())
        event->RefreshPitches();
}

// ---- The beam tools ----

namespace {

// The chord starts (or ends) the beam of the chord after (before) it, or a new one; the stems before (after) it
// go to a beam of their own. A chord already in another beam is refused.
bool BeamFromChordWithUndo(CStemChunk& chord, COperationRecorder* recorder, bool starts) {
    CVerticalEventChunk* event = chord.GetVerticalEvent();
    CMeasure* measure = chord.GetMeasure();
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (!event || !staff)
        return false;
    const CDurationChunk* neighbour = starts ? measure->FindNextChunkInVoice(event, chord.GetVoice())
                                             : measure->FindPreviousChunkInVoice(*event, chord.GetVoice());
    CBeamChunkData* beam = BeamOfNeighbour(neighbour, chord.IsGrace());
    // A beamed chord whose neighbour yields no beam is refused too, since null differs from its
    // own beam. The checks up to here change nothing, so a refusal at this point leaves the score
    // as it was.
    if (chord.GetBeam() && chord.GetBeam() != beam)
        return false;
    if (!beam)
        beam = CBeamChunkData::CreateBeamData(*staff, recorder);
    // A chord already in the neighbour's beam skips Associate and goes straight to the split. This
    // is how a chord in the middle of a beam divides it.
    if (!beam || (chord.GetBeam() != beam && !beam->Associate(recorder, chord)))
        return false;
    if (starts)
        beam->SplitBefore(chord, recorder);
    else
        beam->SplitAfter(chord, recorder);
    // The slope is computed last because it must fit the stems that remain after the split.
    beam->ComputeSlope(recorder);
    return true;
}

}  // namespace

// "Right" is the direction in which the beam runs on from this chord, so the chord becomes its
// first stem. BeamLeftWithUndo makes it the last one.
bool CStemChunk::BeamRightWithUndo(COperationRecorder* recorder) {
    return BeamFromChordWithUndo(*this, recorder, true);
}

bool CStemChunk::BeamLeftWithUndo(COperationRecorder* recorder) {
    return BeamFromChordWithUndo(*this, recorder, false);
}

bool CStemChunk::BeamMiddleWithUndo(COperationRecorder* recorder) {
    CVerticalEventChunk* event = GetVerticalEvent();
    CMeasure* measure = GetMeasure();
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (!event || !staff)
        return false;
    CBeamChunkData* next = BeamOfNeighbour(measure->FindNextChunkInVoice(event, GetVoice()), IsGrace());
    CBeamChunkData* previous = BeamOfNeighbour(measure->FindPreviousChunkInVoice(*event, GetVoice()), IsGrace());
    // The chord may be unbeamed or already belong to either neighbour's beam. A third beam is
    // refused before anything is merged or created.
    if (GetBeam() && GetBeam() != next && GetBeam() != previous)
        return false;
    // When both sides have beams, the previous one takes in the next and is the one used from here
    // on. Equal pointers mean that the chord already stands inside one beam, which must not be
    // merged with itself.
    if (previous && next && previous != next)
        previous->MergeFrom(*next, recorder);
    CBeamChunkData* beam = previous ? previous : next;
    if (!beam)
        beam = CBeamChunkData::CreateBeamData(*staff, recorder);
    // GetBeam is read afresh here, since the merge may have changed the chord's beam.
    if (!beam || (GetBeam() != beam && !beam->Associate(recorder, *this)))
        return false;
    beam->ComputeSlope(recorder);
    return true;
}

// ---- Ties ----

bool CStemChunk::RepairTiesWithUndo(COperationRecorder* recorder) {
    std::vector<CStemChunk*> touched{this};
    bool done = true;
    // A copy: a mended tie can re-spell a note and re-sort the list.
    const std::vector<CNoteChunk*> notes = GetNotes();
    for (CNoteChunk* note : notes) {
        if (!done)
            break;
        // Tie 0 comes in from an earlier note and tie 1 goes out to a later one. An incomplete
        // incoming tie is joined to the previous note of the same pitch, or deleted when there is
        // none.
        if (CLongChunkData* in = note->GetTie(0); in && !in->IsComplete()) {
            if (CNoteChunk* previous = note->FindPrevSamePitch()) {
                done = in->Associate(recorder, *previous);
                // The earlier chord is noted once, however many of its notes were joined, so that
                // the last loop visits it a single time.
                if (previous->GetChord() &&
                    std::find(touched.begin(), touched.end(), previous->GetChord()) == touched.end())
                    touched.push_back(previous->GetChord());
            } else {
                done = in->DeleteWithUndo(recorder);
            }
        }
        if (CLongChunkData* out = note->GetTie(1); done && out && !out->IsComplete()) {
            CNoteChunk* next = note->FindNextSamePitch();
            // The next note may already have an incoming tie. That one is deleted first to make
            // room for this note's outgoing tie, and if the deletion fails the new link is not
            // attempted.
            if (next && next->GetTie(0))
                done = next->GetTie(0)->DeleteWithUndo(recorder);
            if (done)
                done = next ? out->Associate(recorder, *next) : out->DeleteWithUndo(recorder);
        }
    }
    // Runs only after all the mending has succeeded. A chord is completed when it has both a tied
    // note and one that could still be tied; a chord without ties gets none here.
    for (CStemChunk* chord : touched) {
        if (done && chord->HasTiedNote() && chord->HasTieableNote())
            chord->TieAllWithUndo(recorder, false);
    }
    return done;
}

bool CVerticalEventChunk::RepairTiesWithUndo(COperationRecorder* recorder) {
    bool done = true;
    for (CDurationChunk* voice : m_voices) {
        // The repair stands to the left of &&, so the remaining chords are still repaired after
        // one fails, and a single failure makes the result false. Empty voices and chunks that are
        // not chords are skipped.
        if (auto* chord = voice && voice->GetKind() == kStemKind ? static_cast<CStemChunk*>(voice) : nullptr)
            done = chord->RepairTiesWithUndo(recorder) && done;
    }
    return done;
}

}  // namespace corv
