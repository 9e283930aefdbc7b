// The structure commands of the score view: systems, staves, ossia staves and parts inserted and removed, the
// default voices, the voice a Voice-mode click gives, and the chord symbols aligned, each one undo step that
// leaves the editor on a valid part, page, line and staff. Commands that change the layout lay the part out
// inside their own step, so that undo and redo give back the shown flags pagination sets. Also what the commands
// may do on the current line.

#include "editor/CScoreEditor.h"

#include "app/shell/NewScoreBuilder.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "editor/IScoreCommandDialogs.h"
#include "editor/IScoreEditorHost.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/COssiaChunkData.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/COpClefIns.h"
#include "symbols/COpTimeSignatureDel.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace corv {
namespace {

// The part's staves that are not ossia staves, in order.
std::vector<const CStaff*> OrdinaryStaves(const CPart& part) {
    // A part with no system manager gives an empty list, and CanInsertStaffAbove and
    // CanInsertStaffBelow read a list of fewer than two staves as room for another.
    std::vector<const CStaff*> staves;
    const CSystemManager* manager = part.GetSystemManager();
    for (int i = 0; manager != nullptr && i < manager->GetStaffCount(); ++i)
        if (const CStaff* staff = manager->GetStaff(i); staff != nullptr && staff->GetOssiaKind() == 0)
            staves.push_back(staff);
    return staves;
}

bool LineShows(const CSystemLayout& line, const CStaff* staff) {
    // Staves are matched by the identity of the model staff, so the answer concerns this one line
    // and not whether the part has the staff.
    for (int s = 0; s < line.GetStaffCount(); ++s)
        if (line.GetStaff(s)->GetStaff() == staff)
            return true;
    return false;
}

}  // namespace

// Synchronises before it reads the current staff, because the cached layout pointers may predate
// the last change to the score. RemoveOssia relies on a true result to dereference m_staff.
bool CScoreEditor::HasOssia() {
    EnsureInSync();
    return m_staff != nullptr && m_staff->GetStaff() != nullptr && m_staff->GetStaff()->GetOssiaKind() != 0;
}

// Counts the ordinary staves on the current line, not those of the whole part; ossia staves do not
// count. One ordinary staff with an ossia above it gives 1, so removal is refused.
bool CScoreEditor::CanRemoveStaff() {
    EnsureInSync();
    if (m_line == nullptr)
        return false;
    int ordinary = 0;
    for (int s = 0; s < m_line->GetStaffCount(); ++s) {
        const CStaff* staff = m_line->GetStaff(s)->GetStaff();
        ordinary += staff != nullptr && staff->GetOssiaKind() == 0 ? 1 : 0;
    }
    return ordinary > 1;
}

// With fewer than two ordinary staves in the part, a new one may be added. Otherwise the staff
// just above the current one must exist in the part and be absent from this line.
bool CScoreEditor::CanInsertStaffAbove() {
    EnsureInSync();
    if (m_part == nullptr || m_line == nullptr || m_staff == nullptr || m_staff->GetStaff() == nullptr)
        return false;
    const std::vector<const CStaff*> staves = OrdinaryStaves(*m_part);
    if (staves.size() < 2)
        return true;
    // The index counts ordinary staves only, which matches the list from OrdinaryStaves. With two
    // staves and only the second on the line, the index is 1, staves[0] is not shown and the
    // answer is true.
    const int index = m_staff->GetStaff()->GetNonOssiaIndex();
    // The first staff has nothing above it, and an index outside the list must not reach the
    // subscript below.
    if (index == 0 || index - 1 < 0 || index - 1 >= static_cast<int>(staves.size()))
        return false;
    return !LineShows(*m_line, staves[static_cast<std::size_t>(index - 1)]);
}

