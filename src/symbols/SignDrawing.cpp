// The layout boxes, handles and drawing of the signs at the start of a staff's bars: clefs, key signatures and
// time signatures. A box reaches a step beyond a five-line staff (steps 0x7FFF to 0x8009), counted on the sign's
// own staff as the editor's hover and rubber band count the pointer's steps.

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "model/CMeasure.h"
#include "model/StaffPosition.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kBoxBottom = (kStepOwnStaff | 0x7FFF) << kStaffPositionShift;
constexpr std::int32_t kBoxTop = (kStepOwnStaff | 0x8009) << kStaffPositionShift;
// The accidental rows of a key signature are offsets that are added to this step.
constexpr std::int32_t kBottomLine = 0x8000;

std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Gives back the box's index in the pool without listing it; the callers append it to their list.
// The value starts at 0, which Draw of a time signature reads as "not tablature".
int NewSignBox(CLayoutBoxPool& pool, ILayoutOwner* owner, std::int64_t x1, std::int64_t x2, int flags) {
    const int index = pool.Alloc();
    CLayoutBox& box = pool[index];
    box.SetFlags(flags);
    box.Set(owner, Clamp32(x1), kBoxBottom, Clamp32(x2), kBoxTop, 0);
    return index;
}

int StyledFlags(const CChunk& chunk, int flags) {
    return flags | (chunk.IsSelected() ? kColorSelected : 0) | (chunk.IsHidden() ? kColorHidden : 0);
}

// Tablature string names: the letter of the key's pitch class, with "#" for the black keys.
std::string StringName(std::int32_t key) {
    static constexpr const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The second remainder brings negative keys into range: -1 gives 11, a B, where a plain %
    // would index before the table.
    const int pitchClass = ((key % 12) + 12) % 12;
    return kNames[pitchClass];
}

}  // namespace

// ---- Clefs ----

std::int32_t CClefChunk::GlyphStep(std::int32_t kind) {
    // The step is the staff line that the clef marks: 0x8006 the fourth line from the bottom,
    // 0x8004 the middle line and 0x8002 the second. Unknown kinds share the treble clef's line.
    switch (kind) {
        case kBass:
        case kTenor:
        case kBassOctaveUp:
        case kBassOctaveDown:
        case kTablature:
            return 0x8006;
        case kAlto:
        case kPercussion:
            return 0x8004;
        default:
            return 0x8002;
    }
}

void CClefChunk::BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list,
                                  int flags) {
    const bool lineStart = (flags & kBoxLineStart) != 0;
    std::int64_t left = x;
    if (!lineStart) {
        // A clef at position 0 of a bar that opens a line lists nothing here, so that it does not
        // stand beside the clef of the line start. A clef further inside the same bar still gets
        // its box.
        if (GetPosition() == 0 && (flags & kBoxMeasureAtLineStart) != 0)
            return;
        left += GetX();
    }
    // A line-start clef stands exactly at x, without its own offset. The flags are kept in the box
    // because Draw and CreateDragHandles later ask it whether it is a line start.
    list.push_back(NewSignBox(pool, this, left, left + GetWidth(space, !lineStart), flags));
}

void CClefChunk::Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const {
    painter.PushColor(StyledFlags(*this, flags), -1);
    const CMeasure* measure = dynamic_cast<const CMeasure*>(GetMeasure());
    if (GetClefKind() == kTablature && !GetStringPitches().empty()) {
        const std::int32_t lines = measure ? measure->GetParam(4) : CMeasure::kDefaultLineCount;
        const std::int32_t bottom = measure ? measure->GetParam(5) : kBottomLine;
        // A tablature clef with known strings shows their names in place of a sign, one on each
        // line from the bottom up. Lines are two steps apart, so with the bottom at 0x8000 string
        // 3 is written at 0x8006. The bound of 64 limits the loop whatever line count the bar
        // gives.
        for (std::int32_t i = 0; i < lines && i < 64; ++i)
            painter.DrawClefExtra(box.GetX1(), Clamp32(std::int64_t{bottom} + 2 * i), StringName(GetStringPitch(i)));
    } else {
        // A kind that is not valid is drawn as a treble clef. A tablature clef without string
        // pitches also comes here and is drawn as a sign.
        const std::int32_t kind = IsValidKind(GetClefKind()) ? GetClefKind() : kTreble;
        painter.DrawClef(kind, box.GetX1(), GlyphStep(kind), (box.GetFlags() & kBoxLineStart) == 0);
    }
    painter.PopColor(1);
}

void CClefChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    // The x of a line-start box does not follow from the clef's position in the bar, so it offers
    // nothing to drag.
    if ((box.GetFlags() & kBoxLineStart) != 0)
        return;
    CDragHandle::Create(pool, this, box.GetX1(), Clamp32((std::int64_t{box.GetY1()} + box.GetY2()) / 2),
                        kClefHandleKind, box.GetLayoutItem(), handles);
}

