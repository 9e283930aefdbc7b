// The layout boxes, handles and drawing of the point symbols that stand beside the chords: guitar chords, free
// texts, arpeggios and the lyrics under the vertical events.

#include <algorithm>
#include <cmath>
#include <string>

#include "base/ScoreKinds.h"
#include "layout/CDragHandle.h"
#include "layout/CGuitarChordChunkDrawer.h"
#include "layout/CStaffLayout.h"
#include "layout/CTextDataDrawer.h"
#include "layout/ILayoutItem.h"
#include "layout/ILayoutOwner.h"
#include "model/CMeasure.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CSimpleMeasureChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/PitchWord.h"
#include "symbols/SymbolBoxes.h"

namespace corv {

using symbolboxes::ChunkFlags;
using symbolboxes::Clamp32;
using symbolboxes::NewBox;

namespace {

// The y of a box is fixed-point: a staff flag and a step, shifted up by 8 bits. The middle line of
// the own staff, 0x88004, therefore stands at y 0x8800400, and adding kStep moves up one line or
// space.
constexpr std::int32_t kStep = 256;
// The staff-position word keeps the step above its 8 fraction bits.
constexpr std::uint32_t kStepPartMask = ~CMeasureSimplePosChunk::kStaffFlagMask;

const IPropertiesOwner* PropertiesOf(const CMeasureChunk& chunk) {
    return chunk.GetDocumentProperties();
}

// A percentage setting; 100 where the document has none (a missing setting reads 0 or -1).
int Percent(const IPropertiesOwner* properties, TPropertyId id) {
    const int value = properties ? properties->GetPrefInt(id) : 0;
    return value > 0 ? value : 100;
}

// Returns a reference, so a painter without a style list needs the static empty vector; a local
// one would be gone before the caller reads it.
const std::vector<tagETextStyle>& StylesOf(const CScorePainter& painter) {
    static const std::vector<tagETextStyle> kNone;
    return painter.TextStyles() ? *painter.TextStyles() : kNone;
}

// The staff entry a box was listed in, which is the painter's key of that staff.
const CStaffLayout* EntryOf(const CLayoutBox& box) {
    // Null when the box has no layout item or when its item is not a staff layout.
    return dynamic_cast<const CStaffLayout*>(box.GetLayoutItem());
}

}  // namespace

// ---- Guitar chords ----

int CGuitarChordChunk::GetShownMode() const {
    // The chord's own choice is stored one higher than the document's numbering of the modes,
    // because one value is taken by "use the document's"; taking 1 off brings both to the same
    // scale.
    if (GetDisplayMode() != kUseDocumentMode)
        return GetDisplayMode() - 1;
    // A document without the setting reads -1: it shows name and diagram.
    const IPropertiesOwner* properties = PropertiesOf(*this);
    const int mode = properties ? properties->GetPrefInt(kPropChordDisplayMode) : kChordDiagramAndName;
    return mode >= kChordDiagramAndName && mode <= kChordNameOnly ? mode : kChordDiagramAndName;
}

// The box is estimated from the settings and the number of characters in the name; no text is
// measured here. Horizontally q is the reach to the left of the first string and p the reach to
// the right of it, while r is the height in staff steps.
void CGuitarChordChunk::BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space,
                                         std::vector<int>& list, int) {
    constexpr double kPointsPerCentimetre = 72 / 2.54;
    const IPropertiesOwner* properties = PropertiesOf(*this);
    const double scale = Percent(properties, kPropChordDiagramScale);
    // The font height is 10 at 100 percent, in whole numbers: a setting of 150 gives 15.
    const std::int64_t h = 10 * std::int64_t{Percent(properties, kPropChordFontSize)} / 100;
    const CGuitarChordData& chord = GetChord();
    // A chord that states no strings is laid out with 6, and one whose low four bits of size are 0
    // with 5 frets, so an empty diagram still gets a box of ordinary size.
    const std::int64_t n = chord.StringCount() != 0 ? chord.StringCount() : 6;
    const std::int64_t f = (chord.size & 0xF) != 0 ? (chord.size & 0xF) : 5;
    const int firstFret = chord.firstFret & 0xF;
    const bool longNames = properties && properties->GetPrefBool(kPropChordLongKindNames);
    const auto length = static_cast<std::int64_t>(GetChordName(longNames).size());
    // At 100 percent the unit is about 28.35. Strings stand 18 units apart, so six strings give a
    // diagram width w of 2551 and a left offset s of -1275, which centres the diagram on the
    // chord's x.
    const double unit = scale * kPointsPerCentimetre / 100;
    // Heights are divided by this to turn them into steps, half a space each. The lower bound of 1
    // avoids a division by zero when the space is 0 or 1.
    const double halfSpace = std::max(space / 2, 1);
    std::int64_t o = static_cast<std::int64_t>(18 * n * unit);
    const auto w = static_cast<std::int64_t>(18 * (n - 1) * unit);
    const auto s = static_cast<std::int64_t>(-18 * (n - 1) * unit / 2);
    const int mode = GetShownMode();
    std::int64_t q = 0;
    std::int64_t p = 0;
    std::int64_t r = 0;
    if (mode == kChordDiagramAndName || mode == kChordDiagramOnly) {
        // A diagram that does not start at the first fret gets extra room on the right, and more
        // again from fret 10 on, where the number has two digits. Name-only boxes skip both
        // additions.
        if (firstFret > 1)
            o += 40;
        if (firstFret > 9)
            o += 20;
        q = static_cast<std::int64_t>(unit * 18);
        const std::int64_t t = mode == kChordDiagramAndName ? length * static_cast<std::int64_t>(h * 1.9) : 0;
        // The left reach is at least one string gap. A name wider than the diagram overhangs it by
        // t / 2 - w / 2, and with s added the left edge then falls half a name width left of the
        // centre.
        q = std::max(q, t / 2 - w / 2);
        p = std::max(o, t / 2 + o / 2);
        if (mode == kChordDiagramAndName)
            r = static_cast<std::int64_t>(h * 3.7 / halfSpace);
        // Each fret takes 20 units of height. The added 1 makes up for the truncated division:
        // five frets at a space of 700 give 2834 / 350, which is 8, and so 9 steps.
        r += static_cast<std::int64_t>(unit * 20 * f / halfSpace) + 1;
    } else if (mode == kChordNameOnly) {
        const double c = h * 1.9 * kPointsPerCentimetre;
        // Here t is already half the width of the name. Taking w / 2 off in q cancels the s added
        // below, so the left edge lies t + 20 from the centre whatever the number of strings.
        const std::int64_t t = static_cast<std::int64_t>(length * c) / 2;
        q = t - w / 2 + 20;
        p = t + o / 2;
        r = static_cast<std::int64_t>(h * 2.7 / halfSpace);
    }
    const std::int64_t at = std::int64_t{x} + GetX();
    // Widened to 64 bits before the steps are multiplied and added, so the sums cannot wrap in 32
    // bits.
    const std::int64_t pos = GetPitch();
    list.push_back(NewBox(pool, this, at + s - q, pos - GetStepsBelow() * std::int64_t{kStep}, at + s + p,
                          pos + (GetStepsAbove() + r) * kStep, at, 0));
}

