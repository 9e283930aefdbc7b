// CSystem's passes over its measures: event times, selection and highlight, showing and scaling; the append of
// the next bar's content and the setting of the bar's time signature.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/COperationRecorder.h"
#include "layout/CHitList.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {

namespace {

// The staff geometry a scale changes: space above, space below and staff space.
constexpr int kScaledGeometryParams = 3;

// The product is taken in 64 bits, so a large value cannot overflow before the division, and the
// result is clamped to the 32-bit range. Division drops the fraction toward zero: 5 at 50 percent
// gives 2, and -5 gives -2.
std::int32_t Scaled(std::int32_t value, int percent) {
    const std::int64_t result = std::int64_t{value} * percent / 100;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The measure itself goes into the list ahead of its chunks, which follow in the measure's own
// order.
void CollectMeasureSelection(CHitList& list, CMeasure& measure) {
    if (measure.IsMeasureSelected())
        list.AddMeasure(&measure);
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (chunk->IsSelected())
            list.AddObject(chunk);
    }
}

}  // namespace

// Scales parameters 0 to 2 and leaves the others alone. A percent of zero or less is refused
// before anything changes.
bool CMeasure::ScaleGeometryWithUndo(COperationRecorder* recorder, int percent) {
    if (percent <= 0)
        return false;
    bool done = true;
    for (int index = 0; index < kScaledGeometryParams; ++index) {
        const std::int32_t value = Scaled(GetParam(index), percent);
        // Rounding can leave a small value as it was, for example 1 at 150 percent, and then
        // nothing is recorded. The call stands left of `&& done` so that an earlier refusal does
        // not skip it.
        if (value != GetParam(index))
            done = SetParamWithUndo(recorder, index, value) && done;
    }
    return done;
}

void CMeasure::DeselectAll() {
    DeselectMeasure();
    for (CMeasureChunk* chunk : GetChunks())
        chunk->Deselect();
}

// Null when the system has no part, so callers must test the result.
CScore* CSystem::GetScore() const {
    const CPart* part = GetPart();
    return part ? part->GetScore() : nullptr;
}

void CSystem::DrawTexts(CDeviceContext& device) {
    // The empty list is static because `styles` is a reference to it when there is no score; the
    // measures are then still visited, with no styles.
    static const std::vector<tagETextStyle> kNoStyles;
    const CScore* score = GetScore();
    const std::vector<tagETextStyle>& styles = score ? score->GetTextStyles().Styles() : kNoStyles;
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->MeasureTextsAndLyrics(device, styles);
    }
}

void CSystem::RecalcEventTimes() {
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->RecalcEventTimes(false);
    }
}

void CSystem::RefreshMeasures() {
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        // Laying a chunk out adds or removes none, but a copy keeps the walk safe if one did.
        const std::vector<CMeasureChunk*> chunks(measure->GetChunks().begin(), measure->GetChunks().end());
        for (CMeasureChunk* chunk : chunks)
            chunk->Relayout();
    }
}

void CSystem::DeselectAll() {
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->DeselectAll();
    }
    // The signature is held beside the measures, so the loop above does not reach it. It may also
    // be one that this system refers to without owning.
    if (m_timeSignature)
        m_timeSignature->Deselect();
}

void CSystem::UnhighlightAll() {
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        measure->UnhighlightMeasure();
        for (CMeasureChunk* chunk : measure->GetChunks())
            chunk->Unhighlight();
    }
    // A start barline other than the first system's is the end barline of the system before it.
    if (IsFirst() && m_startBarline)
        m_startBarline->UnhighlightAll();
    if (m_endBarline)
        m_endBarline->UnhighlightAll();
    if (m_timeSignature)
        m_timeSignature->Unhighlight();
}

void CSystem::CollectSelection(CHitList& list) const {
    CollectStaffSelection(list, -1);
}

// A staff index of -1 takes every measure; any other index takes the measure in that slot alone,
// and one outside the slots adds nothing. Slots without a measure are skipped.
void CSystem::CollectStaffSelection(CHitList& list, int staffIndex) const {
    for (int slot = 0; slot < GetMeasureCount(); ++slot) {
        CMeasure* measure = m_measures[static_cast<std::size_t>(slot)];
        if (measure && (staffIndex == -1 || slot == staffIndex))
            CollectMeasureSelection(list, *measure);
    }
}

