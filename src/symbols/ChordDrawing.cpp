// The layout boxes, drag handles and drawing of the symbols of a vertical event: the event's column, its chords
// with their note heads, and its rests. Boxes are x in page units of the staff entry's frame and y in staff
// positions (the pitch word times 256); they are held by index, since the pool moves its records when it grows.

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <span>

#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/CVisitingVe.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

constexpr std::int32_t kStep = 256;
// Staff positions of the event's column: from the bottom of the staff below to the top of the staff above.
constexpr std::int32_t kColumnBottom = 0x1000000;
// Divided by kStep, the two limits are the pitch words 0x10000 and 0x20FFFF. Both leave room in 32
// bits for the one unit the event's box adds at each end.
constexpr std::int32_t kColumnTop = 0x20FFFF00;
// Which boxes a chord or rest draws nothing for: the fermata and articulation boxes above and below.
constexpr int kAboveOrBelow = CStemChunk::kBoxAbove | CStemChunk::kBoxBelow;

// Positions are summed and multiplied in 64 bits and saturate here, so an extreme position ends at
// the edge of the 32-bit range instead of wrapping to the other side.
std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// A new box of the pool, set and owned; answers its index.
int NewBox(CLayoutBoxPool& pool, ILayoutOwner* owner, std::int64_t x1, std::int64_t y1, std::int64_t x2,
           std::int64_t y2, std::int32_t value, int flags) {
    const int index = pool.Alloc();
    CLayoutBox& box = pool[index];
    box.SetFlags(flags);
    box.Set(owner, Clamp32(x1), Clamp32(y1), Clamp32(x2), Clamp32(y2), value);
    return index;
}

// The box at `into` grows to cover the box at `from`.
void JoinBox(CLayoutBoxPool& pool, int into, int from) {
    const CLayoutBox other = pool[from];
    CLayoutBox& box = pool[into];
    // SetRect takes the owner and value along with the rectangle, so the target's own are passed
    // back in and only its edges change. Y1 is the lower edge and Y2 the upper one, as y grows
    // upward.
    box.SetRect(box.GetOwner(), std::min(box.GetX1(), other.GetX1()), std::min(box.GetY1(), other.GetY1()),
                std::max(box.GetX2(), other.GetX2()), std::max(box.GetY2(), other.GetY2()), box.GetValue());
}

// The painter flags of a chunk: selected and hidden add their looks.
int ChunkFlags(const CChunk& chunk, int flags) {
    return flags | (chunk.IsSelected() ? kColorSelected : 0) | (chunk.IsHidden() ? kColorHidden : 0);
}

// The head staff index of the painted entry's staff offset (-1 above, 0 own, +1 below).
int HeadStaffFor(int staff) {
    return staff < 0 ? CStemChunk::kHeadsAbove : staff > 0 ? CStemChunk::kHeadsBelow : CStemChunk::kHeadsOwn;
}

// The staff space the layout gave the measure.
std::int32_t SpaceOf(const CMeasure* measure) {
    return measure ? measure->GetScaledStaffSpace() : CMeasure::kDefaultStaffSpace;
}

bool IsTablatureMeasure(const CMeasure* measure) {
    return measure && measure->IsTablature();
}

}  // namespace

// ---- Vertical events ----

void CVerticalEventChunk::BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space,
                                           std::vector<int>& list, int flags) {
    // Voices are laid out first and widen the column through its index; the column is then padded
    // and listed last, after the boxes of its voices and arpeggio.
    const std::int32_t ex = Clamp32(std::int64_t{x} + GetX());
    const int box = NewBox(pool, this, ex, kColumnBottom, std::int64_t{ex} + 1, kColumnTop, 0, 0);
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        CDurationChunk* voice = GetVoiceChunk(slot);
        if (!voice || (voice->IsHidden() && (flags & kBoxWithHidden) == 0))
            continue;
        // The voices get the measure's x and not `ex`: a rest, for one, adds the event's x itself,
        // so passing `ex` would count it twice.
        voice->BuildLayoutBoxes(pool, space, x, list, box);
    }
    // The arpeggio is placed from the event's x but is not given the event's box, so it does not
    // widen the column through this call.
    if (CArpeggioChunk* arpeggio = GetArpeggio(); arpeggio && !arpeggio->IsHidden())
        arpeggio->LayoutBox(pool, ex, space, list);
    // A head is 9/8 of a staff space wide, half that for a grace event: with a space of 80, 90 and
    // 45.
    const std::int32_t head = Clamp32(std::int64_t{space} * 9 / (IsGrace() ? 16 : 8));
    // The reference is taken only now, because the allocations made for the voices and the
    // arpeggio may have moved the records.
    CLayoutBox& own = pool[box];
    std::int32_t right = own.GetX2() + 1;
    const std::int32_t left = own.GetX1() - 1;
    // The missing width is added on the right alone. An event at 100 without voices has the box
    // 100 to 101, padded to 99 to 102; with a head of 90 it becomes 99 to 189.
    if (std::int64_t{right} - left < head)
        right = Clamp32(std::int64_t{left} + head);
    own.SetRect(own.GetOwner(), left, own.GetY1() - 1, right, own.GetY2() + 1, own.GetValue());
    list.push_back(box);
}