// The counterpart of CanInsertStaffAbove: a part with fewer than two ordinary staves can take
// another, otherwise a staff the part already has is brought back to the line.
bool CScoreEditor::CanInsertStaffBelow() {
    EnsureInSync();
    if (m_part == nullptr || m_line == nullptr || m_staff == nullptr || m_staff->GetStaff() == nullptr)
        return false;
    const std::vector<const CStaff*> staves = OrdinaryStaves(*m_part);
    if (staves.size() < 2)
        return true;
    const int index = m_staff->GetStaff()->GetNonOssiaIndex();
    // Once the part has two ordinary staves, a staff with index 1 or higher takes none below it.
    // The search further down therefore serves the first staff, whose neighbour is staves[1].
    if (index >= 1)
        return false;
    const int below = index + 1;
    return below >= 0 && below < static_cast<int>(staves.size()) &&
           !LineShows(*m_line, staves[static_cast<std::size_t>(below)]);
}

// The score must keep at least one part, so the last one cannot be removed. RemovePart tests this
// again itself.
bool CScoreEditor::CanRemovePart() {
    return m_score.GetPartCount() >= 2;
}

}  // namespace corv

namespace corv {
namespace {

// These ids are passed to the recorder's Begin and tell it which command opened the step.
constexpr std::int32_t kUndoInsertSystemBelow = 44001;
constexpr std::int32_t kUndoInsertSystemAbove = 44002;
constexpr std::int32_t kUndoDeleteSystem = 44003;
constexpr std::int32_t kUndoInsertStaffAbove = 44005;
constexpr std::int32_t kUndoInsertStaffBelow = 44006;
constexpr std::int32_t kUndoDefaultVoices = 44100;
constexpr std::int32_t kUndoInsertOssiaAbove = 44137;
constexpr std::int32_t kUndoInsertOssiaBelow = 44138;
constexpr std::int32_t kUndoDeleteOssia = 44139;
constexpr std::int32_t kUndoAlignSymbols = 41744;
// An ossia span covers its bar from the bar's start to its end.
constexpr std::int32_t kOssiaBarEnd = 0x8000;
// The part of a staff-position word that holds the step and its fraction; the bits above are flags.
constexpr std::uint32_t kStepBits = 0xFFFFFF;

// From the first measure of the part's first staff down through the measures below it, each measure puts the
// voices of its events in order again.
void ResortVoices(CSystemManager& manager, COperationRecorder& recorder) {
    // Only the first system is visited here, one measure slot after another. A part without
    // systems is left alone and a null slot is skipped.
    const CSystem* first = manager.GetFirstSystem();
    for (int slot = 0; first != nullptr && slot < first->GetMeasureCount(); ++slot)
        if (CMeasure* measure = first->GetMeasure(slot))
            measure->ReorderVoicesEx(&recorder, false, false);
}

// The signatures and the clef that begin the bar `from` start `to` instead, with the same values; `to` comes
// right before `from`. A time signature moves only when `to` starts none of its own.
void HandOverStartSigns(CSystem& from, CSystem& to, COperationRecorder& recorder) {
    if (CTimeSignatureChunk* time = from.GetTimeSignature();
        time != nullptr && from.OwnsTimeSignature() && !to.OwnsTimeSignature()) {
        // The values are copied out first because the old signature is deleted further down, after
        // the new one has been set from them.
        const std::int32_t numerator = time->GetNumerator();
        const std::int32_t denominator = time->GetDenominator();
        const bool courtesy = time->HasCourtesy();
        const bool hidden = time->IsHidden();
        // The new one first: the old one's bars then fall back to it when the old one goes.
        if (CTimeSignatureChunk* made =
                InsertTimeSignature(&recorder, static_cast<TObjectId>(recorder.NewObjectId()), to)) {
            made->SetSignatureWithUndo(&recorder, numerator, denominator, courtesy);
            if (hidden)
                made->SetHiddenWithUndo(&recorder, true);
            // The old signature goes only once its replacement exists, so a failed insertion
            // leaves the time signature where it was.
            time->DeleteWithUndo(&recorder);
        }
    }
    // Key signatures and clefs belong to single measures, so they move staff by staff. The double
    // bound keeps the slot valid in both systems.
    for (int slot = 0; slot < from.GetMeasureCount() && slot < to.GetMeasureCount(); ++slot) {
        CMeasure* source = from.GetMeasure(slot);
        CMeasure* target = to.GetMeasure(slot);
        if (source == nullptr || target == nullptr)
            continue;
        // The key moves only if the source bar starts it itself and the target starts none; an
        // inherited key needs no move, since it comes from an earlier bar.
        if (CKeySignatureChunk* key = source->GetKeySignature();
            key != nullptr && source->OwnsKeySignature() && !target->OwnsKeySignature()) {
            const std::uint8_t count = key->GetCount();
            const std::uint8_t kind = key->GetKeyKind();
            const bool courtesy = key->HasCourtesy();
            const bool hidden = key->IsHidden();
            if (CKeySignatureChunk* made =
                    InsertKeySignature(&recorder, static_cast<TObjectId>(recorder.NewObjectId()), *target)) {
                made->SetKeyWithUndo(&recorder, count, kind, courtesy);
                if (hidden)
                    made->SetHiddenWithUndo(&recorder, true);
                // Deleted inside the success branch, so the key is never lost when no new one
                // could be made.
                key->DeleteWithUndo(&recorder);
            }
        }
        // The state is filled from the old clef before the insertion at position 0 of the target,
        // and the old clef is deleted only if that insertion succeeded.
        if (CClefChunk* clef = source->FindStartClefChunk()) {
            TClefState state;
            state.kind = clef->GetClefKind();
            state.hidden = clef->IsHidden();
            state.stringPitches = clef->GetStringPitches();
            if (InsertClef(&recorder, *target, 0, static_cast<TObjectId>(recorder.NewObjectId()), &state) != nullptr)
                clef->Delete(&recorder);
        }
        // Relinked for each staff that has a target measure, whether or not a key signature moved.
        if (CStaff* staff = target->GetStaff())
            staff->RelinkKeySignatures();
    }
}

// The only system of a part emptied in place of its deletion: its width and barlines back to a new bar's, its
// time signature, key signatures, markings and symbols gone.
void EmptyOnlySystem(CSystem& system, CSystemManager& manager, COperationRecorder& recorder) {
    // RemoveSystem calls this with its undo step already open, so each change here is recorded
    // into that step.
    system.SetWidthWithUndo(&recorder, CSystem::kDefaultWidth);
    // Runs twice, for the start barline and then the end barline. A barline that is already plain
    // is left alone, so nothing needless is recorded for it.
    for (const bool start : {true, false})
        if (CBarlineChunk* barline = system.GetBarline(start);
            barline != nullptr && barline->GetBarlineKind() != CBarlineChunk::kPlain)
            barline->SetParamWithUndo(&recorder, 0, CBarlineChunk::kPlain);
    // The part's first signature has none before it to hand its bar to, which its own deletion refuses.
    if (CTimeSignatureChunk* time = system.GetTimeSignature(); time != nullptr && system.OwnsTimeSignature())
        RecordOrExecute<COpTimeSignatureDel>(&recorder, time);
    for (CStaff* staff : manager.GetStaves()) {
        // The loop walks its own copy of the list, from the back, so it does not depend on the
        // staff's list staying the same while spans are deleted.
        const std::vector<CLongChunkData*> markings = staff->GetSpanningData();
        for (auto data = markings.rbegin(); data != markings.rend(); ++data)
            if (auto* span = dynamic_cast<CAnchoredSpanData*>(*data))
                span->DeleteWithUndo(&recorder);
    }
    for (CMeasure* measure : system.GetMeasures()) {
        if (measure == nullptr)
            continue;
        // Only a key the measure starts itself is deleted; an inherited one is not this measure's
        // to remove.
        if (measure->OwnsKeySignature())
            measure->GetKeySignature()->DeleteWithUndo(&recorder);
        measure->ClearContentWithUndo(&recorder, false);
    }
}

// The measures of the staff that one of its ossia spans covers.
std::vector<bool> OssiaCoverage(const CStaff& staff) {
    // One flag for each measure of the staff, all false at first. With six measures and a span
    // from index 2 to index 4, flags 2, 3 and 4 become true.
    std::vector<bool> covered(static_cast<std::size_t>(staff.GetMeasureCount()), false);
    for (CLongChunkData* data : staff.GetSpanningData()) {
        if (dynamic_cast<COssiaChunkData*>(data) == nullptr || data->GetStartAnchor() == nullptr ||
            data->GetEndAnchor() == nullptr)
            continue;
        // An anchor whose measure is not found has a negative index. A missing start fails the
        // loop's first >= 0 test and a missing end fails m <= last, so such a span covers nothing.
        const int first = staff.IndexOfMeasure(MeasureOfChunk(data->GetStartAnchor()));
        const int last = staff.IndexOfMeasure(MeasureOfChunk(data->GetEndAnchor()));
        for (int m = std::max(first, 0); first >= 0 && m <= last && m < staff.GetMeasureCount(); ++m)
            covered[static_cast<std::size_t>(m)] = true;
    }
    return covered;
}

// Every chord symbol of the part (only the selected ones with `selectedOnly`), in staff and bar order.
std::vector<CGuitarChordChunk*> ChordSymbolsOf(const CPart& part, bool selectedOnly) {
    // The order is staff by staff, then bar by bar, then in the order of the measure's chunks. A
    // missing manager, staff or measure adds nothing.
    std::vector<CGuitarChordChunk*> symbols;
    const CSystemManager* manager = part.GetSystemManager();
    for (int s = 0; manager != nullptr && s < manager->GetStaffCount(); ++s) {
        const CStaff* staff = manager->GetStaff(s);
        for (int m = 0; staff != nullptr && m < staff->GetMeasureCount(); ++m) {
            const CMeasure* measure = staff->GetMeasure(m);
            if (measure == nullptr)
                continue;
            for (CMeasureChunk* chunk : measure->GetChunks())
                if (auto* symbol = dynamic_cast<CGuitarChordChunk*>(chunk);
                    symbol != nullptr && (!selectedOnly || symbol->IsSelected()))
                    symbols.push_back(symbol);
        }
    }
    return symbols;
}

// Closes the editor's open undo step and brings the editor in step with the score again; whether the step closed
// and the edit was `made`.
bool CloseStep(CScoreEditor& editor, bool made) {
    // End stands first in the condition on purpose: with `made` in front, a failed edit would skip
    // the call and leave the undo step open.
    const bool done = editor.GetRecorder().End() && made;
    editor.ResyncIfNeeded();
    return done;
}

}  // namespace

// Makes one new system next to the current line: before the line's first system or after its last.
// The neighbour serves as the model whose layout the new system takes over.
bool CScoreEditor::InsertSystem(bool above) {
    EnsureInSync();
    CSystemManager* manager = m_part != nullptr ? m_part->GetSystemManager() : nullptr;
    if (manager == nullptr || m_line == nullptr || m_page == nullptr)
        return false;
    CSystem* model = above ? m_line->GetFirstSystem() : m_line->GetLastSystem();
    if (model == nullptr)
        return false;
    // With the model at index 5, inserting above uses index 5 and pushes the model on, while
    // inserting below uses index 6.
    const int index = manager->IndexOfSystem(model) + (above ? 0 : 1);
    // The new system gets the content width of the page. The clamp keeps the value at 1 or more
    // and within 32 bits before the narrowing cast.
    const auto width = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(m_page->GetContentWidth(), 1, std::numeric_limits<std::int32_t>::max()));
    m_recorder.Begin(above ? kUndoInsertSystemAbove : kUndoInsertSystemBelow);
    CSystem* made = manager->InsertSystemWithUndo(&m_recorder, index, above);
    if (made != nullptr) {
        // The layout is copied before the width is set, so the page width stands whatever width
        // the model had.
        model->ApplyLayoutTo(&m_recorder, *made);
        // Only a system put in front needs the start signs. One placed below follows the model,
        // where those signatures and clefs are already in force.
        if (above)
            HandOverStartSigns(*model, *made, m_recorder);
        made->SetWidthWithUndo(&m_recorder, width);
        ResortVoices(*manager, m_recorder);
        m_part->RepaginateRecorded(&m_recorder);
    }
    // Reached on failure too, so that the step opened above is closed in either case.
    return CloseStep(*this, made != nullptr);
}

