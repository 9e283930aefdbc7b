// Putting a clef into a measure.

#include "symbols/COpClefIns.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/COpClefDel.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// The note heads of every chord in the measures of the listed staves.
std::vector<CNoteChunk*> NotesOf(const CSystemManager& manager, const std::vector<int>& staves) {
    // Indexes outside the manager's range, missing staves and missing measures are skipped, so
    // callers may pass a list they have not checked. The result follows the order of the list and
    // borrows the notes, which their chords own.
    std::vector<CNoteChunk*> notes;
    for (const int index : staves) {
        const CStaff* staff = index >= 0 && index < manager.GetStaffCount() ? manager.GetStaff(index) : nullptr;
        if (!staff)
            continue;
        for (const CMeasure* measure : staff->GetMeasures()) {
            if (!measure)
                continue;
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                if (chunk->GetKind() != kVerticalEventKind)
                    continue;
                const auto* event = static_cast<const CVerticalEventChunk*>(chunk);
                // Passing nullptr asks for the first voice, and passing a voice asks for the one
                // after it.
                for (CDurationChunk* voice = event->GetNextVoiceChunk(nullptr); voice;
                     voice = event->GetNextVoiceChunk(voice)) {
                    // The cast leaves out voices that are not staff-note chords, such as tablature
                    // stems.
                    if (const auto* chord = dynamic_cast<const CStemChunk*>(voice))
                        notes.insert(notes.end(), chord->GetNotes().begin(), chord->GetNotes().end());
                }
            }
        }
    }
    return notes;
}

std::vector<int> AllStaves(const CSystemManager& manager) {
    std::vector<int> staves(static_cast<std::size_t>(manager.GetStaffCount()));
    for (std::size_t index = 0; index < staves.size(); ++index)
        staves[index] = static_cast<int>(index);
    return staves;
}

}  // namespace

// Each measure contributes its own staff and the ones directly above and below, without repeats.
// Measures on staves 2 and 3 give 1, 2, 3, 4; a measure on staff 0 gives 0 and 1, as -1 is
// dropped. An index past the last staff can remain in the list, and NotesOf skips it.
std::vector<int> StavesAround(std::initializer_list<const CMeasure*> measures) {
    std::vector<int> staves;
    for (const CMeasure* measure : measures) {
        const CStaff* staff = measure ? measure->GetStaff() : nullptr;
        if (!staff)
            continue;
        for (int index = staff->GetIndex() - 1; index <= staff->GetIndex() + 1; ++index) {
            if (index >= 0 && std::find(staves.begin(), staves.end(), index) == staves.end())
                staves.push_back(index);
        }
    }
    return staves;
}

// A null manager gives an empty snapshot, so Changed then answers an empty list and callers need
// no check of their own.
CSpellingsBefore::CSpellingsBefore(const CSystemManager* manager)
    : CSpellingsBefore(manager, manager ? AllStaves(*manager) : std::vector<int>{}) {}

// Pointers to the notes are kept, so no note may be deleted between taking the snapshot and
// calling Changed.
CSpellingsBefore::CSpellingsBefore(const CSystemManager* manager, const std::vector<int>& staves) {
    if (!manager)
        return;
    for (CNoteChunk* note : NotesOf(*manager, staves))
        m_notes.emplace_back(note, note->GetClef(),
                             TKeptSpelling{note->GetId(), note->GetStep(), note->GetKeyAlteration()});
}

// A note counts as changed when its clef differs even if step and alteration came out the same.
// What is returned is the spelling from the snapshot, not the present one.
std::vector<TKeptSpelling> CSpellingsBefore::Changed() const {
    std::vector<TKeptSpelling> changed;
    for (const auto& [note, clef, spelling] : m_notes) {
        if (note->GetClef() != clef || note->GetStep() != spelling.step ||
            note->GetKeyAlteration() != spelling.keyAlteration)
            changed.push_back(spelling);
    }
    return changed;
}

