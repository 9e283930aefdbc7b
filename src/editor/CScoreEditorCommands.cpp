// Edit commands of the score view that work on the selection as a whole: Ctrl+Up and Ctrl+Down move what is
// selected one step up or down, and the Edit > Special commands change the selected chords' stems, voices, beams
// and articulations, each as one undo step.

#include <algorithm>

#include "base/CMultiOperation.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "editor/CScoreEditor.h"
#include "editor/IEditorDialogs.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/BeamInsertion.h"
#include "spans/CAnchoredSpanData.h"
#include "symbols/CMeasureSimplePosChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// The low part of a staff-position word that holds the step (shifted left by 8) and its fraction.
constexpr std::uint32_t kStepAndFraction = 0xFFFFFF;

}  // namespace

// Returns true when at least one thing moved. With both arguments zero it leaves before a group is
// opened, so no undo step is made. The staves argument goes only to the notes and rests through
// EditShapeAndPosition; the bar marks handled further down move by steps alone.
bool CScoreEditor::NudgeSelection(int steps, int staves) {
    EnsureInSync();
    CSystemManager* manager = m_part != nullptr ? m_part->GetSystemManager() : nullptr;
    if (manager == nullptr || (steps == 0 && staves == 0))
        return false;
    bool moved = false;
    const CMultiOperation* group = m_recorder.Begin(kUndoEditShape);
    // The selected notes and rests of every time column go up or down by the steps.
    m_part->EditShapeAndPosition(&m_recorder, steps, staves);
    // The pass over notes and rests is judged by what it left in the undo group: an empty group
    // means nothing moved. This has to be read while the group is still open and before the bar
    // marks add their own changes, which report through their own results.
    moved = group != nullptr && !group->IsEmpty();
    for (int s = 0; s < manager->GetStaffCount(); ++s) {
        CStaff* staff = manager->GetStaff(s);
        if (staff == nullptr)
            continue;
        for (int m = 0; m < staff->GetMeasureCount(); ++m) {
            CMeasure* measure = staff->GetMeasure(m);
            if (measure == nullptr)
                continue;
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                if (auto* mark = dynamic_cast<CMeasureSimplePosChunk*>(chunk); mark != nullptr && mark->IsSelected()) {
                    // A bar mark keeps its staff flags; only its step moves.
                    const std::uint32_t position = mark->GetPitch();
                    // The multiplication is signed and the cast wraps, so a move down works as
                    // unsigned addition. From 0x01000500, one step up gives a low part of 0x600
                    // and one step down 0x400. From step 0, one step down gives 0xFFFF00 after
                    // masking, which is -1 in the 16 step bits.
                    const std::uint32_t low = (position & kStepAndFraction) + static_cast<std::uint32_t>(steps * 0x100);
                    // The setter stands left of the || so that it runs for each selected mark,
                    // even once moved is true. Masking low again keeps a carry or borrow out of
                    // the top byte, which is taken unchanged from the old position.
                    moved = mark->SetPitchWithUndo(&m_recorder,
                                                   (position & ~kStepAndFraction) | (low & kStepAndFraction)) ||
                            moved;
                }
            }
        }
    }
    m_recorder.End();
    RequestRepaginateAndResync();
    return moved;
}

}  // namespace corv