void CClefChunk::DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t, COperationRecorder* recorder) {
    if (handle.GetKind() != kClefHandleKind)
        return;
    std::int32_t position = PositionForDrag(x);
    // A clef inside the bar stays inside it: position 0 belongs to the bar's own start clef.
    if (GetPosition() != 0)
        position = std::max(position, 1);
    if (position != GetPosition())
        SetPositionWithUndo(recorder, position);
}

// ---- Key signatures ----

std::vector<std::int32_t> CKeySignatureChunk::GetCancelSteps(std::int32_t clefKind) const {
    std::vector<std::int32_t> steps;
    const int cancels = GetCancelCount();
    const CKeySignatureChunk* previous = GetPrevious();
    if (cancels <= 0 || !previous)
        return steps;
    // The naturals stand where the previous key had its accidentals, so the rows follow that key's
    // kind and not the new one's.
    const auto rows = AccidentalSteps(clefKind, previous->GetKeyKind() == kFlats);
    // Within the same kind the first accidentals stay valid and only those after them are
    // cancelled: going from four sharps to two with a cancel count of 2 gives rows 2 and 3. When
    // the kind changes, cancelling starts at row 0.
    const int first = previous->GetKeyKind() == GetKeyKind() ? std::min<int>(GetCount(), kMaxCount) : 0;
    for (int i = first; i < first + cancels && i < kMaxCount; ++i)
        steps.push_back(kBottomLine + rows[static_cast<std::size_t>(i)]);
    return steps;
}

void CKeySignatureChunk::BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t unit,
                                          std::vector<int>& list, int flags, const CClefChunk* clef) {
    const std::int32_t width = GetWidth(unit, (flags & CMeasureChunk::kBoxLineStart) == 0);
    if (width == 0)
        return;
    const int index = NewSignBox(pool, this, x, std::int64_t{x} + width, flags);
    // Draw gets no clef of its own and takes it from the box. The box holds only a pointer, so the
    // clef must still exist when the box is drawn.
    pool[index].SetExtra(const_cast<CClefChunk*>(clef));
    list.push_back(index);
}

void CKeySignatureChunk::Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const {
    const auto* clef = static_cast<const CClefChunk*>(box.GetExtra());
    const std::int32_t clefKind = clef ? clef->GetClefKind() : CClefChunk::kTreble;
    // Percussion and tablature staves show no accidentals, although the box was laid out with a
    // width. A box without a clef is drawn as for treble.
    if (clefKind == CClefChunk::kPercussion || clefKind == CClefChunk::kTablature)
        return;
    const bool flats = GetKeyKind() == kFlats;
    const auto rows = AccidentalSteps(clefKind, flats);
    std::vector<int> steps;
    // The limit keeps the index inside the rows even if the stored count is larger.
    for (int i = 0; i < std::min<int>(GetCount(), kMaxCount); ++i)
        steps.push_back(kBottomLine + rows[static_cast<std::size_t>(i)]);
    std::vector<int> cancels;
    // Naturals are left out at the start of a line, in keeping with the width, which
    // BuildLayoutBoxes asks for with the same test.
    if ((box.GetFlags() & CMeasureChunk::kBoxLineStart) == 0) {
        for (const std::int32_t step : GetCancelSteps(clefKind))
            cancels.push_back(step);
    }
    painter.PushColor(StyledFlags(*this, flags), -1);
    painter.DrawKeySignature(box.GetX1(), flats ? kFlats : kSharps, cancels, steps);
    painter.PopColor(1);
}

// ---- Time signatures ----

void CTimeSignatureChunk::BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t unit,
                                           std::vector<int>& list, bool tablature) {
    const int index = NewSignBox(pool, this, x, std::int64_t{x} + 2 * std::int64_t{unit}, 0);
    // Writes the same rectangle once more, this time with the tablature mark as the box's value.
    // This is the only way Draw learns what sort of staff the sign stands on.
    pool[index].SetRect(this, pool[index].GetX1(), kBoxBottom, pool[index].GetX2(), kBoxTop, tablature ? 1 : 0);
    list.push_back(index);
}

void CTimeSignatureChunk::Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const {
    const bool tablature = box.GetValue() == 1;
    int styled = StyledFlags(*this, flags);
    if (tablature && !painter.PrintNoteValues()) {
        // Shown only on screen, as a hidden symbol, where hidden symbols are asked for.
        if (painter.Printing() || (flags & kColorActiveStaff) == 0)
            return;
        styled |= kColorHidden;
    }
    painter.PushColor(styled, -1);
    // The sign is drawn around the middle of its box, which is two units wide, so the number is
    // centred one unit right of x.
    painter.DrawTimeSignature(Clamp32((std::int64_t{box.GetX1()} + box.GetX2()) / 2), GetNumerator(), GetDenominator(),
                              tablature);
    painter.PopColor(1);
}

}  // namespace corv
