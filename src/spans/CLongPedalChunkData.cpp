/*
 * Models a pedal line as a sorted list of steps that stand in measures, plus the pieces that draw
 * it. A step's place in that list decides its role, and the role decides which controller events
 * it yields, so adding or removing one step reports the others as changed too. LayoutPieces hands
 * each piece the steps of its own bar, and drawing and drag handles work from those lists. Steps
 * also own visiting copies in other measures, which follow their position and go when they go.
 * Links can be cut with a report or quietly, the quiet way serving destruction.
 */
#include "spans/CLongPedalChunkData.h"

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "layout/CStaffLayout.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/GrandStaffGroup.h"
#include "model/StaffPosition.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv {
namespace {

constexpr int kVoices = 4;
constexpr int kPedalDown = 127;
constexpr int kPedalUp = 0;

// Bar index, position, then the place in the measure's list: the order of steps along the staff, the same
// however the steps came back (steps at one position keep their measure's order, which undo restores). Steps
// outside a staff's measures sort last.
std::tuple<int, std::int32_t, int> StepPlace(const CLongPedalStepChunk* step) {
    const CMeasure* measure = MeasureOfChunk(step);
    const CStaff* staff = measure ? measure->GetStaff() : nullptr;
    const int index = staff ? staff->IndexOfMeasure(measure) : INT_MAX;
    // Tuples compare from left to right: (2, 480, 0) comes before (2, 480, 3), and both come
    // before (3, 0, 0).
    return {index < 0 ? INT_MAX : index, step->GetPosition(), measure ? measure->IndexOfChunk(*step) : INT_MAX};
}

}  // namespace

CLongPedalStepChunk::CLongPedalStepChunk(TObjectId id) : CLongChunkEnd(kLongPedalStepKind, id) {}

CLongPedalStepChunk::~CLongPedalStepChunk() {
    // The line and its pieces hold plain pointers to the step, so they must drop it before it is
    // gone.
    if (CLongPedalChunkData* line = GetLine())
        line->ForgetDeletedStep(*this);
    // DeleteCopy erases from m_copies, which would upset a loop running over the member itself.
    const std::vector<CLongPedalStepVisitingChunk*> copies = m_copies;
    for (CLongPedalStepVisitingChunk* copy : copies)
        DeleteCopy(copy);
}

bool CLongPedalStepChunk::Delete(COperationRecorder* recorder) {
    // The line lets go first, through the same recorder. If it refuses, nothing is deleted and the
    // step stays in its measure.
    if (CLongPedalChunkData* line = GetLine(); line && !line->Deassociate(recorder, *this))
        return false;
    return CMeasureChunk::Delete(recorder);
}

bool CLongPedalStepChunk::AttachToMeasure(IChunkMeasure& measure) {
    const bool attached = CLongChunkEnd::AttachToMeasure(measure);
    UpdateCopies();
    return attached;
}

void CLongPedalStepChunk::SetPosition(std::int32_t position) {
    CLongChunkEnd::SetPosition(position);
    UpdateCopies();
}

void CLongPedalStepChunk::ForgetCopy(CLongPedalStepVisitingChunk* copy) {
    m_copies.erase(std::remove(m_copies.begin(), m_copies.end(), copy), m_copies.end());
}

void CLongPedalStepChunk::DeleteCopy(CLongPedalStepVisitingChunk* copy) {
    ForgetCopy(copy);
    // With its step cleared, the copy's destructor has nobody to call back, and the list entry has
    // already been removed above.
    copy->ClearStep();
    if (IChunkMeasure* measure = copy->GetMeasure())
        copy->DetachFromMeasure(*measure, true, nullptr);
    else
        delete copy;
}

void CLongPedalStepChunk::UpdateCopies() {
    RefreshGroupCopies(
        *this, m_copies, [this](CLongPedalStepVisitingChunk* copy) { DeleteCopy(copy); },
        [this](CMeasure& target) {
            // Copies are never saved nor named by an operation, so they take no id from the document's counter.
            auto* copy = new CLongPedalStepVisitingChunk(this);
            copy->CMeasureChunk::SetPosition(GetPosition());
            m_copies.push_back(copy);
            // Attaching comes last, when the copy already has its position and its step already
            // lists it.
            copy->AttachToMeasure(target);
        });
}

CLongPedalStepVisitingChunk::CLongPedalStepVisitingChunk(CLongPedalStepChunk* step)
    : CMeasureChunk(kLongPedalVisitKind, 0), m_step(step) {}

