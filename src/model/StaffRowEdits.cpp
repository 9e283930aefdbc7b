// Model edits behind the commands of a line of music and a staff row: emptying and hiding a bar, moving its texts,
// carrying its signatures on, deleting a voice over a run of bars, and copying the layout of one system to another.

#include <algorithm>
#include <array>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// The geometry a system's layout carries from one bar to the next: space above, space below, staff space and
// the lyric baseline.
constexpr std::array<int, 4> kLayoutParams = {0, 1, 2, CMeasure::kParamLowPosition};

// Tempo marks and tempo words count as texts too, so MoveTextsTo takes them along with the plain
// ones.
bool IsTextKind(TKindCode kind) {
    return kind == kTextKind || kind == kTempoMarkKind || kind == kTempoWordKind;
}

}  // namespace

// An event is judged by its slots alone, because the lambda returns before its own GetVoice is
// asked. An empty bar has no voice.
bool CMeasure::HasVoice(int voice) const {
    return std::any_of(m_chunks.begin(), m_chunks.end(), [voice](const CMeasureChunk* chunk) {
        // An event holds its voices in slots.
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            return event->GetVoiceChunk(voice) != nullptr;
        return chunk->GetVoice() == voice;
    });
}

bool CMeasure::ClearAndHideWithUndo(COperationRecorder* recorder) {
    // The answer is held back until after the report, so the report goes out even when the
    // clearing fails.
    const bool done = ClearContentWithUndo(recorder, true);
    // What the bar sounds has gone: the MIDI twin follows.
    ReportChanged();
    return done;
}

// Moving texts into the same bar counts as done and records nothing.
bool CMeasure::MoveTextsTo(COperationRecorder* recorder, CMeasure& target) {
    if (&target == this)
        return true;
    // Gathered first, because changing a chunk's bar may alter the list being walked.
    std::vector<CMeasureChunk*> texts;
    for (CMeasureChunk* chunk : m_chunks) {
        if (IsTextKind(chunk->GetKind()))
            texts.push_back(chunk);
    }
    bool done = true;
    // The move stands left of the &&, so one text that fails doesn't keep the later ones from
    // being tried. The answer is then false.
    for (CMeasureChunk* chunk : texts)
        done = chunk->ChangeMeasureWithUndo(recorder, target) && done;
    return done;
}

// Copies into the bar that follows in the next system what this bar holds and that one lacks; this
// bar keeps its own signatures. Without a following bar or a recorder there is nothing to carry,
// which counts as success.
bool CMeasure::CarryOverSignatures(COperationRecorder* recorder) {
    CMeasure* next = GetMeasureInNextSystem();
    if (!next || !recorder)
        return true;
    bool done = true;
    // A key signature that merely governs this bar from earlier is not copied, and one the next
    // bar already owns is never replaced.
    if (OwnsKeySignature() && !next->OwnsKeySignature()) {
        const CKeySignatureChunk& key = *m_keySignature;
        CKeySignatureChunk* carried =
            InsertKeySignature(recorder, static_cast<TObjectId>(recorder->NewObjectId()), *next);
        done = carried && carried->SetKeyWithUndo(recorder, key.GetCount(), key.GetKeyKind(), key.HasCourtesy());
    }
    // The clef is decided apart from the key: it is carried even if the key failed, and the final
    // answer joins both results.
    const CClefChunk* clef = FindStartClefChunk();
    if (clef && !next->FindStartClefChunk()) {
        const std::int32_t kind = clef->GetClefKind();
        CClefChunk* carried = InsertClef(recorder, *next, 0, static_cast<TObjectId>(recorder->NewObjectId()));
        if (carried)
            carried->SetClefWithUndo(recorder, kind);
        done = carried && done;
    }
    return done;
}