void CGuitarChordChunk::Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const {
    const IPropertiesOwner* properties = PropertiesOf(*this);
    const int mode = GetShownMode();
    TChordFont font;
    MakeChordFont(font, properties ? properties->GetPrefString(kPropChordFontFace) : std::string(),
                  properties && properties->GetPrefBool(kPropChordFontBold),
                  properties && properties->GetPrefBool(kPropChordFontItalic), Percent(properties, kPropChordFontSize),
                  mode);
    TGuitarChordGrid grid;
    const CGuitarChordData& chord = GetChord();
    grid.shape = chord.size;
    grid.baseFret = chord.firstFret;
    // The number copied is the size of the grid's array, so the chord's array must hold at least
    // as many strings as the grid.
    std::copy_n(chord.strings.begin(), grid.strings.size(), grid.strings.begin());
    const bool longNames = properties && properties->GetPrefBool(kPropChordLongKindNames);
    const auto color = static_cast<ColorRef>(properties ? properties->GetPrefDword(kPropChordColor) : 0);
    CGuitarChordChunkDrawer drawer(grid, GetChordName(longNames), font, color);
    // The diagram's lengths are hundredths of centimetres at the scale, as the box measures them.
    drawer.SetUnitFlag(1);
    const int styled = ChunkFlags(*this, flags);
    // The painter's colours work as a stack: each push in these Draw methods is matched by a
    // PopColor(1), and a return added between the two would leave the colour on for the symbols
    // drawn next.
    painter.PushColor(styled, -1);
    // The drawing starts from the box's value, the chord's x, and not from its left edge, which
    // shifts with the length of the name. Scale and mode are read the same way as in
    // BuildLayoutBoxes, so the diagram and its box stay in step.
    painter.DrawGuitarChord(box.GetValue(), static_cast<int>(GetPitch()), Percent(properties, kPropChordDiagramScale),
                            drawer, styled, mode);
    painter.PopColor(1);
}

void CGuitarChordChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    CDragHandle::Create(pool, this, box.GetValue(), static_cast<std::int32_t>(GetPitch()), kHandleKind,
                        box.GetLayoutItem(), handles);
}

void CGuitarChordChunk::DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) {
    if (handle.GetKind() != kHandleKind)
        return;
    const std::int32_t position = PositionForDrag(x);
    // The setters run only on a real change, so a drag that ends where it began records no
    // operation. Position and pitch are separate operations: a diagonal drag can record both.
    if (position != GetPosition())
        SetPositionWithUndo(recorder, position);
    // The staff flag comes from the old pitch, and the step with its fraction from the pointer. A
    // drag moves the chord up or down but leaves it counted on the same staff.
    const std::uint32_t pitch = (GetPitch() & kStaffFlagMask) | (static_cast<std::uint32_t>(y) & kStepPartMask);
    if (pitch != GetPitch())
        SetPitchWithUndo(recorder, pitch);
}

// ---- Dynamics, tempo words, breath, rehearsal and pedal marks, expressions; metronome marks ----

void CSimpleMeasureChunk::BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space,
                                           std::vector<int>& list, int) {
    const std::int64_t at = std::int64_t{x} + GetX();
    const std::int64_t position = GetPitch();
    // The box starts half a space left of the symbol's x and is measured in spaces across and
    // steps upward and downward. With x 1000, a space of 700 and a width of 3 it runs from 650 to
    // 3100.
    list.push_back(NewBox(pool, this, at - space / 2, position - std::int64_t{GetStepsBelow()} * kStep,
                          at + std::int64_t{GetWidth()} * space, position + std::int64_t{GetStepsAbove()} * kStep, at,
                          0));
}

void CTempoMarkChunk::BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list,
                                       int) {
    // A mark that is not displayed lists no box at all.
    if (!GetData().display)
        return;
    const std::int64_t at = std::int64_t{x} + GetX();
    const std::int64_t position = GetPitch();
    // The size is fixed at 8 spaces by 6 steps, whatever the mark contains, and the box stands on
    // the mark's position instead of surrounding it.
    list.push_back(
        NewBox(pool, this, at - space / 2, position, at + 8 * std::int64_t{space}, position + 6 * kStep, at, 0));
}

// ---- Texts ----

void CTextChunk::Measure(CDeviceContext& device, const std::vector<tagETextStyle>& styles) {
    // Has to run before BuildLayoutBoxes, which only reads the stored size, and again after a
    // change of the text or its styles. The sign of the drawer's height is dropped because the box
    // needs a plain length.
    CTextDataDrawer drawer(device, GetTextData(), styles, 100, false);
    const int width = drawer.GetWidth();
    SetMeasuredSize(width, std::abs(drawer.GetHeight()));
}

void CTextChunk::BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list,
                                  int) {
    const std::int64_t left = std::int64_t{x} + GetX();
    const std::int64_t top = GetPitch();
    const std::int64_t height = std::max(GetMeasuredHeight(), 0);
    // The text hangs down from its pitch. A space is two steps, or 512 units of y, so a height of
    // 1400 at a space of 700 becomes 1024 units, four steps. A negative size counts as 0, and a
    // space of 0 is divided as 1.
    list.push_back(NewBox(pool, this, left, top - height * 512 / std::max(space, 1),
                          left + std::max(GetMeasuredWidth(), 0), top, left, 0));
}

void CTextChunk::Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const {
    if (IsBeingEdited())
        return;
    const std::vector<tagETextStyle>& styles = StylesOf(painter);
    const auto style = static_cast<std::size_t>(GetTextData().StyleIndex());
    // An index outside the list takes the first style's colour, and an empty list gives 0. A
    // negative index becomes a huge unsigned number in the cast above and so falls into the same
    // case.
    const ColorRef color = style < styles.size() ? styles[style].colour : styles.empty() ? 0 : styles.front().colour;
    painter.PushColor(ChunkFlags(*this, flags) | kColorExplicit, -1, color);
    painter.DrawTextChunk(box.GetX1(), static_cast<int>(GetPitch()), GetTextData());
    painter.PopColor(1);
}

