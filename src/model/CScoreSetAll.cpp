// The property dialogs' "apply to all" passes. The score hands each to every part in order (those of a dialog
// that names an undo step open it around all parts), the part to every staff's pass of the same role or to every
// measure; the staff's own passes of one family, the selected-chords pass of CSystemManager and the measure's
// beaming after a note value changed live here too. Each symbol changes through its own undoable setter.

#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/PartWalks.h"
#include "model/UndoRecording.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// Every chunk of the staff's measures that is a T, in staff order, to `apply`; false when one refused.
template <typename T, typename Apply>
bool ForEachChunkOfStaff(const CStaff& staff, Apply apply) {
    // A refusal is remembered but doesn't end the walk, because `apply` stands left of the &&. A
    // callback therefore answers true for a chunk it merely skips.
    bool done = true;
    for (CMeasure* measure : staff.GetMeasures()) {
        if (measure == nullptr)
            continue;
        // A copy: the walk stays safe should a setter re-sort the measure's chunks.
        const std::vector<CMeasureChunk*> chunks(measure->GetChunks().begin(), measure->GetChunks().end());
        for (CMeasureChunk* chunk : chunks)
            if (auto* each = dynamic_cast<T*>(chunk))
                done = apply(*each) && done;
    }
    return done;
}

// `pass` (bool(CPart&)) on every part of the score in order; false when any part refused a change.
template <typename TPass>
bool EveryPart(const CScore& score, TPass pass) {
    // All parts are visited even after a refusal, so a false answer can go with changes already
    // made in other parts.
    bool done = true;
    for (CPart* part : PartsOf(score))
        done = pass(*part) && done;
    return done;
}

// The changes inside one undo step of their own when the recorder keeps a history (nested in the caller's
// when one is open). A step that records nothing leaves no trace in the history.
template <typename Change>
bool InOwnStep(COperationRecorder* recorder, std::int32_t undoName, Change change) {
    const bool group = KeepsHistory(recorder);
    if (group)
        recorder->Begin(undoName);
    const bool done = change();
    // End is called before `done` is looked at, so that Begin is matched even when the change was
    // refused. The answer is true only if the step closed well and every change was made.
    return (!group || recorder->End()) && done;
}

// Every note head of the chords in the duration chunks the walk finds, to `apply`.
template <typename Apply>
bool ForEachHead(const CVerticalEventChunk& event, Apply apply) {
    bool done = true;
    // The cast passes over empty slots and whatever is no chord. The heads are walked over a copy
    // of the chord's list, so a setter may reorder that list.
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
        if (auto* chord = dynamic_cast<CStemChunk*>(event.GetVoiceChunk(slot)))
            for (CNoteChunk* head : std::vector<CNoteChunk*>(chord->GetNotes()))
                done = apply(*chord, *head) && done;
    return done;
}

// Compares pitch, accidental, duration, dots and grace state, but not voice or place in the bar. A
// dotted quarter doesn't match a plain one of the same pitch. A model that belongs to no chord
// matches nothing.
bool WrittenAlike(const CStemChunk& chord, const CNoteChunk& head, const CNoteChunk& model) {
    const CStemChunk* modelChord = model.GetChord();
    return modelChord != nullptr && head.GetPitch() == model.GetPitch() &&
           head.GetAccidental() == model.GetAccidental() && chord.GetDurationCode() == modelChord->GetDurationCode() &&
           chord.GetDots() == modelChord->GetDots() && chord.IsGrace() == modelChord->IsGrace();
}

}  // namespace

// One step spans all parts, so a single undo takes back the whole dialog action. The values go
// unchanged through the part to each staff, where the symbols are edited; a refusal anywhere comes
// back as false, while the other parts are still done.
bool CScore::ApplyDynamicsProperties(COperationRecorder* recorder, int begin, int end, int direction) {
    return InOwnStep(recorder, kUndoDynamicsProperties, [&] {
        return EveryPart(*this,
                         [&](CPart& part) { return part.ApplyDynamicsProperties(recorder, begin, end, direction); });
    });
}

// Carries the same undo name as ApplyDynamicsProperties, so the history shows both edits alike
// although they reach different staff passes.
bool CScore::ApplyCrescendoProperties(COperationRecorder* recorder, int begin, int end, int direction) {
    return InOwnStep(recorder, kUndoDynamicsProperties, [&] {
        return EveryPart(*this,
                         [&](CPart& part) { return part.ApplyCrescendoProperties(recorder, begin, end, direction); });
    });
}