bool CScoreEditor::InsertSystemBelow() {
    return InsertSystem(false);
}

bool CScoreEditor::InsertSystemAbove() {
    return InsertSystem(true);
}

bool CScoreEditor::RemoveSystem() {
    EnsureInSync();
    CSystemManager* manager = m_part != nullptr ? m_part->GetSystemManager() : nullptr;
    if (manager == nullptr || m_line == nullptr || m_line->GetSystemCount() == 0)
        return false;
    // The systems are gathered before the first deletion, because deleting changes the layout line
    // they are read from.
    std::vector<CSystem*> systems;
    for (int s = 0; s < m_line->GetSystemCount(); ++s)
        systems.push_back(m_line->GetSystem(s));
    m_recorder.Begin(kUndoDeleteSystem);
    for (CSystem* system : systems) {
        // Tested anew for each system, since each deletion lowers the count. If a line of three
        // holds the whole part, two systems are deleted and the third is emptied, so the part
        // keeps one.
        if (manager->GetSystemCount() == 1) {
            EmptyOnlySystem(*system, *manager, m_recorder);
            break;
        }
        // A refused deletion ends the loop, but the step is still sorted, repaginated and closed
        // with what was done before it.
        if (!system->DeleteWithUndo(&m_recorder))
            break;
    }
    ResortVoices(*manager, m_recorder);
    m_part->RepaginateRecorded(&m_recorder);
    return CloseStep(*this, true);
}