CLongPedalStepVisitingChunk::~CLongPedalStepVisitingChunk() {
    if (m_step)
        m_step->ForgetCopy(this);
}

CLongPedalChunkData* CLongPedalStepChunk::GetLine() const {
    return dynamic_cast<CLongPedalChunkData*>(GetData());
}

void CLongPedalStepChunk::SetData(CLongPedalChunkData* line) {
    // This is the reporting way to change the link. Code that must stay quiet calls
    // CLongChunkEnd::SetData directly, as the line's destructor and ForgetDeletedStep do.
    CLongChunkEnd::SetData(line);
    ReportControllersChanged();
}

void CLongPedalStepChunk::ReportControllersChanged() {
    ReportChanged();
    for (CLongPedalStepVisitingChunk* copy : m_copies)
        copy->ReportChanged();
}

CLongPedalStepChunk::Role CLongPedalStepChunk::GetRole() const {
    const CLongPedalChunkData* line = GetLine();
    if (!line || line->GetSteps().empty())
        return Role::None;
    // The front is tested before the back, so the sole step of a line counts as First and yields
    // eight events, not four.
    if (line->GetSteps().front() == this)
        return Role::First;
    if (line->GetSteps().back() == this)
        return Role::Last;
    return Role::Inner;
}

// Per voice, a first step yields up and down, an inner step up, up and down, and a last step a
// single up. Over four voices that makes 8, 12 and 4 events. GetEventVoice and GetEventValue split
// the index by the same group sizes, so the three must change together.
int CLongPedalStepChunk::GetEventCount() const {
    switch (GetRole()) {
        case Role::First:
            return 2 * kVoices;
        case Role::Inner:
            return 3 * kVoices;
        case Role::Last:
            return kVoices;
        case Role::None:
            break;
    }
    return 0;
}

int CLongPedalStepChunk::GetEventVoice(int i) const {
    switch (GetRole()) {
        case Role::First:
            // Events are grouped by voice. For a first step, i = 5 is voice 5 / 2 = 2, and its odd
            // remainder makes it the down value, 127.
            return (i / 2) % kVoices;
        case Role::Inner:
            return (i / 3) % kVoices;
        case Role::Last:
        case Role::None:
            break;
    }
    return i % kVoices;
}

std::int32_t CLongPedalStepChunk::GetEventValue(int i) const {
    switch (GetRole()) {
        case Role::First:
            return i % 2 == 1 ? kPedalDown : kPedalUp;
        case Role::Inner:
            // The third event of each voice presses the pedal again: i = 7 gives voice 2 and value
            // 0, i = 8 gives voice 2 and value 127.
            return i % 3 == 2 ? kPedalDown : kPedalUp;
        case Role::Last:
        case Role::None:
            break;
    }
    return kPedalUp;
}

void CLongPedalChunk::Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
                           std::int32_t space) const {
    const auto* line = dynamic_cast<const CLongPedalChunkData*>(GetData());
    if (!line)
        return;
    // The push pairs with the pop at the end, so a way out added between them must pop as well.
    painter.PushColor(ColorFlags(flags), -1);
    const int spanStart = SpanStart(boxLeft);
    const int spanEnd = SpanEnd(boxRight, space);
    const std::int32_t base = line->GetBasePitch();
    // The height is relative to the base. The sum is taken in 64 bits and limited to the int
    // range, so extreme values do not wrap.
    const int top =
        static_cast<int>(std::clamp<std::int64_t>(std::int64_t{base} + line->GetProperty0(), INT_MIN, INT_MAX));
    if (line->GetSubtype() == CLongPedalChunkData::kPlain) {
        painter.DrawPedalLine(spanStart, boxLeft, boxRight, spanEnd, base, top);
    } else {
        // Notches at the inner steps, measured from the box's left edge, which lies at the piece's start x in
        // its bar.
        std::vector<int> notches;
        const auto& steps = line->GetSteps();
        for (const CLongPedalStepChunk* step : m_steps) {
            // Front and back need a non-empty list. That holds while a piece lists a step, since
            // ForgetDeletedStep removes a step from the line and the pieces alike. A notch at x
            // 500 in a piece starting at 120 is passed as 380.
            if (step != steps.front() && step != steps.back())
                notches.push_back(step->GetX() - GetLeftX());
        }
        painter.DrawPedalSteps(spanStart, boxLeft, boxRight, spanEnd, base, top, notches);
    }
    painter.PopColor(1);
}

CLongPedalChunkData::CLongPedalChunkData(TObjectId id) : CAnchoredSpanData("ped", id) {}

