// The score editor's graphical controllers: the Playback > Graphical Controller commands over the whole score, a
// line drawn over the velocity bars of a staff, which sets the velocities of the events under it, and the tempo
// pen, which makes and deletes hidden tempo marks along the first staff of a line. The drags run inside the undo
// group their press opened ("Change velocity", "Edit tempo").

#include <algorithm>
#include <cstdint>

#include "editor/CScoreEditor.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/VelocityTempoLanes.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"
#include "symbols/MeasureChunkInsertion.h"
#include "symbols/SymbolValueOperations.h"

namespace corv {

namespace {

// A band position without the staff-select bits.
constexpr std::uint32_t kBandPositionMask = 0xD0FFFFFFU;
// A tempo mark the pen makes stands strictly inside its bar.
constexpr std::int32_t kBarEnd = 0x8000;
constexpr std::int32_t kQuarter = 4;

}  // namespace

bool CScoreEditor::FinishControllerCommand(bool changed, bool tempo) {
    if (!changed)
        return false;
    if (tempo)
        RefreshPageLines();
    UpdateAllViews();
    return true;
}

bool CScoreEditor::ResetVelocities() {
    return FinishControllerCommand(m_score.ResetVelocityControllers(&m_recorder), false);
}

bool CScoreEditor::NormalizeVelocities(double factor) {
    return FinishControllerCommand(m_score.NormalizeVelocityControllers(&m_recorder, factor), false);
}

bool CScoreEditor::ResetTempi() {
    return FinishControllerCommand(m_score.ResetTempoControllers(&m_recorder), true);
}

bool CScoreEditor::NormalizeTempi(double factor) {
    const bool changed = FinishControllerCommand(m_score.NormalizeTempoControllers(&m_recorder, factor), true);
    // The next access finds its way in the score again.
    m_stamp = 0;
    return changed;
}

void CScoreEditor::RefreshPageLines() {
    EnsureInSync();
    if (m_page == nullptr)
        return;
    for (int i = 0; i < m_page->GetLineCount(); ++i)
        if (CSystemLayout* line = m_page->GetLine(i))
            line->Layout(m_score.GetLayoutBoxPool(), m_score.GetDragHandlePool(), false);
}

std::int32_t CScoreEditor::ControllerPosition(std::int32_t pageY) const {
    // A staff step as a staff position: the step's 16 bits above 8 bits of fraction.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(m_staff->YToStep(pageY)) & 0xFFFFU) << 8);
}

void CScoreEditor::SetVelocitiesAlongDrag(CPoint point) {
    if (m_staff == nullptr)
        return;
    const CPoint from = ToPagePoint(m_controllerFrom);
    const CPoint to = ToPagePoint(point);
    const std::int32_t left = m_staff->GetLeftX();
    m_staff->SetVelocitiesAlongLine(&m_recorder, from.x - left, ControllerPosition(from.y), to.x - left,
                                    ControllerPosition(to.y));
    m_controllerFrom = point;
}

bool CScoreEditor::InsertTempoMarkAt(std::int32_t x, std::int32_t position) {
    EnsureInSync();
    bool made = false;
    const std::int32_t c =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(position) & kBandPositionMask) - kLaneBottom;
    std::int32_t barPosition = 0;
    CMeasure* measure = c >= 0 && c <= kLaneTop - kLaneBottom ? MeasureAt(x, barPosition, true) : nullptr;
    if (measure != nullptr && barPosition >= 1 && barPosition < kBarEnd) {
        measure->SetShownWithUndo(&m_recorder, true);
        CTempoMarkChunk* mark =
            corv::InsertTempoMark(&m_recorder, *measure, barPosition, static_cast<TObjectId>(m_recorder.NewObjectId()));
        if (mark != nullptr) {
            const TTempoMarkData data{kQuarter, 0, c / 33 + 30, false};
            RecordOrApply<COpTempoMarkData>(
                &m_recorder, [&] { mark->SetData(data); }, mark, data);
            mark->SetHiddenWithUndo(&m_recorder, true);
            made = true;
        }
    }
    if (m_part != nullptr && m_part->GetSystemManager() != nullptr)
        m_part->GetSystemManager()->PropagateTempo();
    if (m_line != nullptr)
        m_line->Layout(m_score.GetLayoutBoxPool(), m_score.GetDragHandlePool(), false);
    return made;
}

void CScoreEditor::StartTempoDrag(CPoint point) {
    const CPoint at = ToPagePoint(point);
    m_controllerFrom = point;
    m_tempoPosition = ControllerPosition(at.y);
    InsertTempoMarkAt(at.x, m_tempoPosition);
    RefreshPageLines();
}

void CScoreEditor::DrawTempoAlongDrag(CPoint point) {
    if (m_staff == nullptr)
        return;
    const std::int32_t left = m_staff->GetLeftX();
    const std::int32_t from = std::max(0, ToPagePoint(m_controllerFrom).x - left);
    const CPoint at = ToPagePoint(point);
    const std::int32_t to = std::max(0, at.x - left);
    if (to == from)
        return;
    m_staff->DeleteTempoMarksBetween(&m_recorder, std::min(from, to), std::max(from, to));
    // Drawn back to the left: a mark at the pointer, at the height the pen was pressed.
    if (to < from)
        InsertTempoMarkAt(left + to, m_tempoPosition);
    m_controllerFrom = point;
    RefreshPageLines();
}

}  // namespace corv