bool CScoreEditor::RemoveStaff() {
    if (!CanRemoveStaff())
        return false;
    m_recorder.Begin(kUndoDeleteStaff);
    // The staff is hidden by way of its layout row, not deleted from the part. A staff the part
    // has but the line lacks is what CanInsertStaffAbove and CanInsertStaffBelow look for.
    m_staff->HideStaff(&m_recorder);
    m_part->RepaginateRecorded(&m_recorder);
    return CloseStep(*this, true);
}

bool CScoreEditor::InsertStaff(bool below) {
    // The check does double duty: it synchronises the editor, and it fails when part, line or
    // staff is null, so they can be used below without further tests.
    if (!(below ? CanInsertStaffBelow() : CanInsertStaffAbove()))
        return false;
    CSystemManager* manager = m_part->GetSystemManager();
    m_recorder.Begin(below ? kUndoInsertStaffBelow : kUndoInsertStaffAbove);
    const CStaff* staff = m_line->InsertStaffNear(&m_recorder, *m_staff, below, CStaff::kNormal, 0);
    // Without a new staff there is nothing to sort or lay out, yet the step still has to be closed
    // below.
    if (staff != nullptr) {
        ResortVoices(*manager, m_recorder);
        m_part->RepaginateRecorded(&m_recorder);
    }
    return CloseStep(*this, staff != nullptr);
}