// ---- Arpeggios ----

std::int32_t CArpeggioChunk::GetChainAccidentalSpace(bool up, bool down) const {
    // The result is the widest accidental space in the chain plus 2, so linked arpeggios on
    // several staves all move left by the same amount. Each recursive call goes on in one
    // direction only; asking both ways from a neighbour would come back here without end.
    std::int32_t space = (m_event ? m_event->GetAccidentalSpace() : 0) + 2;
    if (up && m_upper)
        space = std::max(space, m_upper->GetChainAccidentalSpace(true, false));
    if (down && m_lower)
        space = std::max(space, m_lower->GetChainAccidentalSpace(false, true));
    return space;
}

namespace {

// The highest and lowest step the arpeggio's line covers on its own staff: its limits where they apply and are
// set, else its event's covered heads; the staff's lines without heads.
std::pair<std::int32_t, std::int32_t> CoveredSteps(const CArpeggioChunk& arpeggio) {
    // The two extremes start out crossed, and a value still unchanged after the loop means that no
    // covered head was found.
    std::int32_t highest = INT32_MIN;
    std::int32_t lowest = INT32_MAX;
    const CVerticalEventChunk* event = arpeggio.GetVerticalEvent();
    for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
        // A slot that holds no chord, such as a rest, yields an empty temporary list, which lives
        // as long as the loop.
        for (const CNoteChunk* note : chord ? chord->GetNotes() : std::vector<CNoteChunk*>{}) {
            const std::int32_t step = pitchword::StepOf(note->GetPitch());
            if (!arpeggio.CoversStep(step))
                continue;
            highest = std::max(highest, step);
            lowest = std::min(lowest, step);
        }
    }
    // A limit applies only at an open end of the chain: the highest where no arpeggio is linked
    // above, the lowest where none is linked below. At a linked end the line runs on into the
    // neighbour, so the heads decide there.
    if (!arpeggio.GetUpper() && arpeggio.GetHighest() != CArpeggioChunk::kNoUpperLimit)
        highest = arpeggio.GetHighest();
    if (!arpeggio.GetLower() && arpeggio.GetLowest() != CArpeggioChunk::kNoLowerLimit)
        lowest = arpeggio.GetLowest();
    if (highest == INT32_MIN)
        highest = pitchword::kBottomLine + 8;
    if (lowest == INT32_MAX)
        lowest = pitchword::kBottomLine;
    // A limit can lie beyond the heads on the other side. With the highest at 0x8002 and the
    // lowest head at 0x8004, both become 0x8002, so the range is never upside down.
    return {highest, std::min(lowest, highest)};
}

// A step of the own staff as a box's y.
std::int64_t StepY(std::int64_t step) {
    // The clamp keeps a step out of the staff flag's bits: one below step 0 stays 0 instead of
    // borrowing from the flag, which would put the point on another staff.
    return (pitchword::kOwnStaff + std::clamp<std::int64_t>(step, 0, pitchword::kStepBits)) * kStep;
}

}  // namespace

void CArpeggioChunk::LayoutBox(CLayoutBoxPool& pool, std::int32_t x, std::int32_t unit, std::vector<int>& list) {
    const std::int64_t room = GetChainAccidentalSpace(true, true);
    const std::int64_t width = std::int64_t{unit} * 9 / 8;
    // The box is nine eighths of a unit wide and stands left of the chord by a quarter of that
    // width for each count of room. With a unit of 800 and room 2 the width is 900 and the offset
    // 450, so the box runs from x - 1350 to x - 450.
    const std::int64_t offset = width * room / 4;
    const auto [highest, lowest] = CoveredSteps(*this);
    list.push_back(NewBox(pool, this, x - width - offset, StepY(std::int64_t{lowest} - 1), x - offset,
                          StepY(std::int64_t{highest} + 1), 0, 0));
}