void CVerticalEventChunk::DrawLedgerLines(CScorePainter& painter, int staff) const {
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
        if (const CDurationChunk* voice = GetVoiceChunk(slot))
            voice->DrawLedgerLines(painter, staff);
    }
}

// The staff argument is ignored, because the side is counted from the owner: a column standing in
// the staff above asks for the owner's heads above with -1, and any other flag asks for those
// below with 1.
void CVisitingVe::DrawLedgerLines(CScorePainter& painter, int) const {
    if (const CVerticalEventChunk* owner = GetOwnerEvent())
        owner->DrawLedgerLines(painter, GetStaffFlag() == pitchword::kStaffAbove ? -1 : 1);
}

// ---- Chords ----

void CStemChunk::BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t space, std::int32_t offset, std::vector<int>& list,
                                  int eventBox) {
    // This is the x of the stem line. It becomes the value of the chord's boxes, from which Draw,
    // the ledger lines and the stem handle take their x without computing it again.
    const std::int32_t x = Clamp32(std::int64_t{GetX(space)} + offset);
    const std::int32_t head = GetHeadWidth(space);
    const std::int64_t left = HasHeadsLeft() ? std::int64_t{x} - head : x;
    // The box reaches one head to each side that has heads, and to the right for a flag as well.
    // With the stem at 500 and a head of 90, heads on the right give 500 to 590, and heads on both
    // sides 410 to 590.
    const std::int64_t right = HasHeadsRight() || NeedsFlag() ? std::int64_t{x} + head : x;
    const std::int32_t bottom = GetBottomY(false);
    const std::int32_t top = GetTopY(false);
    const int box = NewBox(pool, this, left, bottom, right, top, x, 0);
    list.push_back(box);
    // A note needs both positions: its head hangs on the stem line, while its accidental is placed
    // from the event's x, which starts from `offset`.
    for (CNoteChunk* note : GetNotes())
        note->BuildLayoutBoxes(pool, space, x, offset, list);
    // Only the chord's main box joins the column; accidentals and the mark boxes below are listed
    // without widening it.
    JoinBox(pool, eventBox, box);
    // A negative fermata stands above and a positive one below. The box above covers two to six
    // positions over the chord's top, the one below one to five positions under its bottom.
    if (GetFermata() < 0 || m_articulations.HasAbove())
        list.push_back(
            NewBox(pool, this, left, std::int64_t{top} + 512, right, std::int64_t{top} + 1536, x, kBoxAbove));
    if (GetFermata() > 0 || m_articulations.HasBelow())
        list.push_back(
            NewBox(pool, this, left, std::int64_t{bottom} - 1280, right, std::int64_t{bottom} - 256, x, kBoxBelow));
}

void CStemChunk::DrawLedgerLines(CScorePainter& painter, int staff) const {
    // The stem's x is known only from the chord's layout box, so a chord that has none draws no
    // ledger lines.
    const CLayoutBox* box = GetLayoutBox(0);
    if (GetNotes().empty() || !box)
        return;
    const CMeasure* measure = GetMeasure();
    const std::int32_t bottomLine = measure ? measure->GetParam(5) : CMeasure::kDefaultBottomStep;
    const std::int32_t lines = measure ? measure->GetParam(4) : CMeasure::kDefaultLineCount;
    const int code = GetDurationCode();
    const int headKind = IsGrace() ? 1 : code >= kHalf ? 0 : 2;
    const int index = HeadStaffFor(staff);
    // The last argument is the top line: lines lie two steps apart, so five lines from a bottom
    // line at 30 end at 30 + 10 - 2 = 38.
    painter.DrawLedgerLines(box->GetValue(), m_leftHeads.low[index], m_leftHeads.high[index], m_rightHeads.low[index],
                            m_rightHeads.high[index], headKind, bottomLine,
                            Clamp32(std::int64_t{bottomLine} + 2 * lines - 2));
}