bool CScoreEditor::InsertStaffAbove() {
    return InsertStaff(false);
}

bool CScoreEditor::InsertStaffBelow() {
    return InsertStaff(true);
}

bool CScoreEditor::InsertOssia(CPoint point, bool above) {
    // The click decides the target: its page is made current first, then the staff under the
    // point, and only then are m_staff and m_line read.
    SwitchPageAt(point);
    UpdateHover(point, false, false);
    if (m_staff == nullptr || m_staff->GetStaff() == nullptr || m_line == nullptr)
        return false;
    // The click is turned into page coordinates, which MeasureAt uses to find the bar. The same x,
    // less the staff's left edge, tells the insertion where on the row the ossia goes.
    const std::int32_t x = ToPagePoint(point).x;
    std::int32_t position = 0;
    CMeasure* measure = MeasureAt(x, position, false);
    CSystem* system = measure != nullptr ? measure->GetSystem() : nullptr;
    CSystemManager* manager = m_part->GetSystemManager();
    if (system == nullptr || manager == nullptr)
        return false;
    m_recorder.Begin(above ? kUndoInsertOssiaAbove : kUndoInsertOssiaBelow);
    CStaff* current = m_staff->GetStaff();
    // On an ossia staff the new span goes on that staff itself: the staff insertion would put a second ossia
    // staff beside it.
    CStaff* ossia = current->IsOssia() ? current
                                       : m_line->InsertStaffNear(&m_recorder, *m_staff, !above,
                                                                 above ? CStaff::kOssiaAbove : CStaff::kOssiaBelow,
                                                                 x - m_staff->GetLeftX());
    // A staff's measures are indexed like the part's systems, so the system's index finds the
    // ossia bar that lies level with the clicked one.
    CMeasure* bar = ossia != nullptr ? ossia->GetMeasure(manager->IndexOfSystem(system)) : nullptr;
    bool made = false;
    if (bar != nullptr) {
        // The span starts at position 0 and ends at 0x8000 of the same bar, so one command covers
        // exactly one bar.
        made = COssiaChunkData::CreateOssiaWithUndo(m_recorder, *bar, 0, *bar, kOssiaBarEnd) != nullptr;
        // A bar that is already visible gets no recorded change.
        if (made && !bar->IsShown())
            bar->SetShownWithUndo(&m_recorder, true);
        m_part->RepaginateRecorded(&m_recorder);
    }
    return CloseStep(*this, made);
}