bool CScore::ApplySlurProperties(COperationRecorder* recorder, int percent, bool on) {
    return InOwnStep(recorder, kUndoSlurProperties, [&] {
        return EveryPart(*this, [&](CPart& part) { return part.ApplySlurProperties(recorder, percent, on); });
    });
}

bool CScore::ApplyTrillProperties(COperationRecorder* recorder, int value) {
    return InOwnStep(recorder, kUndoTrillProperties, [&] {
        return EveryPart(*this, [&](CPart& part) { return part.ApplyTrillProperties(recorder, value); });
    });
}

bool CScore::ApplyAccelerandoProperties(COperationRecorder* recorder, int begin, int end, int type) {
    return InOwnStep(recorder, kUndoAccelerandoProperties, [&] {
        return EveryPart(*this,
                         [&](CPart& part) { return part.ApplyAccelerandoProperties(recorder, begin, end, type); });
    });
}

bool CScore::ApplyDynamicSymbolProperties(COperationRecorder* recorder, std::int32_t volume, std::int32_t kind) {
    return InOwnStep(recorder, kUndoDynamicSymbolProperties, [&] {
        return EveryPart(*this, [&](CPart& part) { return part.ApplyDynamicSymbolProperties(recorder, volume, kind); });
    });
}

bool CScore::ApplyTempoProperties(COperationRecorder* recorder, std::int32_t tempo, std::int32_t word) {
    return InOwnStep(recorder, kUndoTempoProperties, [&] {
        return EveryPart(*this, [&](CPart& part) { return part.ApplyTempoProperties(recorder, tempo, word); });
    });
}

// Opens no undo step of its own, unlike the passes above, so the caller must hold one open if all
// parts are to be undone together. A part without a manager counts as done, and the null test has
// to stand first.
bool CScore::SetArpeggioPropertyAll(COperationRecorder* recorder, std::uint8_t value) {
    return EveryPart(*this, [&](const CPart& part) {
        return part.GetSystemManager() == nullptr || part.GetSystemManager()->ApplyArpeggioProperties(recorder, value);
    });
}

// Also records without a step of its own. `chords` and `rests` are handed down with the index and
// value to every staff's setter, and nothing is range-checked on the way.
bool CScore::SetDurationParamAll(COperationRecorder* recorder, int index, std::int32_t value, bool chords, bool rests) {
    return EveryPart(*this, [&](const CPart& part) {
        return ForEachStaffOfPart(
            part, [&](CStaff& staff) { return staff.SetDurationParamWithUndo(recorder, index, value, chords, rests); });
    });
}

// Goes through each part's ApplyTupletProperties, and so through the staff's pass of that name. No
// undo step is opened on this route.
bool CScore::SetTupletDataAll(COperationRecorder* recorder, std::int32_t actual, std::int32_t normal,
                              const std::string& label) {
    return EveryPart(*this, [&](CPart& part) { return part.ApplyTupletProperties(recorder, actual, normal, label); });
}

// Answers the sum of what the parts' passes report, not success or failure: 3 from one part and 2
// from another give 5. A result of 0 therefore doesn't tell a refusal from a pattern that was
// found nowhere.
int CScore::ApplyTupletAll(COperationRecorder* recorder, const std::string& pattern, std::int32_t actual,
                           std::int32_t normal, const std::string& label) {
    int made = 0;
    for (int p = 0; p < GetPartCount(); ++p)
        if (auto* part = dynamic_cast<CPart*>(GetPart(p)); part && part->GetSystemManager())
            made += part->GetSystemManager()->InsertTupletPass(recorder, pattern, actual, normal, label);
    return made;
}

// Edits the tuplets straight from each staff's list of spanning markings, without the part and
// staff passes SetTupletDataAll uses. It opens no undo step either.
bool CScore::SetAllTupletDataWithUndo(COperationRecorder* recorder, std::int32_t actual, std::int32_t normal,
                                      const std::string& label) {
    bool done = true;
    for (const CStaff* staff : StavesOf(*this)) {
        // The setter adds and removes no markings, but a copy keeps the walk safe if one did.
        const std::vector<CLongChunkData*> spans = staff->GetSpanningData();
        // The list holds spanning markings of other kinds too, and the cast picks out the tuplets.
        // One that refuses makes the answer false, but the rest are still set.
        for (CLongChunkData* span : spans)
            if (auto* tuplet = dynamic_cast<CTupletChunkData*>(span))
                done = tuplet->SetDataWithUndo(recorder, actual, normal, label) && done;
    }
    return done;
}

// The pass behind this one opens no undo step, while the trill, hairpin, crescendo, slur, tempo
// and dynamic forwards below reach passes that do.
bool CScore::SetAllArpeggioPropertiesWithUndo(COperationRecorder* recorder, std::uint8_t playback) {
    return SetArpeggioPropertyAll(recorder, playback);
}