std::vector<int> CStemChunk::GetDotRows() const {
    std::vector<int> rows;
    for (const CNoteChunk* note : GetNotes()) {
        std::int32_t row = note->GetPitch();
        // Lines are the even steps: a dot never sits on a line.
        if ((pitchword::StepOf(row) & 1) == 0)
            row += 1;
        // Only the row before is compared, so equal rows merge when their notes are neighbours in
        // the chord's order. Pitches 40, 41 and 42 give 41, 41 and 43, which leaves the two rows
        // 41 and 43.
        if (rows.empty() || rows.back() != row)
            rows.push_back(row);
    }
    return rows;
}

void CStemChunk::Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const {
    // The mark boxes draw nothing themselves: the fermata and articulations are drawn once, with
    // the main box.
    if ((box.GetFlags() & kAboveOrBelow) != 0)
        return;
    const int styled = ChunkFlags(*this, flags);
    painter.PushColor(styled, GetVoice());
    const std::int32_t x = box.GetValue();
    const int code = GetDurationCode();
    const CLongChunkData* beam = GetBeam();
    // A beam whose first and last members are the same joins nothing, so its chord is drawn as an
    // unbeamed one with its own note value.
    const bool beamed = beam && beam->GetFirstMember() != beam->GetLastMember();
    const std::int32_t length = code <= kWhole ? 0 : GetStemLength();
    const int bottom = GetBottomPosition();
    const int top = GetTopPosition();
    // A beamed chord is passed as a quarter, a value with a stem but no flag, whatever its real
    // code is.
    painter.DrawStem(x, beamed ? kQuarter : code, bottom, top, length, IsGrace(),
                     m_articulations.Signed(CStemArticulations::kTremoloStrokes), beamed);

    // Articulations stack outward from three steps beyond the heads, beyond the stem on its side.
    const std::int32_t space = SpaceOf(GetMeasure());
    // Half a head (9/16 of a space) away from the stem line centres the marks over the heads; a
    // chord with heads on both sides takes the left. With a space of 80 the marks stand 45 units
    // from the stem.
    const std::int32_t markX = Clamp32(std::int64_t{x} + (HasHeadsLeft() ? -1 : 1) * std::int64_t{space} * 9 / 16);
    std::int32_t upper = top + 3;
    std::int32_t lower = bottom - 3;
    // A positive length is a stem going up from the top head, a negative one a stem going down
    // from the bottom head. With the top head at 40 and a length of 1792, `upper` is 43 + 7 = 50,
    // while `lower` stays three steps below the heads.
    if (code >= kHalf && length > 0)
        upper += length / kStep;
    if (code >= kHalf && length < 0)
        lower -= std::abs(length) / kStep;
    // The array has 16 places, so kCount must not exceed 16; entries past kCount stay 0.
    std::int8_t marks[16] = {};
    for (int i = 0; i < CStemArticulations::kCount; ++i)
        marks[i] = m_articulations.Signed(i);
    painter.DrawArticulations(markX, upper, lower, marks, GetFermata());

    const std::vector<int> rows = GetDotRows();
    if (GetDots() > 0 && !rows.empty()) {
        // The dots of all rows share one x, so they align in a column. With a space of 80 they
        // stand 60 units right of the stem line, or 140 when heads on that side need the room.
        std::int64_t dotX = std::int64_t{x} + std::int64_t{space} * 3 / 4;
        if (HasHeadsRight())
            dotX += space;
        painter.DrawDots(Clamp32(dotX), GetDots(), rows);
    }

    // A cross-staff chord outside a beam is joined to its voice's neighbours on their own staff.
    const bool above = IsOnStaffAbove();
    const bool below = IsOnStaffBelow();
    const CMeasure* measure = GetMeasure();
    if (!beam && (above || below) && measure) {
        CDurationChunk* previous = nullptr;
        CDurationChunk* next = nullptr;
        measure->FindVoiceNeighbours(*this, GetVoice(), previous, next);
        const IPropertiesOwner* properties = measure->GetDocumentProperties();
        const bool dashed = properties && properties->GetPrefInt(kPropCrossStaffLineStyle) != 0;
        const std::int32_t myTop = box.GetY2();
        const std::int32_t myBottom = box.GetY1();
        // Only a neighbour on its own staff is joined, so no line links two cross-staff chords. A
        // neighbour without a layout box is passed over as well.
        if (previous && previous->IsOnOwnStaff()) {
            if (const CLayoutBox* other = previous->GetLayoutBox(0)) {
                // For a chord on the staff above, the line runs from the neighbour's lower edge to
                // this chord's upper edge; for one below, from the neighbour's upper edge to this
                // chord's lower edge. Each end is pulled in by 512, two positions. A chord with
                // both states takes the first form.
                if (above)
                    painter.DrawStemLine(other->GetX2(), other->GetY1() + 512, box.GetX1(), myTop - 512, dashed,
                                         GetVoice(), styled);
                else
                    painter.DrawStemLine(other->GetX2(), other->GetY2() - 512, box.GetX1(), myBottom + 512, dashed,
                                         GetVoice(), styled);
            }
        }
        // The same join towards the following chord or rest, still drawn from left to right: from
        // this box's right edge to the neighbour's left edge.
        if (next && next->IsOnOwnStaff()) {
            if (const CLayoutBox* other = next->GetLayoutBox(0)) {
                if (above)
                    painter.DrawStemLine(box.GetX2(), myTop - 512, other->GetX1(), other->GetY1() + 512, dashed,
                                         GetVoice(), styled);
                else
                    painter.DrawStemLine(box.GetX2(), myBottom + 512, other->GetX1(), other->GetY2() - 512, dashed,
                                         GetVoice(), styled);
            }
        }
    }
    // No path returns between the push and this pop, which keeps the painter's colour stack
    // balanced.
    painter.PopColor(1);
}

void CStemChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    // The handle sets the stem's length, so a beamed chord and one without a stem (a code before
    // kHalf) have none. Skipping the mark boxes keeps it to the chord's main box.
    if (IsInBeam() || GetDurationCode() < kHalf || (box.GetFlags() & kAboveOrBelow) != 0)
        return;
    const std::int32_t x = box.GetValue();
    CDragHandle::Create(pool, this, x, GetStemEndY(), kStemHandleKind, box.GetLayoutItem(), handles);
}

void CStemChunk::DragHandle(CDragHandle& handle, std::int32_t, std::int32_t y, COperationRecorder* recorder) {
    if (handle.GetKind() != kStemHandleKind)
        return;
    // The side on which the handle is dropped chooses the stem's direction. With heads from 36 to
    // 40 the limits are 9216 and 10240: a drop at 12032 stores 1792, one at 7424 stores -1792, and
    // one between the limits changes nothing.
    const std::int64_t top = std::int64_t{GetTopPosition()} * kStep;
    const std::int64_t bottom = std::int64_t{GetBottomPosition()} * kStep;
    if (y > top)
        SetStemLengthWithUndo(recorder, Clamp32(y - top));
    else if (y < bottom)
        SetStemLengthWithUndo(recorder, Clamp32(y - bottom));
}

// ---- Note heads ----

std::int32_t CNoteChunk::GetAccidentalX(std::int32_t space, std::int32_t offset) const {
    // Accidental columns count quarter heads from the event's x, not from the chord's, so chords
    // shifted sideways in one event share the same columns. With a head of 80, column -3 lies 60
    // units left of the event.
    const CStemChunk* chord = GetChord();
    const CVerticalEventChunk* event = chord ? chord->GetVerticalEvent() : nullptr;
    const std::int64_t head = chord ? chord->GetHeadWidth(space) : 0;
    return Clamp32(std::int64_t{offset} + (event ? event->GetX() : 0) + GetAccidentalColumn() * head / 4);
}

void CNoteChunk::BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t space, std::int32_t stemX, std::int32_t offset,
                                  std::vector<int>& list) {
    const CStemChunk* chord = GetChord();
    if (!chord)
        return;
    const std::int64_t head = chord->GetHeadWidth(space);
    const std::int64_t y = std::int64_t{GetPitch()} * kStep;
    // Side 1 is a head left of the stem line; every other side value puts it on the right.
    const std::int64_t left = GetSide() == 1 ? stemX - head : stemX;
    list.push_back(NewBox(pool, this, left, y - kStep, left + head, y + kStep, stemX, 0));
    if (GetAccidental() != 0) {
        const std::int32_t ax = GetAccidentalX(space, offset);
        // The accidental's x is its right edge: the box extends one head to the left of it and
        // three positions up and down, against one position for the head.
        list.push_back(NewBox(pool, this, ax - head, y - 3 * kStep, ax, y + 3 * kStep, ax, kBoxAccidental));
    }
}