bool CScoreEditor::RemoveOssia(CPoint point) {
    EnsureInSync();
    SwitchPageAt(point);
    UpdateHover(point, false, false);
    // This also guarantees that m_staff and its model staff are not null for the lines below.
    if (!HasOssia())
        return false;
    CStaff* staff = m_staff->GetStaff();
    // The search works in row coordinates, hence the subtraction of the left edge. An id of 0
    // means no ossia under the point, and the command ends before a step is opened.
    const std::int32_t spanId = m_staff->FindOssiaAt(ToPagePoint(point).x - m_staff->GetLeftX());
    auto* span = spanId != 0 ? dynamic_cast<CAnchoredSpanData*>(staff->FindSpanningDataById(spanId)) : nullptr;
    if (span == nullptr)
        return false;
    m_recorder.Begin(kUndoDeleteOssia);
    bool done = span->DeleteWithUndo(&m_recorder);
    // Computed after the deletion, so the flags describe only the spans that remain.
    const std::vector<bool> covered = OssiaCoverage(*staff);
    // If no bar is covered any more, the whole ossia staff goes. If bars 1 and 4 were covered and
    // the span on 4 is deleted, the staff stays, bar 1 is kept visible and bar 4 is cleared.
    if (std::find(covered.begin(), covered.end(), true) == covered.end()) {
        done = done && staff->DeleteWithUndo(&m_recorder);
    } else {
        for (int m = 0; done && m < staff->GetMeasureCount(); ++m) {
            CMeasure* measure = staff->GetMeasure(m);
            if (measure == nullptr)
                continue;
            // Covered bars are recorded only if they were hidden; the others lose their content.
            // The first failure stops the loop and makes the command report false.
            if (covered[static_cast<std::size_t>(m)])
                done = (measure->IsShown() || measure->SetShownWithUndo(&m_recorder, true)) && done;
            else
                done = measure->ClearContentWithUndo(&m_recorder, true) && done;
        }
    }
    m_part->RepaginateRecorded(&m_recorder);
    return CloseStep(*this, done);
}