CLongPedalChunkData::~CLongPedalChunkData() {
    // Quietly: the staff and its measures may be going too.
    for (CLongPedalStepChunk* step : m_steps) {
        // A step that names another line by now keeps that link.
        if (step->GetData() == this)
            step->CLongChunkEnd::SetData(nullptr);
    }
    m_steps.clear();
}

void CLongPedalChunkData::SortSteps() {
    // Places are looked up afresh at each comparison and nothing is cached, so a moved step lands
    // correctly at the next sort. Steps with equal places, such as two outside any measure at one
    // position, keep their order.
    std::stable_sort(m_steps.begin(), m_steps.end(), [](const CLongPedalStepChunk* a, const CLongPedalStepChunk* b) {
        return StepPlace(a) < StepPlace(b);
    });
}

CLongPedalStepChunk* CLongPedalChunkData::CreateStepWithUndo(COperationRecorder& recorder, CMeasure& measure,
                                                             std::int32_t position) {
    const auto id = static_cast<TObjectId>(recorder.NewObjectId());
    // The step enters its measure before it joins the line, because the line sorts by measure and
    // position and a step without a measure would sort last. The result is null when either edit
    // fails.
    auto* step =
        dynamic_cast<CLongPedalStepChunk*>(InsertMeasureChunk(&recorder, measure, kLongPedalStepKind, id, position));
    return step && AssociateWithUndo(&recorder, *step) ? step : nullptr;
}

CLongPedalChunkData* CLongPedalChunkData::CreateLongPedalWithUndo(COperationRecorder& recorder, int kind,
                                                                  CMeasure& startMeasure, std::int32_t startPosition,
                                                                  CMeasure& endMeasure, std::int32_t endPosition) {
    auto* line = dynamic_cast<CLongPedalChunkData*>(
        CreateWithUndo(recorder, kLongPedalDataKind, kind, startMeasure, startPosition, endMeasure, endPosition));
    // The new line has no steps of its own yet, so both end steps are made here, the start first.
    // If that one fails, the end step is not tried.
    if (!line || !line->CreateStepWithUndo(recorder, startMeasure, startPosition) ||
        !line->CreateStepWithUndo(recorder, endMeasure, endPosition))
        return nullptr;
    return line;
}

void CLongPedalChunkData::AddStep(CLongPedalStepChunk& step) {
    if (std::find(m_steps.begin(), m_steps.end(), &step) != m_steps.end())
        return;
    // A step belongs to one line at a time, so its former line drops it, and reports its remaining
    // steps, before this one takes it.
    if (CLongChunkData* other = step.GetData(); other && other != this)
        other->DetachAnchor(step);
    m_steps.push_back(&step);
    SortSteps();
    // The link is set after the step is listed and sorted, because SetData reports the change. A
    // reader asking for the role before that would get Inner for a step that is linked but not in
    // the list.
    step.SetData(this);
    // A new step can shift its neighbours' roles. Adding C behind A and B turns B from Last into
    // Inner, so B goes from 4 events to 12. The new step itself was reported by SetData.
    ReportStepsOtherThan(&step);
}

void CLongPedalChunkData::RemoveStep(CLongPedalStepChunk& step) {
    // Cutting the link here reports the step itself; the quiet cut inside ForgetDeletedStep then
    // finds nothing left to do. The pieces are not rebuilt, which is left to callers such as
    // DeassociateChunk.
    if (step.GetData() == this)
        step.SetData(nullptr);
    ForgetDeletedStep(step);
    ReportStepsOtherThan(nullptr);
}

void CLongPedalChunkData::ReportStepsOtherThan(const CLongPedalStepChunk* step) const {
    for (CLongPedalStepChunk* other : m_steps) {
        if (other != step)
            other->ReportControllersChanged();
    }
}

void CLongPedalChunkData::ForgetDeletedStep(CLongPedalStepChunk& step) {
    if (step.GetData() == this)
        step.CLongChunkEnd::SetData(nullptr);
    m_steps.erase(std::remove(m_steps.begin(), m_steps.end(), &step), m_steps.end());
    // The pieces keep step pointers of their own until the next lay-out, so they must drop the
    // step now as well.
    for (CAnchoredSpanPiece* piece : GetPieces()) {
        if (auto* pedal = dynamic_cast<CLongPedalChunk*>(piece))
            pedal->ForgetStep(step);
    }
}