namespace corv {

namespace {

// The kUndo numbers go to m_recorder.Begin and name the undo step; kStrSelectAllFirst goes to
// ShowMessage instead.
constexpr std::int32_t kUndoBeamNotes = 44016;
constexpr std::int32_t kUndoFlipSelectedStems = 44092;
constexpr std::int32_t kUndoSplitVoices = 44099;
constexpr std::int32_t kUndoSwapStems = 44155;
constexpr std::int32_t kUndoVerticalAlignment = 44136;
constexpr std::int32_t kUndoApplyAutoSpace = 44195;
constexpr std::int32_t kUndoHalfBeamDirection = 44197;
constexpr std::int32_t kUndoDeleteSelectedArticulations = 44199;
constexpr std::int32_t kStrSelectAllFirst = 44196;

// Spacing and bar-wide commands may change any part's systems: each part lays its pages out again.
void RequestRepaginateOfEveryPart(CScore& score) {
    // The score hands out parts under a more general type, so an entry that is no CPart is passed
    // over.
    for (int p = 0; p < score.GetPartCount(); ++p)
        if (auto* part = dynamic_cast<CPart*>(score.GetPart(p)))
            part->RequestRepaginate();
}

// The selected chords of one measure, in the order of its events and, within an event, of its voice slots.
std::vector<CStemChunk*> SelectedChordsOf(const CMeasure& measure) {
    std::vector<CStemChunk*> chords;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
        if (event == nullptr)
            continue;
        // dynamic_cast turns a null slot into a null chord, so empty slots and chunks of other
        // types drop out by the same test. The pointers collected are not owned by the list.
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
            if (auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot)); chord && chord->IsSelected())
                chords.push_back(chord);
    }
    return chords;
}

// Every measure of every staff of the part, staff by staff in slot order.
template <typename Visit>
void ForEachMeasure(CSystemManager& manager, Visit visit) {
    // Missing staves and measures are skipped here, which lets the visitor take references. The
    // counts are read again on every turn, so a visitor that adds or removes measures would shift
    // what comes next.
    for (int s = 0; s < manager.GetStaffCount(); ++s) {
        CStaff* staff = manager.GetStaff(s);
        if (staff == nullptr)
            continue;
        for (int m = 0; m < staff->GetMeasureCount(); ++m)
            if (CMeasure* measure = staff->GetMeasure(m))
                visit(*staff, *measure);
    }
}

}  // namespace

// The sync comes first, so that the part tested here is the current one. A null result means there
// is no part or it has no system manager, and callers stop on it.
CSystemManager* CScoreEditor::CurrentSystemManager() {
    EnsureInSync();
    return m_part != nullptr ? m_part->GetSystemManager() : nullptr;
}

// Works in two passes: it gathers the chords first and changes them afterwards, so a change that
// adds or removes chunks, such as a split, cannot disturb the loops over the measures. With no
// chord selected it returns before Begin, and no undo step is opened.
bool CScoreEditor::RunOnSelectedChords(std::int32_t undoName, const std::function<bool(CStemChunk&)>& change) {
    CSystemManager* manager = CurrentSystemManager();
    if (manager == nullptr)
        return false;
    std::vector<CStemChunk*> chords;
    ForEachMeasure(*manager, [&](CStaff&, CMeasure& measure) {
        const std::vector<CStemChunk*> found = SelectedChordsOf(measure);
        chords.insert(chords.end(), found.begin(), found.end());
    });
    if (chords.empty())
        return false;
    bool changed = false;
    m_recorder.Begin(undoName);
    // The call comes before the || so that a first success does not keep the later chords from
    // being changed.
    for (CStemChunk* chord : chords)
        changed = change(*chord) || changed;
    m_recorder.End();
    RequestRepaginateAndResync();
    return changed;
}

// For commands where the part finds the selected symbols itself. The null test here is what allows
// the callers' lambdas to use m_part unchecked. Unlike RunOnSelectedChords, it opens the group and
// re-paginates even if the pass then changes nothing.
bool CScoreEditor::RunPartPass(std::int32_t undoName, const std::function<bool()>& pass) {
    EnsureInSync();
    if (m_part == nullptr)
        return false;
    m_recorder.Begin(undoName);
    const bool changed = pass();
    m_recorder.End();
    RequestRepaginateAndResync();
    return changed;
}

bool CScoreEditor::FlipStems() {
    EnsureInSync();
    if (m_part == nullptr)
        return false;
    m_recorder.Begin(kUndoFlipSelectedStems);
    const bool flipped = m_part->FlipSelectedStems(&m_recorder);
    m_recorder.End();
    // Here the pages are laid out again only if a stem was flipped, whereas RunPartPass does so in
    // either case.
    if (flipped)
        RequestRepaginateAndResync();
    return flipped;
}