// Puts the chord symbols of each part at the height of that part's lowest one. Despite the name, a
// second call does not spread them again: it finds them level and returns false.
bool CScoreEditor::ToggleChordSymbolAlignment() {
    EnsureInSync();
    std::vector<CPart*> parts;
    for (int p = 0; p < m_score.GetPartCount(); ++p)
        if (auto* part = dynamic_cast<CPart*>(m_score.GetPart(p)))
            parts.push_back(part);
    // One selected symbol in any part limits the command to selected symbols everywhere. Parts
    // without a selected one then give an empty list and are skipped.
    const bool selectedOnly =
        std::any_of(parts.begin(), parts.end(), [](const CPart* part) { return !ChordSymbolsOf(*part, true).empty(); });
    bool moved = false;
    m_recorder.Begin(kUndoAlignSymbols);
    for (CPart* part : parts) {
        const std::vector<CGuitarChordChunk*> symbols = ChordSymbolsOf(*part, selectedOnly);
        if (symbols.empty())
            continue;
        // Starts at the largest value the masked bits can hold, so the first symbol compared
        // always sets or equals it.
        std::uint32_t lowest = kStepBits;
        for (const CGuitarChordChunk* symbol : symbols)
            lowest = std::min(lowest, symbol->GetPitch() & kStepBits);
        // Only the step bits are replaced and the flag bits survive. For the words 0x1001200 and
        // 0x1001000 the lowest is 0x1000, so the first becomes 0x1001000 and the second is not
        // touched.
        for (CGuitarChordChunk* symbol : symbols)
            if ((symbol->GetPitch() & kStepBits) != lowest)
                moved = symbol->SetPitchWithUndo(&m_recorder, (symbol->GetPitch() & ~kStepBits) | lowest) || moved;
        part->RepaginateRecorded(&m_recorder);
    }
    m_recorder.End();
    ResyncIfNeeded();
    return moved;
}

bool CScoreEditor::SetDefaultVoices() {
    CSystemManager* manager = CurrentSystemManager();
    if (manager == nullptr)
        return false;
    m_recorder.Begin(kUndoDefaultVoices);
    const bool done = m_part->SetDefaultVoices(&m_recorder);
    ResortVoices(*manager, m_recorder);
    m_recorder.End();
    // Event times are recalculated after the step has ended, so this is not part of what the step
    // records.
    manager->RecalcEventTimes();
    m_part->RequestRepaginate();
    ResyncIfNeeded();
    SelectInRect(true, true);
    m_host.Invalidate(nullptr);
    return done;
}

// Works on the box already found under the pointer, which is why the point goes unused. The box
// must also pass the filter for the select mode and the current tool.
bool CScoreEditor::ChangeVoiceAt(CPoint /*point*/) {
    if (IsPagePreview() || m_hitBox == nullptr ||
        !m_hitBox->MatchesFilter(static_cast<int>(EditMode() & kSelectFilter), SelectedTool(), 0) ||
        m_hitBox->GetOwner() == nullptr)
        return false;
    auto* symbol = dynamic_cast<CChunk*>(&m_hitBox->GetOwner()->GetLayoutObject());
    // The current voice counts from 1 and the slots from 0, so voice 3 gives slot 2 and a current
    // voice of 0 gives -1.
    const int voice = m_currentVoice - 1;
    auto* timed = dynamic_cast<CDurationChunk*>(symbol);
    // "All voices" names no slot a chord or rest could take.
    if (symbol == nullptr || (timed != nullptr && (voice < 0 || voice >= CVerticalEventChunk::kVoiceSlots)))
        return false;
    m_recorder.Begin(kUndoChangeVoice);
    bool done = symbol->SetVoiceWithUndo(&m_recorder, voice);
    if (timed != nullptr && (symbol->GetKind() == kStemKind || symbol->GetKind() == kRestKind)) {
        // The chord keeps the voice it was given: re-sorting would otherwise put it straight back.
        done = timed->SetPermanentVoiceWithUndo(&m_recorder, voice) && done;
        // Sorted only after the permanent voice is set, because the sort has to take that mark
        // into account.
        if (CMeasure* measure = timed->GetMeasure())
            measure->ReorderVoices(&m_recorder);
    }
    // End is called before `done` is looked at, so the step closes even when a change failed.
    done = m_recorder.End() && done;
    if (CSystemManager* manager = m_part != nullptr ? m_part->GetSystemManager() : nullptr)
        manager->RecalcEventTimes();
    ResyncIfNeeded();
    return done;
}

