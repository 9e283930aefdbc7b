// The layout boxes, handles and drawing of barlines and of the jump symbols written at them. A barline has one
// box in every staff row of a line where it stands and is drawn once per line, across the staves of each barline
// group; its jumps have their boxes in the line's first row.

#include <algorithm>

#include "layout/CDragHandle.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/SymbolBoxes.h"

namespace corv {

using symbolboxes::ChunkFlags;
using symbolboxes::Clamp32;
using symbolboxes::NewBox;

namespace {

// Vertical positions count 256 units to a staff step. The barline's box below spans 0x88008 -
// 0x88000 = 8 steps, so 8 * 256 = 2048 units.
constexpr std::int64_t kStep = 256;
// The barline's handles stand on the top line of a five-line staff.
constexpr std::int32_t kHandleY = 0x8008 * 256;
constexpr std::int64_t kStaffBottom = 0x88000 * kStep;
constexpr std::int64_t kStaffTop = 0x88008 * kStep;
// Where bar numbers appear.
constexpr int kNumbersNone = 0;
constexpr int kNumbersAtLineStart = 1;

// The system to the right is asked first and the one to the left only when the right one is null
// or has no measure 0. Null when neither has one, so callers check the result.
const IPropertiesOwner* PropertiesOf(const CBarlineChunk& barline) {
    for (const CSystem* system : {barline.GetRightSystem(), barline.GetLeftSystem()}) {
        if (const CMeasure* measure = system ? system->GetMeasure(0) : nullptr)
            return measure->GetDocumentProperties();
    }
    return nullptr;
}

// Null for a box whose layout item is not a staff's; Draw and DragHandle both test for that.
const CSystemLayout* LineOf(const CLayoutBox& box) {
    const auto* entry = dynamic_cast<const CStaffLayout*>(box.GetLayoutItem());
    return entry ? entry->GetLine() : nullptr;
}

// The range test leans on the order of the jump enumerators: a type placed between kDaCapoAlCoda
// and kFine counts as words.
bool IsWordJump(std::int32_t type) {
    return (type >= CJumpChunk::kDaCapoAlCoda && type <= CJumpChunk::kFine) || type == CJumpChunk::kDalSegnoAlFine ||
           type == CJumpChunk::kToCoda || type == CJumpChunk::kDaCapo || type == CJumpChunk::kDalSegno;
}

}  // namespace

bool CBarlineChunk::OpensRepeat(std::int32_t kind) {
    return kind == kLeftRepeat || kind == kDoubleRepeat || kind == kLeftRepeatAfterDouble ||
           kind == kLeftRepeatAfterFinal;
}

void CBarlineChunk::BuildLayoutBox(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list,
                                   int flags) {
    // At least 1, so that the box keeps a width in a tiny space: space 7 gives 3 units on each
    // side, space 1 gives 1 instead of 0.
    const std::int64_t half = std::max(space / 2, 1);
    // The box also stores x as its value; drawing, handles and dragging read the barline's place
    // from there, not from the box's edges.
    list.push_back(
        NewBox(pool, this, std::int64_t{x} - half, kStaffBottom, std::int64_t{x} + half, kStaffTop, x, flags));
}

void CBarlineChunk::LayoutJumps(CLayoutBoxPool& pool, std::int32_t x, std::vector<int>& list, std::int32_t unit,
                                bool skipWords, bool skipGlyphs) {
    // A hidden jump gets no box here.
    for (CJumpChunk* jump : m_jumps) {
        if (!jump->IsHidden())
            jump->Layout(pool, x, list, unit, skipWords, skipGlyphs);
    }
}

void CBarlineChunk::Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const {
    const CSystemLayout* line = LineOf(box);
    // The painter joins the barline across the staves of each barline group, and leaves out ossia staves where
    // they are not shown; it is drawn from the line's first row that is not an ossia's, whose drawing is not
    // cut to the ossia's stretches.
    if (!line || line->GetBarlineStaff() != box.GetLayoutItem())
        return;
    // A box with this flag stands for the repeat opening after the line-start signs. It counts as
    // not at the start, so the barline is drawn from it, as kLeftRepeat whatever the stored kind.
    const bool repeatBox = (box.GetFlags() & kBoxLineStartRepeat) != 0;
    // The test for a right system keeps a barline without one from matching a line whose first
    // system is null.
    const bool atStart = !repeatBox && m_rightSystem && m_rightSystem == line->GetFirstSystem();
    const bool atEnd = m_leftSystem && m_leftSystem == line->GetLastSystem();
    painter.PushColor(ChunkFlags(*this, flags), -1);
    painter.PushOrigin();
    painter.SetOriginX(painter.OriginX() + box.GetValue());
    // The line draws its own left edge; a repeat opening there is drawn after the line-start signs.
    if (!atStart)
        painter.DrawBarline(repeatBox ? kLeftRepeat : m_barlineKind, false, atEnd);
    const IPropertiesOwner* properties = PropertiesOf(*this);
    const int numbers = properties ? properties->GetPrefInt(kPropBarNumberAppearance) : kNumbersNone;
    // A barline with no system to its left gets its number only when the document asks for the
    // first bar to be numbered.
    const bool numbered = !repeatBox && (m_leftSystem || (properties && properties->GetPrefBool(kPropNumberFirstBar)));
    // With kNumbersAtLineStart only the barline opening the line shows its number. At a line's end
    // it is left out, and an ending that starts here takes its place.
    if (numbered && numbers != kNumbersNone && (numbers != kNumbersAtLineStart || atStart) && m_barNumber > 0 &&
        !atEnd && m_endingNumbers == 0)
        painter.DrawBarlineText(m_barNumber);
    // When a repeat opens the line, the bracket is left to the box flagged kBoxLineStartRepeat,
    // where atStart is false; otherwise it would be drawn from both boxes.
    const bool numbersHere = !atEnd && !(atStart && OpensRepeat(m_barlineKind));
    // The closing hook is not drawn at a line's start or from the repeat's box, so an ending that
    // closes at a line break gets its hook at the end of the earlier line.
    const bool hook = m_endingEnd && !repeatBox && !atStart;
    if ((m_endingNumbers != 0 && numbersHere) || hook)
        painter.DrawEndingBracket(false, !numbersHere, m_endingNumbers, hook);
    painter.PopOrigin();
    painter.PopColor(1);
}

void CBarlineChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    // At a line break the barline is dragged by its box at the line's end; the boxes at the next
    // line's start offer no handle.
    if ((box.GetFlags() & (kBoxLineStartRepeat | kBoxLineStart)) != 0)
        return;
    // The kind decides what DragHandle does: resize the systems of the whole line, or shift width
    // between the two neighbours.
    const int kind = (box.GetFlags() & kBoxLineEnd) != 0 ? kLineHandleKind : kNeighbourHandleKind;
    const int index = CDragHandle::Create(pool, this, box.GetValue(), kHandleY, kind, box.GetLayoutItem(), handles);
    pool[index].SetFlags(kDragHandleEntryRelativeX);
}