void CArpeggioChunk::Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const {
    if (m_lower)
        return;  // the bottom of the chain draws the whole line
    const CArpeggioChunk* top = this;
    while (top->m_upper)
        top = top->m_upper;
    // If the top arpeggio has no box, the line ends at the top of this one's own box.
    const CLayoutBox* topBox = top->GetLayoutBox(0);
    if (!topBox)
        topBox = &box;
    bool selected = false;
    // One line stands for the whole chain, so selecting any link from this one upward shows all of
    // it as selected.
    for (const CArpeggioChunk* link = this; link; link = link->m_upper)
        selected = selected || link->IsSelected();
    const int x = Clamp32((std::int64_t{box.GetX1()} + box.GetX2()) / 2);
    painter.PushColor(ChunkFlags(*this, flags) | (selected ? kColorSelected : 0), -1);
    painter.DrawArpeggio(x, EntryOf(*topBox), topBox->GetY2(), EntryOf(box), box.GetY1(), GetStyle() == kArrowStyle);
    painter.PopColor(1);
}

void CArpeggioChunk::CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) {
    const std::int32_t x = Clamp32((std::int64_t{box.GetX1()} + box.GetX2()) / 2);
    const auto [highest, lowest] = CoveredSteps(*this);
    // Only the open ends of a chain can be dragged. The handle sits on the covered step itself,
    // one step inside the edge of the box.
    if (!m_upper)
        CDragHandle::Create(pool, this, x, Clamp32(StepY(highest)), kTopHandleKind, box.GetLayoutItem(), handles);
    if (!m_lower)
        CDragHandle::Create(pool, this, x, Clamp32(StepY(lowest)), kBottomHandleKind, box.GetLayoutItem(), handles);
}

void CArpeggioChunk::DragHandle(CDragHandle& handle, std::int32_t, std::int32_t y, COperationRecorder* recorder) {
    // The division drops the fraction and StepOf the staff flag: y 0x8800480 gives step 0x8004.
    const std::int32_t step = pitchword::StepOf(y / kStep);
    if (handle.GetKind() == kTopHandleKind)
        SetPitchRangeWithUndo(recorder, step, std::min(m_lowest, step));
    else if (handle.GetKind() == kBottomHandleKind)
        SetPitchRangeWithUndo(recorder, std::max(m_highest, step), step);
}

// ---- Lyrics ----

namespace {

// These two texts are marks that carry on an earlier syllable, not syllables of their own.
bool IsLineText(const std::string& text) {
    return text == "_" || text == "-";
}

}  // namespace

void CVerticalEventChunk::MeasureLyrics(CDeviceContext& device, const std::vector<tagETextStyle>& styles) {
    constexpr int kLyricStyle = 1;
    if (m_lyrics.empty())
        return;
    for (CLyricItem& item : m_lyrics.Edit()) {
        if (IsLineText(item.GetText())) {
            // With width 0 a mark's edges fall on its event's x, so the lines drawn from event to
            // event in DrawLyrics meet without a gap.
            item.SetWidth(0);
            continue;
        }
        const CTextData text({item.GetText()}, kLyricStyle);
        CTextDataDrawer drawer(device, text, styles, 100, true);
        // BuildLyricBox and DrawLyrics read this stored width, so the lyrics must be measured
        // before they are laid out or drawn.
        item.SetWidth(drawer.GetWidth());
    }
}

void CVerticalEventChunk::BuildLyricBox(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space,
                                        std::vector<int>& list) {
    // A lyric line is taken as two spaces high; the lines hang one under the other from the baseline's
    // position, where the first line's text starts.
    constexpr std::int64_t kLyricLineHeight = 4 * 256;
    if (IsHidden() || m_lyrics.empty())
        return;
    // Half the width of the widest line, but at least half a space, so an event that holds only
    // marks still has a box. Widths of 500 and 900 at a space of 700 give 450.
    std::int64_t half = std::max(space / 2, 1);
    for (const CLyricItem& item : m_lyrics)
        half = std::max<std::int64_t>(half, item.GetWidth() / 2);
    const std::int64_t at = std::int64_t{x} + GetX();
    const CMeasure* measure = GetMeasure() ? dynamic_cast<const CMeasure*>(&GetMeasure()->GetMeasureObject()) : nullptr;
    const std::int64_t baseline =
        measure ? measure->GetParam(CMeasure::kParamLowPosition) : CMeasure::kDefaultLowPosition;
    const auto lines = static_cast<std::int64_t>(m_lyrics.size());
    // The box hangs from the baseline by four steps for each line, so three lines reach 3072 units
    // down. Empty lines count too, since a line's place depends on its index.
    list.push_back(NewBox(pool, this, at - half, baseline - lines * kLyricLineHeight, at + half, baseline, at,
                          kLayoutBoxLyricList));
}