bool CScoreEditor::RemovePart() {
    EnsureInSync();
    if (!CanRemovePart() || m_part == nullptr)
        return false;
    // Chosen before the deletion, while the index still holds. From part 3 the view goes to part
    // 2; from part 0 it stays at 0, now the part that followed.
    const int next = std::max(m_partIndex - 1, 0);
    const bool done = m_score.DeletePartWithUndo(*m_part, &m_recorder);
    // Laid out before the jump, because GoToPartStart needs the target part's first page.
    m_score.Repaginate();
    GoToPartStart(next);
    return done;
}

bool CScoreEditor::InsertPart(int index) {
    IScoreCommandDialogs* dialogs = ScoreCommandDialogs();
    TNewScoreChoice choice;
    bool done = false;
    // Any index is brought into the range from 0 to the part count; the count itself appends the
    // part at the end.
    int at = std::clamp(index, 0, m_score.GetPartCount());
    if (dialogs != nullptr && dialogs->InsertPart(m_score.GetTitle(), m_score.GetComposer(), choice))
        done = InsertNewPart(m_score, &m_recorder, at, choice) != nullptr;
    // With -1, after a cancelled dialog or a failed insertion, the current indices are kept and
    // the view is only refreshed.
    GoToPartStart(done ? at : -1);
    return done;
}

// The new part takes the current part's index, which moves the current part one place down.
bool CScoreEditor::InsertPartAbove() {
    EnsureInSync();
    return InsertPart(m_partIndex);
}

bool CScoreEditor::InsertPartBelow() {
    EnsureInSync();
    return InsertPart(m_partIndex + 1);
}

// Moves to the first line and staff of the part's first page. A negative index, or a part without
// pages, leaves the position as it is, but the resync and scroll still follow.
void CScoreEditor::GoToPartStart(int partIndex) {
    auto* part = partIndex >= 0 ? dynamic_cast<CPart*>(m_score.GetPart(partIndex)) : nullptr;
    if (part != nullptr && part->GetFirstPage() != nullptr) {
        m_partIndex = partIndex;
        m_pageIndex = m_score.GetPageIndex(part->GetFirstPage());
        m_lineIndex = 0;
        m_staffIndex = 0;
    }
    // The stamp is dropped whether or not a part was found, and Resync then runs unless the
    // score's change counter is 0.
    m_stamp = 0;
    if (m_score.GetChangeCounter() != 0)
        Resync();
    ScrollToCurrentLine(0, nullptr);
}

}  // namespace corv

namespace corv {

// Asks GetImageInfo and throws the path and the second away, so the command is enabled under
// exactly the conditions in which it can deliver.
bool CScoreEditor::CanShowImageInfo() {
    std::string path;
    int second = 0;
    return GetImageInfo(path, second);
}

// Synchronises first, since the current part and page choose the image. The result is true only if
// the part has an image for this page, and the two references are its outputs.
bool CScoreEditor::GetImageInfo(std::string& path, int& second) {
    EnsureInSync();
    return m_part != nullptr && m_page != nullptr && m_part->GetPageImage(m_page->GetPageIndex(), path, second);
}

CPoint CScoreEditor::GetPageScrollPosition() {
    return GetCurrentPageOrigin(true);
}

}  // namespace corv