bool CScore::SetAllTrillValuesWithUndo(COperationRecorder* recorder, int level) {
    return ApplyTrillProperties(recorder, level);
}

// `kind` is handed on as the direction that the part and staff passes take.
bool CScore::SetAllHairpinVelocitiesWithUndo(COperationRecorder* recorder, int begin, int end, int kind) {
    return ApplyDynamicsProperties(recorder, begin, end, kind);
}

bool CScore::SetAllCrescendoWordVelocitiesWithUndo(COperationRecorder* recorder, int begin, int end, int kind) {
    return ApplyCrescendoProperties(recorder, begin, end, kind);
}

bool CScore::SetAllSlurExtensionsWithUndo(COperationRecorder* recorder, int percent, bool enabled) {
    return ApplySlurProperties(recorder, percent, enabled);
}

// Here `kind` becomes the type argument of the accelerando pass.
bool CScore::SetAllTempoSpanValuesWithUndo(COperationRecorder* recorder, int begin, int end, int kind) {
    return ApplyAccelerandoProperties(recorder, begin, end, kind);
}

bool CScore::SetAllDynamicVolumesWithUndo(COperationRecorder* recorder, std::int32_t volume, std::int32_t kind) {
    return ApplyDynamicSymbolProperties(recorder, volume, kind);
}

bool CScore::SetAllTempoWordTemposWithUndo(COperationRecorder* recorder, std::int32_t tempo, std::int32_t kind) {
    return ApplyTempoProperties(recorder, tempo, kind);
}

// `stems` ends up as the `chords` switch of the staff's setter. As with SetDurationParamAll
// itself, the caller provides the undo step.
bool CScore::SetAllDurationParamsWithUndo(COperationRecorder* recorder, int index, std::int32_t value, bool stems,
                                          bool rests) {
    return SetDurationParamAll(recorder, index, value, stems, rests);
}

// The part's passes open no undo step. They record into the one the score's pass has begun, so
// calling one directly leaves the grouping to the caller.
bool CPart::ApplyDynamicsProperties(COperationRecorder* recorder, int begin, int end, int direction) {
    return ForEachStaffOfPart(
        *this, [&](CStaff& staff) { return staff.ApplyDynamicsProperties(recorder, begin, end, direction); });
}

bool CPart::ApplyCrescendoProperties(COperationRecorder* recorder, int begin, int end, int direction) {
    return ForEachStaffOfPart(
        *this, [&](CStaff& staff) { return staff.ApplyCrescendoProperties(recorder, begin, end, direction); });
}

bool CPart::ApplySlurProperties(COperationRecorder* recorder, int percent, bool on) {
    return ForEachStaffOfPart(*this, [&](CStaff& staff) { return staff.ApplySlurProperties(recorder, percent, on); });
}

bool CPart::ApplyTrillProperties(COperationRecorder* recorder, int value) {
    return ForEachStaffOfPart(*this, [&](CStaff& staff) { return staff.ApplyTrillProperties(recorder, value); });
}

bool CPart::ApplyAccelerandoProperties(COperationRecorder* recorder, int begin, int end, int type) {
    return ForEachStaffOfPart(
        *this, [&](CStaff& staff) { return staff.ApplyAccelerandoProperties(recorder, begin, end, type); });
}

// Reached from SetTupletDataAll, which begins no step, so here the grouping rests with whoever
// called the score.
bool CPart::ApplyTupletProperties(COperationRecorder* recorder, std::int32_t actual, std::int32_t normal,
                                  const std::string& label) {
    return ForEachStaffOfPart(
        *this, [&](CStaff& staff) { return staff.ApplyTupletProperties(recorder, actual, normal, label); });
}

// The staff's counterpart has another name, SetDynamicsVolumeWithUndo; a search for the part's
// name won't find it.
bool CPart::ApplyDynamicSymbolProperties(COperationRecorder* recorder, std::int32_t volume, std::int32_t kind) {
    return ForEachStaffOfPart(*this,
                              [&](CStaff& staff) { return staff.SetDynamicsVolumeWithUndo(recorder, volume, kind); });
}

bool CPart::ApplyTempoProperties(COperationRecorder* recorder, std::int32_t tempo, std::int32_t word) {
    return ForEachStaffOfPart(*this,
                              [&](CStaff& staff) { return staff.SetTempoWordTempoWithUndo(recorder, tempo, word); });
}