bool CLongPedalChunkData::AssociateChunk(CChunk& chunk, int) {
    auto* step = dynamic_cast<CLongPedalStepChunk*>(&chunk);
    // Stricter than AddStep: a step that already has a line is refused rather than taken over. The
    // place argument is ignored, since sorting decides where a step goes.
    if (!step || step->GetData() || std::find(m_steps.begin(), m_steps.end(), step) != m_steps.end())
        return false;
    AddStep(*step);
    RebuildPieces();
    return true;
}

bool CLongPedalChunkData::DeassociateChunk(CChunk& chunk) {
    auto* step = dynamic_cast<CLongPedalStepChunk*>(&chunk);
    if (!step || std::find(m_steps.begin(), m_steps.end(), step) == m_steps.end())
        return false;
    RemoveStep(*step);
    RebuildPieces();
    return true;
}

void CLongPedalChunkData::TakeEnd(CLongChunkEnd& end) {
    if (auto* step = dynamic_cast<CLongPedalStepChunk*>(&end))
        AddStep(*step);
}

void CLongPedalChunkData::DetachAnchor(CLongChunkEnd& anchor) {
    if (auto* step = dynamic_cast<CLongPedalStepChunk*>(&anchor))
        RemoveStep(*step);
}

void CLongPedalChunkData::LinkByKind(CScoreObject* object) {
    CLongChunkData::LinkByKind(object);
    // Only a pedal step named in the record's list joins; an id of any other kind links nothing.
    auto* step = dynamic_cast<CLongPedalStepChunk*>(object);
    // A step that already has a line stays there, so one listed by two records ends up with the
    // line that was linked first.
    if (step && !step->GetData() && HasMemberReference(step->CScoreObject::GetId()))
        AddStep(*step);
}

void CLongPedalChunkData::RebuildPieces() {
    SortSteps();
    CAnchoredSpanData::RebuildPieces();
}

void CLongPedalChunkData::LayoutPieces() {
    CAnchoredSpanData::LayoutPieces();
    SortSteps();
    // One cursor serves all pieces, which relies on pieces and steps both running in bar order and
    // on every step's bar having a piece. With pieces in bars 3, 4 and 5 and steps in bars 3, 3
    // and 5, they take two, none and one; a step matching no piece would hold the cursor for the
    // rest.
    std::size_t next = 0;
    for (CAnchoredSpanPiece* piece : GetPieces()) {
        auto* pedal = dynamic_cast<CLongPedalChunk*>(piece);
        if (!pedal)
            continue;
        pedal->ClearSteps();
        const CMeasure* measure = MeasureOfChunk(pedal);
        while (next < m_steps.size() && MeasureOfChunk(m_steps[next]) == measure)
            pedal->AddStep(*m_steps[next++]);
    }
}

void CLongPedalChunkData::CollectMembers(std::vector<CScoreObject*>& list) const {
    list.insert(list.end(), m_steps.begin(), m_steps.end());
}

void CLongPedalChunkData::CopyPropertiesFrom(const CLongChunkData& other) {
    const auto* source = dynamic_cast<const CLongPedalChunkData*>(&other);
    if (!source)
        return;
    // The steps are not copied: each belongs to one line, so a copy has to be given its own.
    m_kind = source->m_kind;
    m_basePosition = source->m_basePosition;
    m_height = source->m_height;
}

void CLongPedalChunkData::Load(CDizReadStream& in) {
    CLongChunkData::Load(in);
    m_kind = static_cast<int>(in.ReadBE(2));
    m_basePosition = static_cast<std::int32_t>(in.ReadBE(4));
    m_height = static_cast<std::int32_t>(in.ReadBE(4));
    // The ids are only noted here. LinkByKind turns them into steps when the objects themselves
    // are handed to it.
    const int members = in.ReadIdCount();
    for (int i = 0; i < members; ++i)
        AddMemberReference(in.ReadBE(4));
}

void CLongPedalChunkData::WriteBody(CDizWriteStream& out, bool selectionOnly) {
    CLongChunkData::WriteBody(out, selectionOnly);
    out.WriteBE(static_cast<std::uint16_t>(m_kind), 2);
    out.WriteBE(static_cast<std::uint32_t>(m_basePosition), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_height), 4);
    // A step moved since the last rebuild may stand out of order: the file always lists them along the staff.
    SortSteps();
    // The full step list is written for a selection too, as the flag goes no further than the base
    // call.
    std::vector<std::uint32_t> ids;
    ids.reserve(m_steps.size());
    for (const CLongPedalStepChunk* step : m_steps)
        ids.push_back(step->CScoreObject::GetId());
    out.WriteIdList(ids);
}