// Works only when the staff's first bar is hidden. It looks through the hidden bars right after it
// for the first clef and the first owned key signature, and puts equal ones into the first bar in
// place of those found.
bool CStaff::PullSignaturesToFirstMeasure(COperationRecorder* recorder) {
    CMeasure* first = GetMeasure(0);
    if (!first || first->IsShown() || !recorder)
        return true;
    CClefChunk* clef = nullptr;
    CKeySignatureChunk* key = nullptr;
    // The search ends at the first shown bar or empty slot. With bars 0 to 2 hidden and bar 3
    // shown, only 1 and 2 are searched, so a clef in 1 and a key in 2 are both picked up.
    for (int slot = 1; slot < GetMeasureCount() && (!clef || !key); ++slot) {
        CMeasure* measure = GetMeasure(slot);
        if (!measure || measure->IsShown())
            break;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            if (clef)
                break;
            clef = dynamic_cast<CClefChunk*>(chunk);
        }
        if (!key && measure->OwnsKeySignature())
            key = measure->GetKeySignature();
    }
    // A signature the first bar already has takes precedence, and the one found later stays where
    // it is.
    if (first->FindStartClefChunk())
        clef = nullptr;
    if (first->OwnsKeySignature())
        key = nullptr;
    // Leaving before Begin keeps an empty step out of the undo history.
    if (!clef && !key)
        return true;
    recorder->Begin(kUndoInsertClef);
    bool done = true;
    if (key) {
        // The values are read out before the list of signatures changes, so the new one can be set
        // without going back to the old.
        const std::uint8_t count = key->GetCount();
        const std::uint8_t kind = key->GetKeyKind();
        const bool courtesy = key->HasCourtesy();
        CKeySignatureChunk* moved =
            InsertKeySignature(recorder, static_cast<TObjectId>(recorder->NewObjectId()), *first);
        done = moved && moved->SetKeyWithUndo(recorder, count, kind, courtesy);
        done = key->DeleteWithUndo(recorder) && done;
    }
    if (clef) {
        const std::int32_t kind = clef->GetClefKind();
        CClefChunk* moved = InsertClef(recorder, *first, 0, static_cast<TObjectId>(recorder->NewObjectId()));
        if (moved)
            moved->SetClefWithUndo(recorder, kind);
        // The old clef goes only once the new one exists, so a failed insertion does not lose it.
        done = moved && clef->Delete(recorder) && done;
    }
    // Both refreshes wait until the moves are finished, so that they work on the signatures in
    // their final bars.
    RelinkKeySignatures();
    PropagateClefs();
    // End stands first so that the undo step is closed even when a move has failed.
    return recorder->End() && done;
}

// The bar range is inclusive and is trimmed to the staff: with 8 bars, -2 to 99 becomes 0 to 7. A
// range that ends up reversed deletes nothing and still answers true, while a voice outside the
// slots answers false.
bool CStaff::DeleteVoiceInRange(COperationRecorder* recorder, int voice, int first, int last) {
    if (voice < 0 || voice >= CVerticalEventChunk::kVoiceSlots)
        return false;
    first = std::max(first, 0);
    last = std::min(last, GetMeasureCount() - 1);
    bool done = true;
    for (int slot = first; slot <= last; ++slot) {
        CMeasure* measure = GetMeasure(slot);
        if (!measure)
            continue;
        // Gathered first: deleting a voice may delete its column from the list.
        std::vector<CVerticalEventChunk*> events;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                events.push_back(event);
        }
        for (CVerticalEventChunk* event : events) {
            CDurationChunk* chunk = event->GetVoiceChunk(voice);
            if (!chunk)
                continue;
            // A voice that can't be deleted leaves its event in place, and the walk goes on with
            // the next one.
            if (!chunk->DeleteWithUndo(recorder)) {
                done = false;
                continue;
            }
            // An event exists for its voices, so it goes when the last of them has gone.
            if (!event->HasVoices())
                done = event->Delete(recorder) && done;
        }
    }
    return done;
}

// Gives the hidden bars before the first shown one that bar's geometry. If the very first bar is
// shown, or none is, nothing changes and the answer is true.
bool CStaff::CopyGeometryToLeadingHiddenWithUndo(COperationRecorder* recorder) {
    const CMeasure* shown = GetFirstShownMeasure();
    if (!shown)
        return true;
    bool done = true;
    for (CMeasure* measure : m_measures) {
        if (measure == shown)
            break;
        if (measure)
            done = shown->CopyGeometryTo(*measure, recorder, false, true) && done;
    }
    return done;
}

// Copies the system's spacing values, then the geometry of each staff. A failed value doesn't stop
// the rest; it only makes the answer false.
bool CSystem::ApplyLayoutTo(COperationRecorder* recorder, CSystem& target) const {
    if (&target == this)
        return true;
    bool done = true;
    for (int index = 0; index < kSpacingParamCount; ++index)
        done = target.SetSpacingParamWithUndo(recorder, index, GetSpacingParam(index)) && done;
    // Staves are paired by index as far as both systems have them: with 5 here and 3 in the
    // target, only 0 to 2 are copied.
    const int staves = std::min(GetMeasureCount(), target.GetMeasureCount());
    for (int staff = 0; staff < staves; ++staff) {
        const CMeasure* source = GetMeasure(staff);
        CMeasure* measure = target.GetMeasure(staff);
        if (!source || !measure)
            continue;
        for (int param : kLayoutParams)
            done = measure->SetParamWithUndo(recorder, param, source->GetParam(param)) && done;
    }
    return done;
}

}  // namespace corv