void CBarlineChunk::DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t, COperationRecorder* recorder) {
    const CLayoutBox* own = nullptr;
    // Finds the barline's box in the handle's own staff row. The repeat's box is passed over
    // because its x is not the barline's, and the distance dragged is measured from this box.
    for (std::size_t i = 0; const CLayoutBox* box = GetLayoutBox(i); ++i) {
        if (box->GetLayoutItem() == handle.GetLayoutItem() && (box->GetFlags() & kBoxLineStartRepeat) == 0)
            own = box;
    }
    if (!own)
        return;
    std::int64_t delta = std::int64_t{x} - own->GetValue();
    // Both neighbours keep a width of at least 1. With widths 100 and 40, a drag of 60 is cut to
    // 39, giving 139 and 1; a drag of -150 is cut to -99, giving 1 and 139.
    if (m_leftSystem && m_rightSystem) {
        const std::int64_t left = m_leftSystem->GetScaledWidth();
        const std::int64_t right = m_rightSystem->GetScaledWidth();
        if (left + delta < 1)
            delta = 1 - left;
        if (right - delta < 1)
            delta = right - 1;
    }
    if (handle.GetKind() == kLineHandleKind) {
        if (const CSystemLayout* line = LineOf(*own))
            line->ResizeSystems(recorder, Clamp32(delta));
    }
    // What the left system gains the right one loses, so with both present their widths keep their
    // sum and the barlines beyond them stay in place.
    if (m_leftSystem && handle.GetKind() == kNeighbourHandleKind)
        m_leftSystem->SetWidthWithUndo(recorder, Clamp32(m_leftSystem->GetScaledWidth() + delta));
    if (m_rightSystem && handle.GetKind() == kNeighbourHandleKind)
        m_rightSystem->SetWidthWithUndo(recorder, Clamp32(m_rightSystem->GetScaledWidth() - delta));
    // A width set by hand ends the automatic layout of the score.
    CScore* score = m_part ? m_part->GetScore() : nullptr;
    // Recorded only while the parameter is still set, so later drags add no further change of it.
    if (score && score->GetParam(0))
        score->SetParamWithUndo(recorder, 0, false);
}