void RestoreSpellings(const CSystemManager& manager, const std::vector<TKeptSpelling>& spellings) {
    RestoreSpellings(manager, spellings, AllStaves(manager));
}

// Notes are matched by id rather than by pointer, so the list may outlive the note objects it was
// taken from. A spelling whose note is not on the listed staves is passed over.
void RestoreSpellings(const CSystemManager& manager, const std::vector<TKeptSpelling>& spellings,
                      const std::vector<int>& staves) {
    if (spellings.empty())
        return;
    // Indexing by id lets one walk over the notes serve all spellings. The map points into the
    // caller's list, and emplace keeps the first entry if an id occurs twice.
    std::unordered_map<TObjectId, const TKeptSpelling*> byNote;
    for (const TKeptSpelling& spelling : spellings)
        byNote.emplace(spelling.note, &spelling);
    for (CNoteChunk* note : NotesOf(manager, staves)) {
        if (const auto kept = byNote.find(note->GetId()); kept != byNote.end())
            note->SetStoredSpelling(kept->second->step, kept->second->keyAlteration);
    }
}

COpClefIns::COpClefIns(CMeasure* measure, std::int32_t position, TObjectId id, const TClefState* state)
    : m_position(position) {
    if (state) {
        m_state = *state;
        // A place in the list the state was taken from need not fit this measure; -1 makes
        // ApplyDirect leave the clef where attaching puts it.
        m_state->index = -1;
    }
    SetPathFromMeasure(measure, Ids(), Objects());
    // Apply creates the clef under this id, and the inverse finds it again by the same path.
    Ids()[kChunk] = id;
    // Only the measure is looked up: the clef is not there yet.
    SetDepth(0);
}

// Used to undo a deletion: the copied path still holds the deleted clef's id, so the clef returns
// under it, and the state keeps its saved index.
COpClefIns::COpClefIns(const CScoreAtomOperation& path, std::int32_t position, TClefState state)
    : m_position(position), m_state(std::move(state)) {
    CopyPathFrom(path);
    SetDepth(0);
}

bool COpClefIns::Apply() {
    CMeasure* measure = GetMeasure();
    if (!measure)
        return false;
    // The staff is spelled afresh: a note the new clef takes over, or whose stored spelling the fresh one
    // replaces, gets its own back with undo.
    const CSpellingsBefore before(measure->GetSystemManager());
    if (!ApplyDirect(*measure, m_position, GetPath()[kChunk], m_state ? &*m_state : nullptr))
        return false;
    m_unclefed = before.Changed();
    return true;
}

// Id 0 and an id already present in the measure are refused before anything is allocated. Without
// a state the clef keeps the kind, hidden flag and string pitches its constructor gave it.
CClefChunk* COpClefIns::ApplyDirect(CMeasure& measure, std::int32_t position, TObjectId id, const TClefState* state) {
    if (id == 0 || measure.FindChunkById(id))
        return nullptr;
    auto* clef = new CClefChunk(id);
    clef->SetPosition(position);
    if (state) {
        clef->SetClefKind(state->kind);
        clef->SetHidden(state->hidden);
        clef->SetStringPitches(state->stringPitches);
    }
    clef->AttachToMeasure(measure);
    // The saved index is applied after attaching, because the clef must be in the measure's list
    // before it can be moved there.
    if (state && state->index >= 0)
        measure.MoveChunkToSavedIndex(*clef, state->index);
    // Every measure from here to the staff's next clef reads its pitches through the new clef.
    if (CStaff* staff = measure.GetStaff())
        staff->PropagateClefs();
    return clef;
}

// The deletion gets the spellings Apply collected, so they return once the clef is gone.
std::unique_ptr<CAtomOperation> COpClefIns::CreateAtomInverse() const {
    return std::make_unique<COpClefDel>(*this, m_unclefed);
}

}  // namespace corv