bool CScoreEditor::AlignVertically() {
    return RunPartPass(kUndoVerticalAlignment, [this] { return m_part->AlignVertically(&m_recorder); });
}

bool CScoreEditor::SplitVoices() {
    return RunOnSelectedChords(kUndoSplitVoices,
                               [this](CStemChunk& chord) { return chord.SplitWithUndo(&m_recorder); });
}

bool CScoreEditor::ChangeHalfBeamDirection() {
    return RunOnSelectedChords(kUndoHalfBeamDirection,
                               [this](CStemChunk& chord) { return chord.ToggleHalfBeamWithUndo(&m_recorder); });
}

bool CScoreEditor::DeleteSelectedArticulations() {
    return RunOnSelectedChords(kUndoDeleteSelectedArticulations, [this](CStemChunk& chord) {
        // A chord whose articulations already equal the empty value is left alone and counts as
        // unchanged, so it adds nothing to the undo group.
        if (chord.GetArticulations() == CStemArticulations{})
            return false;
        return chord.SetArticulationsWithUndo(&m_recorder, CStemArticulations{});
    });
}

bool CScoreEditor::SwapStems() {
    return RunPartPass(kUndoSwapStems, [this] { return m_part->SwapStems(&m_recorder); });
}

// A beam joins several chords, so the part gets the whole selection in one call rather than chord
// by chord.
bool CScoreEditor::BeamSelectedNotes() {
    return RunPartPass(kUndoBeamNotes, [this] { return m_part->BeamSelectedNotes(&m_recorder); });
}

bool CScoreEditor::ApplyAutoBeaming() {
    return ApplyToSelectedMeasures(kUndoApplyAutoBeams, [this](CMeasure& measure, std::vector<CSystem*>&) {
        const CStaff* staff = measure.GetStaff();
        // Bars on ossia staves are left unbeamed but still count as selected, so choosing only
        // such bars brings no message. The list of systems is not needed, as beaming goes bar by
        // bar.
        return staff != nullptr && !staff->IsOssia() && measure.AutoBeamWithUndo(&m_recorder);
    });
}

bool CScoreEditor::ApplyAutoSpacing() {
    EnsureInSync();
    m_recorder.Begin(kUndoApplyAutoSpace);
    // A false result is taken to mean that the selection was not enough to respace anything, and
    // the user is told so if there are dialogs.
    const bool respaced = m_score.RespaceSelectedSystems(&m_recorder);
    if (!respaced && m_dialogs != nullptr)
        m_dialogs->ShowMessage(kStrSelectAllFirst);
    RequestRepaginateOfEveryPart(m_score);
    m_recorder.End();
    RequestRepaginateAndResync();
    return respaced;
}

// Covers the measures of all parts, not just the current one. The list done starts empty and is
// shared by all calls of apply, so that work done per system can be skipped when a second selected
// bar of the same system comes up, for instance on another staff.
bool CScoreEditor::ApplyToSelectedMeasures(std::int32_t undoName,
                                           const std::function<bool(CMeasure&, std::vector<CSystem*>&)>& apply) {
    EnsureInSync();
    bool anySelected = false;
    bool changed = false;
    std::vector<CSystem*> done;
    m_recorder.Begin(undoName);
    for (int p = 0; p < m_score.GetPartCount(); ++p) {
        auto* part = dynamic_cast<CPart*>(m_score.GetPart(p));
        if (part == nullptr || part->GetSystemManager() == nullptr)
            continue;
        ForEachMeasure(*part->GetSystemManager(), [&](CStaff&, CMeasure& measure) {
            if (!measure.IsMeasureSelected())
                return;
            // Kept apart from changed: selected bars that apply leaves as they are give a false
            // result but no message, which appears only when no bar is selected.
            anySelected = true;
            changed = apply(measure, done) || changed;
        });
    }
    if (!anySelected && m_dialogs != nullptr)
        m_dialogs->ShowMessage(kStrSelectAllFirst);
    RequestRepaginateOfEveryPart(m_score);
    m_recorder.End();
    RequestRepaginateAndResync();
    return changed;
}

}  // namespace corv