// ---- Jumps ----

void CJumpChunk::Layout(CLayoutBoxPool& pool, std::int32_t barlineX, std::vector<int>& list, std::int32_t unit,
                        bool skipWords, bool skipGlyphs) {
    // The two skip flags let the caller leave out words and signs separately; a skipped jump adds
    // no box to the list.
    const bool glyph = m_type == kSegno || m_type == kCoda;
    if ((skipWords && IsWordJump(m_type)) || (skipGlyphs && glyph))
        return;
    // The box reaches one unit to each side unless the type needs more room. With unit 10 and x
    // 500, kDaCapoAlCoda gives 410 to 510 and kToCoda 430 to 530.
    std::int64_t left = unit;
    std::int64_t right = unit;
    if ((m_type >= kDaCapoAlCoda && m_type <= kDaCapoAlSegno) || m_type == kDalSegnoAlFine) {
        left = 9 * std::int64_t{unit};
    } else if (m_type == kFine || m_type == kDaCapo || m_type == kDalSegno) {
        left = right = 2 * std::int64_t{unit};
    } else if (m_type == kToCoda) {
        left = 7 * std::int64_t{unit};
        right = 3 * std::int64_t{unit};
    }
    // The offset is relative to the barline, so the jump follows when the barline moves. The sum
    // is stored as the box's value, which lets Draw use it without adding the offset again.
    const std::int64_t x = std::int64_t{barlineX} + m_xOffset;
    const std::int64_t position = m_staffPosition;
    list.push_back(NewBox(pool, this, x - left, position - kStep, x + right, position + 4 * kStep, x, 0));
}

void CJumpChunk::Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const {
    // Such a jump still gets a box and a handle, but nothing is painted from here.
    if (m_type == kRepeatLastMeasure)
        return;
    painter.PushColor(ChunkFlags(*this, flags), -1);
    painter.DrawJump(box.GetValue(), static_cast<int>(m_staffPosition), m_type);
    painter.PopColor(1);
}

void CJumpChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    // The handle stands at the jump's own place, offset included, which DragHandle relies on when
    // it takes the distance moved.
    const int index = CDragHandle::Create(pool, this, box.GetValue(), static_cast<std::int32_t>(m_staffPosition), 0,
                                          box.GetLayoutItem(), handles);
    pool[index].SetFlags(kDragHandleEntryRelativeX);
}

void CJumpChunk::DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) {
    // Horizontally the distance dragged is added to the old offset: offset 20 with the handle at
    // 500 and x at 530 gives 50. Vertically y replaces the staff position outright.
    const std::int64_t offset = std::int64_t{m_xOffset} + x - handle.GetX();
    SetPositionWithUndo(recorder, static_cast<std::uint32_t>(y), Clamp32(offset));
}

}  // namespace corv