void CVerticalEventChunk::AddLyricBaselineHandle(CDragHandlePool& pool, std::vector<int>& handles, CStaffLayout& row) {
    // The handle stands for the whole row, though an event owns it. The row is passed as its
    // layout item, and DragHandle reads it back from there to find the bar to change.
    if (row.HasLyrics())
        CDragHandle::Create(pool, this, 0, row.GetLyricBaseline(), kLyricBaselineHandle, &row, handles);
}

void CVerticalEventChunk::DragHandle(CDragHandle& handle, std::int32_t, std::int32_t y, COperationRecorder* recorder) {
    if (handle.GetKind() != kLyricBaselineHandle)
        return;
    // The row reads its baseline from its first bar.
    const auto* row = dynamic_cast<const CStaffLayout*>(handle.GetLayoutItem());
    CMeasure* first = nullptr;
    if (row && !row->GetMeasures().empty())
        first = row->GetMeasures().front();
    else if (GetMeasure())
        first = dynamic_cast<CMeasure*>(&GetMeasure()->GetMeasureObject());
    // Without a row, or with an empty one, the event's own bar takes the new baseline; with no bar
    // at all the drag changes nothing.
    if (first)
        first->SetParamWithUndo(recorder, CMeasure::kParamLowPosition, y);
}

void CVerticalEventChunk::DrawLyrics(CScorePainter& painter, const CLayoutBox& own, const CLayoutBox* previous,
                                     const CLayoutBox* next) const {
    const ILayoutItem* row = own.GetLayoutItem();
    if (!row)
        return;
    // The neighbours are the events of the row's lyric boxes before and after this one.
    const auto eventOf = [](const CLayoutBox* box) -> const CVerticalEventChunk* {
        // The kind is checked before the static_cast, which would not notice a box that belongs to
        // another sort of object.
        if (!box || !box->GetOwner() || box->GetOwner()->GetLayoutObject().GetKind() != kVerticalEventKind)
            return nullptr;
        return static_cast<const CVerticalEventChunk*>(&box->GetOwner()->GetLayoutObject());
    };
    const CVerticalEventChunk* before = eventOf(previous);
    const CVerticalEventChunk* after = eventOf(next);
    const std::int32_t x = own.GetValue();
    const std::int32_t baseline = row->GetLyricBaseline();
    for (int line = 0; line < GetLyricCount(); ++line) {
        const CLyricItem& item = m_lyrics[static_cast<std::size_t>(line)];
        if (line == m_editedLyricLine || item.IsEmpty())
            continue;
        const std::int64_t w = item.GetWidth();
        // The gap on the right ends where the next event's text on the same line begins. After the
        // last event it ends halfway between this x and the row's width; before the first event
        // the left gap starts at half of x.
        const std::int64_t right = after ? std::int64_t{next->GetValue()} - after->GetLyricWidth(line) / 2
                                         : (std::int64_t{x} + row->GetRowWidth()) / 2;
        const std::int64_t left =
            before ? std::int64_t{previous->GetValue()} + before->GetLyricWidth(line) / 2 : std::int64_t{x} / 2;
        const std::string& text = item.GetText();
        if (text == "_") {
            // The line covers the way from the end of the previous text to this event. A run of
            // "_" events thus forms one line piece by piece, and the syllable before them draws
            // none.
            painter.DrawLyricLine(Clamp32(left), x, baseline, line, 0, "_", false);
            continue;
        }
        painter.DrawLyricSyllable(x, baseline, line, 0, text);
        // A next event whose text is "-" draws its own hyphen, so adding one in the gap would show
        // two.
        const bool hyphenNext = after && after->GetLyric(line).GetText() == "-";
        if (item.GetSeparator() == CLyricItem::kHyphen && text != "-" && !hyphenNext)
            painter.DrawLyricSyllable(Clamp32((x + w / 2 + right) / 2), baseline, line, 0, "-");
        // Only the last event of a row draws its own extender. Where another event follows, the
        // line comes from that event's "_".
        if (!after && item.GetSeparator() == CLyricItem::kExtender)
            painter.DrawLyricLine(Clamp32(x + w / 2), Clamp32(right), baseline, line, 0, "_", false);
    }
}

}  // namespace corv