void CNoteChunk::Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const {
    const CStemChunk* chord = GetChord();
    // An accidental's box draws nothing, since the accidental is drawn together with its head
    // below.
    if ((box.GetFlags() & kBoxAccidental) != 0 || !chord)
        return;
    painter.PushColor(ChunkFlags(*this, flags), chord->GetVoice());
    const std::int32_t x = box.GetValue();
    // The painter's flag names the stem's side of the head: a head left of the stem line has the stem at its right.
    const bool right = GetSide() == 1;
    const std::int32_t space = SpaceOf(chord->GetMeasure());
    // The box keeps only the stem's x, so the measure's offset is won back by subtracting the
    // chord's own x: a value of 650 with a chord x of 150 gives 500. This holds only while the
    // measure's staff space is the one the boxes were built with.
    const std::int32_t accidentalX = GetAccidentalX(space, Clamp32(std::int64_t{x} - chord->GetX(space)));
    if (chord->IsGrace()) {
        painter.DrawNoteMark(x, GetPitch(), right);
        if (GetAccidental() != 0)
            painter.DrawNoteGlyph(accidentalX, GetPitch(), GetAccidental());
    } else {
        painter.DrawNotehead(x, chord->GetDurationCode(), GetPitch(), right, GetHeadKind());
        if (GetAccidental() != 0)
            painter.DrawAccidental(accidentalX, GetPitch(), GetAccidental());
    }
    painter.PopColor(1);
}

// The handle sits in the middle of the head; the accidental's box is skipped so that a note does
// not get a second one.
void CNoteChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    if ((box.GetFlags() & kBoxAccidental) != 0)
        return;
    CDragHandle::Create(pool, this, Clamp32((std::int64_t{box.GetX1()} + box.GetX2()) / 2),
                        Clamp32(std::int64_t{GetPitch()} * kStep), kHeadHandleKind, box.GetLayoutItem(), handles);
}

void CNoteChunk::DragHandle(CDragHandle& handle, std::int32_t, std::int32_t y, COperationRecorder* recorder) {
    if (handle.GetKind() != kHeadHandleKind)
        return;
    const std::int32_t pitch = y / kStep;
    // A drag that ends on the same pitch changes nothing and calls no setter: for pitch 40, that
    // is any y from 10240 to 10495.
    if (pitch != GetPitch())
        SetPitchWithUndo(recorder, pitch, false);
}

// ---- Rests ----

std::int32_t CRestChunk::GetDotRow() const {
    // Rests with code 7 or higher carry their dots two steps further up: from a base pitch of 34
    // the row is 37 instead of 35.
    return GetBasePitch() + (GetDurationCode() < 7 ? 1 : 3);
}

void CRestChunk::BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t space, std::int32_t offset, std::vector<int>& list,
                                  int eventBox) {
    const CVerticalEventChunk* event = GetVerticalEvent();
    const std::int64_t eventX = std::int64_t{offset} + (event ? event->GetX() : 0);
    const std::int64_t head = GetHeadWidth(space);
    int box = -1;
    if (IsTablatureMeasure(GetMeasure())) {
        const CMeasure* measure = GetMeasure();
        const std::int64_t bottomLine = std::int64_t{measure->GetParam(5)} * kStep;
        // Six lines from a bottom line at 30 put the top line at 30 + 5 x 2 = 40, here times
        // kStep.
        const std::int64_t topLine = bottomLine + (std::int64_t{measure->GetParam(4)} - 1) * 2 * kStep;
        const std::int64_t half = std::int64_t{space} * 9 / 16;
        // The box of voice 0 reaches five positions above the staff, and that of any other voice
        // five positions below it, where the note value is drawn. The value 1 marks the box as a
        // tablature rest for Draw and CreateDragHandles; other rests store 0.
        box = NewBox(pool, this, eventX - half, GetVoice() == 0 ? bottomLine : bottomLine - 5 * kStep, eventX + half,
                     GetVoice() == 0 ? topLine + 5 * kStep : topLine, 1, 0);
    } else {
        std::int64_t left = eventX + head * GetHorizontalShift() / 4;
        // A whole rest that is alone in its event moves one head to the left. Hidden voices count
        // as company here, because CountVoices counts filled slots.
        if (GetDurationCode() == kWhole && event && event->CountVoices(false) == 1)
            left -= head;
        // Shift and width are both in quarter heads: with a head of 80, a shift of 2 moves the
        // rest by 40 and 6 width units make it 120 wide.
        const std::int64_t right = left + head * GetCodeWidthUnits(GetDurationCode()) / 4;
        box = NewBox(pool, this, left, GetBottomY(false), right, GetTopY(false), 0, 0);
    }
    list.push_back(box);
    JoinBox(pool, eventBox, box);
    // This is a copy and not a reference, as the fermata's box is allocated next and may move the
    // records. It is read after the join but holds the rest's own edges, which joining leaves
    // alone.
    const CLayoutBox main = pool[box];
    if (GetFermata() < 0)
        list.push_back(NewBox(pool, this, main.GetX1(), std::int64_t{main.GetY2()} + 512, main.GetX2(),
                              std::int64_t{main.GetY2()} + 1536, 0, CStemChunk::kBoxAbove));
    else if (GetFermata() > 0)
        list.push_back(NewBox(pool, this, main.GetX1(), std::int64_t{main.GetY1()} - 1536, main.GetX2(),
                              std::int64_t{main.GetY1()} - 512, 0, CStemChunk::kBoxBelow));
}