// Hides or shows every tuplet with the given numbers from `from` to the end of the staff, across
// any gap. SetTupletsHiddenWithUndo differs in that it stops at the first bar without a match.
bool CStaff::SetFollowingTupletsHiddenWithUndo(COperationRecorder* recorder, std::int32_t division, std::int32_t value,
                                               const CTupletChunkData& from, bool hidden) {
    // Switches on at the start anchor of `from` and stays on. If `from` isn't in this staff it
    // never does, so nothing changes and the answer is still true.
    bool reached = false;
    return ForEachChunkOfStaff<CLongChunkEnd>(*this, [&](CLongChunkEnd& anchor) {
        auto* tuplet = dynamic_cast<CTupletChunkData*>(anchor.GetData());
        // A tuplet has other anchors besides its start. Acting on the start alone handles each
        // tuplet once, and the true returned here means skipped, not failed.
        if (tuplet == nullptr || !anchor.IsStartAnchor())
            return true;
        // Has to come before the comparison of the numbers: a `from` with other numbers isn't
        // changed itself, but must still open the range for those after it.
        reached = reached || tuplet == &from;
        if (!reached || tuplet->GetActualCount() != division || tuplet->GetNormalCount() != value)
            return true;
        return tuplet->SetHiddenWithUndo(recorder, hidden);
    });
}

namespace {

// Null when the anchor sits in no measure or its measure object is no CMeasure.
const CMeasure* MeasureOfAnchor(const CMeasureChunk& anchor) {
    return anchor.GetMeasure() ? dynamic_cast<const CMeasure*>(&anchor.GetMeasure()->GetMeasureObject()) : nullptr;
}

}  // namespace

// Refuses with false when `from` has no start anchor, its measure can't be found or it belongs to
// another staff. Otherwise the run starts with `from` itself.
bool CStaff::SetTupletsHiddenWithUndo(COperationRecorder* recorder, std::int32_t division, std::int32_t value,
                                      const CTupletChunkData& from, bool hidden) {
    const CLongChunkEnd* start = from.GetStartAnchor();
    const CMeasure* startMeasure = start ? MeasureOfAnchor(*start) : nullptr;
    if (!startMeasure || startMeasure->GetStaff() != this)
        return false;
    // A run of tuplets of the same numbers, bar after bar: a bar without one ends it.
    int lastHit = IndexOfMeasure(startMeasure);
    bool done = true;
    // The walk goes from start anchor to start anchor, beginning on that of `from`. The unchecked
    // cast below relies on every chunk of kTupletStartKind being a CLongChunkEnd.
    for (const CMeasureChunk* chunk = start; chunk; chunk = FindNextChunkOfKind(*chunk, kTupletStartKind)) {
        const int at = IndexOfMeasure(MeasureOfAnchor(*chunk));
        // A start may lie in the bar of the last match or the one right after. With matches in
        // bars 4 and 5, a next start in bar 7 is neither 5 nor 6 and ends the run. A negative
        // index, from a measure the staff doesn't find, ends it too.
        if (at < 0 || (at != lastHit && at != lastHit + 1))
            break;
        const auto* anchor = static_cast<const CLongChunkEnd*>(chunk);
        auto* tuplet = dynamic_cast<CTupletChunkData*>(anchor->GetData());
        // Other numbers are skipped without moving lastHit, so they don't bridge a gap: after a
        // match in bar 4 and a different tuplet in bar 5, a matching one in bar 6 is already too
        // far.
        if (!tuplet || tuplet->GetActualCount() != division || tuplet->GetNormalCount() != value)
            continue;
        // A refused change turns the answer false but doesn't break the run, since lastHit moves
        // on all the same.
        done = tuplet->SetHiddenWithUndo(recorder, hidden) && done;
        lastHit = at;
    }
    return done;
}

// Walks staff, event and chord down to the single heads and sets the type of those written like
// `model`, which matches itself if it is in this staff. Heads that don't match answer true without
// reaching the setter, so only a refused edit makes the result false.
bool CStaff::SetMatchingNoteHeadTypeWithUndo(COperationRecorder* recorder, const CNoteChunk& model, std::int32_t kind) {
    return ForEachChunkOfStaff<CVerticalEventChunk>(*this, [&](CVerticalEventChunk& event) {
        return ForEachHead(event, [&](const CStemChunk& chord, CNoteChunk& head) {
            return !WrittenAlike(chord, head, model) || head.SetParam4WithUndo(recorder, kind);
        });
    });
}

// The answer is that of AutoBeamWithUndo. No step is begun here, so to undo the beams together
// with the note value change before them, the caller must have one step around both.
bool CMeasure::ApplyAutoBeamsWithUndo(COperationRecorder* recorder) {
    return AutoBeamWithUndo(recorder);
}

}  // namespace corv