// Looks at slots 0 to n - 1, leaving slot n out: with n = 2 only slots 0 and 1 count. The clamp
// makes a negative n answer false and an n past the end cover all slots, which also keeps the end
// iterator in range.
bool CSystem::AnyFlaggedAbove(int n) const {
    const int count = std::clamp(n, 0, GetMeasureCount());
    return std::any_of(m_measures.begin(), m_measures.begin() + count,
                       [](const CMeasure* measure) { return measure && measure->IsRhythmError(); });
}

// Hidden measures on ossia staves stay hidden, and a measure without a staff is passed over. The
// answer is true when nothing needed showing.
bool CSystem::ShowAllMeasuresWithUndo(COperationRecorder* recorder) {
    bool done = true;
    for (CMeasure* measure : m_measures) {
        const CStaff* staff = measure ? measure->GetStaff() : nullptr;
        if (staff && !staff->IsOssia() && !measure->IsShown())
            done = measure->SetShownWithUndo(recorder, true) && done;
    }
    return done;
}

// Scales the spacing parameters, then the nominal width, then each measure's geometry. A refused
// step makes the answer false but does not stop the steps after it.
bool CSystem::ScaleWithUndo(COperationRecorder* recorder, int percent) {
    if (percent <= 0)
        return false;
    bool done = true;
    for (int index = 0; index < kSpacingParamCount; ++index) {
        const std::int32_t value = Scaled(GetSpacingParam(index), percent);
        if (value != GetSpacingParam(index))
            done = SetSpacingParamWithUndo(recorder, index, value) && done;
    }
    // The width is compared after rounding, so a scale that does not move it records no width
    // change.
    if (const std::int32_t width = Scaled(m_nominalWidth, percent); width != m_nominalWidth)
        done = SetWidthWithUndo(recorder, width) && done;
    for (CMeasure* measure : m_measures) {
        if (measure)
            done = measure->ScaleGeometryWithUndo(recorder, percent) && done;
    }
    return done;
}

// Merges the next bar into this one slot by slot, up to the shorter of the two measure lists, and
// stops at the first refused merge. A system cannot be appended to itself.
bool CSystem::AppendNextWithUndo(CSystem& next, COperationRecorder* recorder, bool keepPositions) {
    if (&next == this)
        return false;
    // Taken before the merges, so it is the larger of the counts the two bars started with: 4 and
    // 7 give 7.
    const std::int32_t restCount = std::max(m_multiRestCount, next.GetMultiRestCount());
    const int slots = std::min(GetMeasureCount(), next.GetMeasureCount());
    for (int slot = 0; slot < slots; ++slot) {
        CMeasure* measure = GetMeasure(slot);
        CMeasure* appended = next.GetMeasure(slot);
        if (measure && appended && !measure->MergeWithUndo(*appended, recorder, keepPositions))
            return false;
    }
    // Counted after the merges: the rest count is carried over only if the joined bar has no
    // vertical events. A count of 0 or one already set needs no record.
    if (restCount != 0 && CountVerticalEvents() == 0 && restCount != m_multiRestCount)
        return SetMultiRestWithUndo(recorder, restCount);
    return true;
}

// Returns the signature now in force, or null on failure. When the values already match, that can
// be a signature this system does not own, and no recorder is needed.
CTimeSignatureChunk* CSystem::SetTimeSignatureWithUndo(COperationRecorder* recorder, std::int32_t numerator,
                                                       std::int32_t denominator) {
    if (m_timeSignature && m_timeSignature->GetNumerator() == numerator &&
        m_timeSignature->GetDenominator() == denominator)
        return m_timeSignature;
    if (!recorder)
        return nullptr;
    // A signature in force but not owned must not be edited from here, since the change belongs to
    // this bar; a new one is inserted instead.
    CTimeSignatureChunk* signature = OwnsTimeSignature() ? m_timeSignature : nullptr;
    if (!signature)
        signature = InsertTimeSignature(recorder, static_cast<TObjectId>(recorder->NewObjectId()), *this);
    // A newly inserted signature also gets its numbers here, through the same recorded call as an
    // existing one.
    if (!signature || !signature->SetSignatureWithUndo(recorder, numerator, denominator, true))
        return nullptr;
    return signature;
}

}  // namespace corv