void CRestChunk::Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const {
    if ((box.GetFlags() & kAboveOrBelow) != 0)
        return;
    int styled = ChunkFlags(*this, flags);
    const CMeasure* measure = GetMeasure();
    if (box.GetValue() == 1) {
        // A tablature rest is a note value above or below the staff, hidden unless note values are printed.
        const bool printed = painter.PrintNoteValues();
        const bool current = !painter.Printing() && (flags & kColorActiveStaff) != 0;
        // On screen, a rest whose note values are not printed shows only on the active staff, in
        // the hidden look; on paper it is left out.
        if (!printed && !current)
            return;
        if (!printed)
            styled |= kColorHidden;
        painter.PushColor(styled, GetVoice());
        painter.DrawRest(box.GetX1(), GetDurationCode(), GetDots(), GetVoice() == 0);
        painter.PopColor(1);
        // The dots went along with DrawRest, so the glyph, dot and fermata steps below are for
        // ordinary rests only.
        return;
    }
    painter.PushColor(styled, GetVoice());
    painter.DrawRestGlyph(box.GetX1(), GetDurationCode(), GetBasePitch());
    if (GetDots() > 0) {
        const std::int64_t space = SpaceOf(measure);
        const int code = GetDurationCode();
        // The gap before the dots depends on the code: with a space of 80 it is 60 up to kHalf, 40
        // up to code 6, 0 for code 7 and 20 beyond.
        const std::int64_t gap = code <= kHalf ? space * 3 / 4 : code <= 6 ? space / 2 : code == 7 ? 0 : space / 4;
        const int row = GetDotRow();
        painter.DrawDots(Clamp32(box.GetX2() + gap), GetDots(), std::span<const int>(&row, 1));
    }
    if (GetFermata() != 0) {
        // A rest has a fermata but no articulations, so the painter gets an empty span; the one
        // element exists because an array cannot have length 0.
        const std::int8_t none[1] = {};
        // The fermata is centred on the rest, two positions above its top or four below its
        // bottom: a top at 10240 gives 42 and a bottom at 9216 gives 32.
        painter.DrawArticulations(Clamp32((std::int64_t{box.GetX1()} + box.GetX2()) / 2), GetTopY(false) / kStep + 2,
                                  GetBottomY(false) / kStep - 4, std::span<const std::int8_t>(none, 0), GetFermata());
    }
    painter.PopColor(1);
}

void CRestChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    // A tablature rest gets no handle: its place follows from its voice and the staff lines, not
    // from the base pitch that the handle changes.
    if (box.GetValue() == 1 || (box.GetFlags() & kAboveOrBelow) != 0)
        return;
    CDragHandle::Create(pool, this, Clamp32((std::int64_t{box.GetX1()} + box.GetX2()) / 2),
                        Clamp32(std::int64_t{GetBasePitch()} * kStep), kRestHandleKind, box.GetLayoutItem(), handles);
}

void CRestChunk::DragHandle(CDragHandle& handle, std::int32_t, std::int32_t y, COperationRecorder* recorder) {
    if (handle.GetKind() == kRestHandleKind)
        SetBasePitchWithUndo(recorder, y / kStep);
}

}  // namespace corv