CAnchoredSpanPiece* CLongPedalChunkData::MakePiece(TObjectId id) {
    return new CLongPedalChunk(GetPieceKind(), id, *this);
}

std::pair<std::int32_t, std::int32_t> CLongPedalChunk::BoxHeights(std::int32_t) const {
    const CLongChunkData* line = GetData();
    const std::int64_t base = line ? line->GetBasePitch() : 0;
    const std::int64_t height = line ? line->GetProperty0() : 0;
    // The height may be negative, so the bounds are put in order: base 1000 with height -300 gives
    // 700 to 1000. A piece without a line gives zero for both.
    return {ClampPosition(std::min(base, base + height)), ClampPosition(std::max(base, base + height))};
}

void CLongPedalChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    // The box's value is the bar's x plus the piece's start x.
    const std::int32_t barX = ClampPosition(std::int64_t{box.GetValue()} - GetLeftX());
    for (CLongPedalStepChunk* step : m_steps)
        step->CreateDragHandlesAt(pool, handles, box, barX);
}

bool CLongPedalChunk::MatchesFilter(int filter, int tool, int options) const {
    if ((options & kFilterOptionAll) != 0)
        return true;
    if ((filter & kFilterToolShows) != 0 && (tool == 0 || IsFamilyTool(tool)))
        return true;
    // For the notch tool this answer is final: a plain line is refused even when the filter also
    // asks for markings.
    if ((filter & kFilterToolActs) != 0 && tool == kPedalNotchTool)
        return GetData() && GetData()->GetSubtype() == CLongPedalChunkData::kNotched;
    return (filter & kFilterMarkings) != 0 || AsksAnyWithoutTool(filter, tool);
}

void CLongPedalStepChunk::CreateDragHandlesAt(CDragHandlePool& pool, std::vector<int>& handles, const CLayoutBox& box,
                                              std::int32_t barX) {
    const CLongPedalChunkData* line = GetLine();
    if (!line)
        return;
    const std::int32_t x = ClampPosition(std::int64_t{barX} + GetX());
    const std::int64_t base = line->GetBasePitch();
    const std::int64_t height = line->GetProperty0();
    const auto add = [&](std::int64_t y, std::int32_t kind, std::int32_t mode) {
        const int index = pool.Alloc();
        CDragHandle& handle = pool[index];
        handle.Set(x, ClampPosition(y), mode, this, kind);
        handle.SetFlags(kDragHandleEntryRelativeX);
        handle.SetLayoutItem(box.GetLayoutItem());
        handles.push_back(index);
    };
    // An inner step gets one handle halfway up that moves it along the staff only; the end steps
    // get one at the base and one at the height. Base 1000 and height 600 put them at 1300, and at
    // 1000 and 1600.
    if (GetRole() == Role::Inner) {
        add(base + height / 2, kHandleMovesStep, 2);
        return;
    }
    add(base, kHandleMovesStep | kHandleMovesBase, kSpanHandleMode);
    add(base + height, kHandleMovesStep | kHandleMovesHeight, kSpanHandleMode);
}

void CLongPedalStepChunk::DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y,
                                     COperationRecorder* recorder) {
    CLongPedalChunkData* line = GetLine();
    if (!line)
        return;
    // Base and height belong to the line, so dragging one end shifts the whole line vertically.
    // Moving the base leaves the height as it is; a height handle dragged to 1500 over base 1000
    // stores 500, and one dragged below the base stores a negative height.
    if ((handle.GetKind() & kHandleMovesBase) != 0)
        line->SetBasePitchWithUndo(recorder, y);
    else if ((handle.GetKind() & kHandleMovesHeight) != 0)
        line->SetProperty0WithUndo(recorder, ClampPosition(std::int64_t{y} - line->GetBasePitch()));
    const auto* entry = dynamic_cast<const CStaffLayout*>(handle.GetLayoutItem());
    // The horizontal move needs the staff's lay-out for its measures and is skipped when the
    // handle carries another item. The handle's own offset is taken off x first.
    if ((handle.GetKind() & kHandleMovesStep) != 0 && entry)
        MoveToX(ClampPosition(std::int64_t{x} - handle.GetXOffset()), entry->GetMeasures(), recorder);
    line->HighlightMembers(true);
}

void CLongPedalStepChunk::SetAssociatedHighlight(bool on) {
    // Highlighting one step passes to the whole line; a step without a line does nothing.
    if (CLongPedalChunkData* line = GetLine())
        line->HighlightMembers(on);
}

}  // namespace corv
