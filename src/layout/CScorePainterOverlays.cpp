// What the painter draws around the notation: the page sheet with its shadow and scanned image, the margin frame,
// page numbers, title, composer and staff labels, the signs of staff groups, the highlight bands of selected
// staves, the editor's handles, guides and arrows, and the note-entry caret's head.

#include "layout/CDragHandle.h"
#include "layout/CScorePainter.h"
#include "layout/CTextDataDrawer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace corv {
namespace {

constexpr ColorRef kShadowColor = 0x888888;
// Pixels of this colour are left out when the page image is drawn, so whatever was painted there
// before shows through.
constexpr ColorRef kPageImageTransparent = 0xFFFFFF;
constexpr ColorRef kHandleOutline = 0x555555;
constexpr ColorRef kInsertGuideColor = 0xAA00;
constexpr ColorRef kGuideColor = 0x80FF;
// An odd width puts the guide evenly around its coordinate: 3 / 2 is 1, so a guide at 50 fills the
// pixels 49, 50 and 51.
constexpr int kGuideWidth = 3;
// Staff bands reach this close to the page's sides (pixels).
constexpr int kBandInset = 10;

// Returns a reference, so the empty list is static and outlives the call. Without styles, text is
// still laid out and StyleColor falls back to 0.
const std::vector<tagETextStyle>& StylesOrNone(const std::vector<tagETextStyle>* styles) {
    static const std::vector<tagETextStyle> kNone;
    return styles != nullptr ? *styles : kNone;
}

// Only the upper bound is checked, so the index must not be negative.
ColorRef StyleColor(const std::vector<tagETextStyle>& styles, int index) {
    return index < static_cast<int>(styles.size()) ? styles[static_cast<std::size_t>(index)].colour : 0;
}

// Rectangles that do not touch give a result with negative width or height, so the caller has to
// test for that before using it.
CRect Intersect(const CRect& a, const CRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

}  // namespace

// Looks a staff up without making it current. The indices found in the map are checked against the
// pages as well, so a caller that gets a value may dereference StaffAt for it without another
// test.
std::optional<std::pair<std::uint32_t, std::uint32_t>> CScorePainter::FindStaff(const void* key) const {
    const auto it = m_staffMap.find(key);
    if (it == m_staffMap.end() || StaffAt(it->second.first, it->second.second) == nullptr)
        return std::nullopt;
    return it->second;
}

// Makes the staff current on success, which changes the page and staff that later coordinate
// conversions use. On failure the previous selection stays as it was. Callers that must not
// disturb the selection use FindStaff instead.
const TPainterStaff* CScorePainter::SelectStaff(const void* key) {
    const auto found = FindStaff(key);
    if (!found)
        return nullptr;
    SetCurrentObject(key);
    return StaffAt(found->first, found->second);
}

void CScorePainter::DrawPageBackground(const void* page, bool imagePage) {
    const auto it = m_pageMap.find(page);
    if (m_device == nullptr || it == m_pageMap.end())
        return;
    const CRect rect = GetPageRect(it->second);
    PushPen(0, 0, 0);
    PushBrush(imagePage ? m_colors[kImageBackground] : ColorFor(-1, kColorBackground));
    m_device->Rectangle(rect);
    PopBrushes(1);
    PopPens(1);
    // The shadow is two strips of thickness h, shifted right and down by h. For a page from (0, 0)
    // to (100, 200) and h = 4 the lower strip covers x 4 to 104 and y 200 to 204, and the right
    // one x 100 to 104 and y 4 to 204. They overlap in the corner, and the added 1 keeps the
    // shadow visible at small zooms.
    const int h = 1 + static_cast<int>(kPageGapUnit * m_zoom / 100);
    m_device->FillRect({rect.left + h, rect.bottom, rect.right + h, rect.bottom + h}, kShadowColor);
    m_device->FillRect({rect.right, rect.top + h, rect.right + h, rect.bottom + h}, kShadowColor);
}

// The four distances are measured inward from the page's edges in unscaled units. Each is added
// before scaling, so every corner is rounded once.
void CScorePainter::DrawMarginFrame(const void* page, int top, int bottom, int left, int right) {
    const auto it = m_pageMap.find(page);
    if (m_device == nullptr || it == m_pageMap.end())
        return;
    const CRect& r = m_pages[it->second].rect;
    const int x0 = Scale(r.left + left);
    const int x1 = Scale(r.right - right);
    const int y0 = Scale(r.top + top);
    const int y1 = Scale(r.bottom - bottom);
    PushPen(m_colors[kMargins], 0, 0);
    // The first corner is repeated at the end because a polyline does not close itself.
    const CPoint frame[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    m_device->Polyline(frame);
    PopPens(1);
}

// The distance counts down from the page's top or up from its bottom. A negative alignment puts
// the number at the left limit, a positive one at the right, and zero halfway between the two
// limits, which is the page's middle only if both side distances are equal.
void CScorePainter::DrawPageNumber(const void* page, bool atTop, int distance, int leftDistance, int rightDistance,
                                   int alignment, int number) {
    const auto it = m_pageMap.find(page);
    if (m_device == nullptr || it == m_pageMap.end())
        return;
    const CRect& r = m_pages[it->second].rect;
    const int size = static_cast<int>(m_zoom * 1000 / 100);
    m_fontCache.SetDevice(m_device, size, size, m_zoom);
    PushTextColor(m_defaultColor);
    const int y = Scale(atTop ? r.top + distance : r.bottom - distance);
    const int left = Scale(r.left + leftDistance);
    const int right = Scale(r.right - rightDistance);
    const std::string text = std::to_string(number);
    if (alignment < 0)
        m_fontCache.DrawTextLeft(left, y, kFontClassPageNumbers, text);
    else if (alignment > 0)
        m_fontCache.DrawTextRight(right, y, kFontClassPageNumbers, text);
    else
        m_fontCache.DrawTextCentered((left + right) / 2, y, kFontClassPageNumbers, text);
    PopTextColors(1);
}

void CScorePainter::DrawPageImage(const void* page, const CBitmapView& bitmap, const CRect& visible) {
    const auto it = m_pageMap.find(page);
    if (m_device == nullptr || it == m_pageMap.end())
        return;
    // A bitmap whose rows do not fit its pixel buffer is not read.
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.stride < bitmap.width ||
        bitmap.pixels.size() < static_cast<std::size_t>(bitmap.stride) * static_cast<std::size_t>(bitmap.height))
        return;
    // Image pixels map one to one onto device pixels, with the image's corner on the page's
    // corner. The source offset is therefore how far the visible part starts inside the page.
    const CRect rect = GetPageRect(it->second);
    CRect part = Intersect(rect, visible);
    const int sourceX = part.left - rect.left;
    const int sourceY = part.top - rect.top;
    // The image may be smaller than the page: only what it holds is drawn.
    part.right = std::min(part.right, part.left + bitmap.width - sourceX);
    // Takes the image's lower end, which is the page's top plus the image height, as a further
    // limit. In x likewise: with the page starting at -50, the view at 0 and an image 400 wide,
    // sourceX is 50 and drawing stops at 350. The size test below also catches a page that lies
    // wholly outside the view.
    part.bottom = std::min(part.bottom, part.top + bitmap.height - sourceY);
    if (part.Width() < 1 || part.Height() < 1)
        return;
    m_device->TransparentBitmap(part.left, part.top, part.Width(), part.Height(), bitmap, kPageImageTransparent,
                                sourceX, sourceY);
}

// Draws one line of text on the current page, so a page must have been selected before. The y
// distance counts from the top margin to the text's lower edge, and the text extends upward from
// there. The drawer has to measure the line first, as both the left edge and the top depend on its
// size.
void CScorePainter::DrawPageText(int yDistance, std::string_view text, int style, bool centred) {
    if (m_device == nullptr || m_currentPage >= m_pages.size())
        return;
    const TPainterPage& page = m_pages[m_currentPage];
    const std::vector<tagETextStyle>& styles = StylesOrNone(m_textStyles);
    const CTextData line({std::string(text)}, style);
    CTextDataDrawer drawer(*m_device, line, styles, m_zoom, false);
    const int width = drawer.GetWidth();
    const int bottom = Scale(page.rect.top + page.topMargin + yDistance);
    // Centred on the page's middle, or ending at the right margin.
    const int left = centred ? (Scale(page.rect.left) + Scale(page.rect.right)) / 2 - width / 2
                             : Scale(page.rect.right - page.rightMargin) - width;
    PushTextColor(StyleColor(styles, style));
    drawer.Draw(left, bottom - drawer.GetHeight());
    PopTextColors(1);
}

void CScorePainter::DrawTitle(int yDistance, std::string_view text) {
    DrawPageText(yDistance, text, kTextStyleTitle, true);
}

void CScorePainter::DrawComposer(int yDistance, std::string_view text) {
    DrawPageText(yDistance, text, kTextStyleComposer, false);
}

// The label is centred between the staff's top and bottom lines, with x counted from the page's
// left edge. Selecting the staff also sets the current page, which the page lookup further down
// relies on. Small labels are laid out at three quarters of the zoom.
void CScorePainter::DrawStaffLabel(const void* staffKey, std::string_view text, int x, bool small) {
    const TPainterStaff* staff = SelectStaff(staffKey);
    if (m_device == nullptr || staff == nullptr)
        return;
    const std::vector<tagETextStyle>& styles = StylesOrNone(m_textStyles);
    const CTextData label({std::string(text)}, kTextStylePartNames);
    CTextDataDrawer drawer(*m_device, label, styles, small ? m_zoom * 0.75 : m_zoom, false);
    const int middle = (staff->topY + BottomLineY(*staff)) / 2;
    PushTextColor(StyleColor(styles, kTextStylePartNames));
    drawer.Draw(Scale(m_pages[m_currentPage].rect.left + x), middle - drawer.GetHeight() / 2);
    PopTextColors(1);
}

void CScorePainter::DrawGrandStaffBrace(const void* firstStaff, const void* lastStaff, bool shifted) {
    // The last staff is selected before the first so that the first one is current when the method
    // ends. The checks follow both calls, so the selection may change even if nothing is drawn.
    const TPainterStaff* last = SelectStaff(lastStaff);
    const TPainterStaff* first = SelectStaff(firstStaff);
    if (m_device == nullptr || first == nullptr || last == nullptr)
        return;
    int x = Scale(first->xOrigin);
    // Clears the group bar, which DrawGroupBarShape puts from 3 to 2 of the same units left of x.
    // At zoom 1 the unit is 2 pixels, so the brace moves 8 to the left, one unit beyond the bar.
    if (shifted)
        x -= 4 * std::max(1, static_cast<int>(m_zoom * 274 / 100));
    DrawBraceGlyph(x, first->topY, BottomLineY(*last));
}

// Draws the brace as a single character stretched to the height of the staves, its right side at
// x. Font, background mode and alignment belong to the device and are put back in reverse order.
void CScorePainter::DrawBraceGlyph(int x, int top, int bottom) {
    // A brace of no height, or one turned upside down by a damaged layout, is not drawn.
    if (m_device == nullptr || bottom <= top)
        return;
    // The font is made taller than the span by 10 to 9, so 90 pixels ask for a font of 100. The
    // minus sign in the font request selects by character height rather than by line height.
    const int height = static_cast<int>(std::lround((bottom - top) * 10.0 / 9.0));
    const CFontSpec previousFont = m_device->SelectFont({"Times New Roman", -height, 0, false, false});
    const bool previousTransparent = m_device->SetBackgroundTransparent(true);
    const TextAlign previousAlign = m_device->SetTextAlign({HAlign::Right, VAlign::Baseline});
    CGlyphMetrics metrics;
    // Has to follow SelectFont, since it measures the font in use. The glyph's top lies this far
    // above the baseline, so adding it to top brings the brace's tip to top. If the metrics fail,
    // the baseline itself is put there.
    const int ascent = m_device->GetGlyphMetrics(U'{', metrics) ? metrics.origin.y : 0;
    m_device->TextOut(x, top + ascent, "{");
    m_device->SetTextAlign(previousAlign);
    m_device->SetBackgroundTransparent(previousTransparent);
    m_device->SelectFont(previousFont);
}

// Selects the last staff before the first, as DrawGrandStaffBrace does, and leaves the first one
// current.
void CScorePainter::DrawGroupBar(const void* firstStaff, const void* lastStaff) {
    const TPainterStaff* last = SelectStaff(lastStaff);
    const TPainterStaff* first = SelectStaff(firstStaff);
    if (m_device == nullptr || first == nullptr || last == nullptr)
        return;
    DrawGroupBarShape(Scale(first->xOrigin), first->topY, BottomLineY(*last));
}

// The bar is one unit wide and never thinner than a pixel, and stands two units left of x. The
// rectangle accepts top and bottom in either order, but the end glyphs take them as passed, so the
// upper end must come first for the glyphs to fit.
void CScorePainter::DrawGroupBarShape(int x, int top, int bottom) {
    if (m_device == nullptr)
        return;
    const int b = std::max(1, static_cast<int>(m_zoom * 274 / 100));
    PushSolidColor(ColorFor(-1, kColorActiveStaff));
    m_device->Rectangle({x - 3 * b, std::min(top, bottom), x - 2 * b, std::max(top, bottom)});
    UseFontSize(static_cast<int>(m_zoom * 914 / 100));
    m_fontCache.DrawGroupBarEndGlyph(true, x - 3 * b, top);
    m_fontCache.DrawGroupBarEndGlyph(false, x - 3 * b, bottom);
    PopColor(1);
}

// Fills one rectangle from the free space above the first staff to the free space below the last.
// Both staves are only looked up, so the current staff stays the same. The left side comes from
// the first staff's page and the right side from the last one's.
void CScorePainter::DrawStaffBandHighlight(const void* firstStaff, const void* lastStaff) {
    const auto firstAt = FindStaff(firstStaff);
    const auto lastAt = FindStaff(lastStaff);
    if (m_device == nullptr || !firstAt || !lastAt)
        return;
    const TPainterStaff& first = *StaffAt(firstAt->first, firstAt->second);
    const TPainterStaff& last = *StaffAt(lastAt->first, lastAt->second);
    const CRect page = GetPageRect(firstAt->first);
    const CRect lastPage = GetPageRect(lastAt->first);
    const int top = first.topY - first.gapAbove;
    const int bottom = BottomLineY(last) + last.gapBelow;
    m_device->FillRect(
        {page.left + kBandInset, std::min(top, bottom), lastPage.right - kBandInset, std::max(top, bottom)},
        FaintDefaultColor());
}

void CScorePainter::DrawStaffBandLimits(const void* firstStaff, const void* lastStaff) {
    const auto firstAt = FindStaff(firstStaff);
    const auto lastAt = FindStaff(lastStaff);
    if (m_device == nullptr || !firstAt || !lastAt)
        return;
    const std::uint32_t pageIndex = firstAt->first;
    const CRect page = GetPageRect(pageIndex);
    const std::vector<TPainterStaff>& staves = m_pages[pageIndex].staves;
    // If the last staff is on another page, the limits run to the end of the first staff's page
    // and no further. Subtracting 1 cannot wrap around, as this page holds at least the first
    // staff.
    const std::size_t to = lastAt->first == pageIndex ? lastAt->second : staves.size() - 1;
    const ColorRef color = ColorFor(0, kColorHighlighted);
    for (std::size_t i = firstAt->second; i <= to && i < staves.size(); ++i) {
        const int above = staves[i].topY - staves[i].gapAbove;
        const int below = BottomLineY(staves[i]) + staves[i].gapBelow;
        // Each limit is two pixels high, one on either side of the exact edge.
        m_device->FillRect({page.left + kBandInset, above - 1, page.right - kBandInset, above + 1}, color);
        m_device->FillRect({page.left + kBandInset, below - 1, page.right - kBandInset, below + 1}, color);
    }
}

// Gives the upper left corner of the band that DrawStaffBandHighlight would fill from this staff
// on. It also makes the staff current, and an unknown key gives a default point.
CPoint CScorePainter::GetStaffBandOrigin(const void* staffKey) {
    const TPainterStaff* staff = SelectStaff(staffKey);
    if (staff == nullptr)
        return {};
    return {GetPageRect(m_currentPage).left + kBandInset, staff->topY - staff->gapAbove};
}

// Two steps make one staff space, so a staff spanning 8 steps with a space of 8 pixels is 32 high.
// The staff becomes current as a side effect, and an unknown key gives 0.
int CScorePainter::GetStaffHeight(const void* staffKey) {
    const TPainterStaff* staff = SelectStaff(staffKey);
    if (staff == nullptr)
        return 0;
    return (staff->topStep - staff->bottomStep) / 2 * staff->space;
}

// Works on the current staff, so one has to be selected first. Without a valid one the ranges are
// dropped silently.
void CScorePainter::SetStaffShownRanges(std::vector<std::pair<int, int>> ranges) {
    if (m_currentPage < m_pages.size() && m_currentStaff < m_pages[m_currentPage].staves.size())
        m_pages[m_currentPage].staves[m_currentStaff].shownRanges = std::move(ranges);
}

// Besides drawing the square, this stores the handle's device position in the handle itself, where
// DrawHandleLink reads it. After a change of zoom or layout both handles must be drawn again
// before their link.
void CScorePainter::DrawHandle(CDragHandle& handle) {
    if (m_device == nullptr)
        return;
    const int x = DeviceX(handle.GetX());
    const int y = StaffPosToY(handle.GetY());
    handle.SetDevicePoint(x, y);
    PushPen(kHandleOutline, 0, 0);
    PushBrush(m_colors[kHighlighted]);
    // The right and bottom edges are exclusive, so this is a square of 5 by 5 pixels with the
    // handle's point in its centre.
    m_device->Rectangle({x - 2, y - 2, x + 3, y + 3});
    PopBrushes(1);
    PopPens(1);
}

// Converts nothing itself: both ends come from the device points stored by DrawHandle, so both
// partners must have been drawn before.
void CScorePainter::DrawHandleLink(const CDragHandle& handle) {
    const CDragHandle* partner = handle.GetPartner();
    if (m_device == nullptr || partner == nullptr)
        return;
    PushPen(m_colors[kHighlighted], 0, 2);
    m_device->Line(handle.GetDeviceX(), handle.GetDeviceY(), partner->GetDeviceX(), partner->GetDeviceY());
    PopPens(1);
}

// Draws a small triangle pointing right at the height of the staff's top step, moved by an offset
// that scales with the zoom. The size in pixels is fixed.
CRect CScorePainter::DrawMarginArrow(int x, int offset) {
    const TPainterStaff* staff = CurrentStaffRecord();
    if (m_device == nullptr || staff == nullptr)
        return {};
    const int tip = DeviceX(x);
    const int y = StepToY(staff->topStep) + static_cast<int>(m_zoom * offset / 100);
    PushPen(ColorFor(-1, kColorActiveStaff), 0, 0);
    PushBrush(m_colors[kHighlighted]);
    const CPoint arrow[] = {{tip - 10, y - 7}, {tip - 3, y}, {tip - 10, y + 7}};
    m_device->Polygon(arrow);
    PopBrushes(1);
    PopPens(1);
    // The bounds of the triangle, one pixel larger at the right and bottom because those edges are
    // exclusive. If nothing was drawn, the caller gets a default rectangle instead.
    return {tip - 10, y - 7, tip - 2, y + 8};
}

// Runs from pos to a fixed staff position. Either end may be the higher one, so the two y values
// are sorted for the rectangle.
void CScorePainter::DrawInsertGuide(int x, int pos) {
    if (m_device == nullptr)
        return;
    const int dx = DeviceX(x);
    const int y0 = StaffPosToY(pos);
    const int y1 = StaffPosToY(0x7FF900);
    m_device->FillRect({dx - kGuideWidth / 2, std::min(y0, y1), dx - kGuideWidth / 2 + kGuideWidth, std::max(y0, y1)},
                       kInsertGuideColor);
}

// The ends may be given in either order, and the thickness is spread evenly around pos.
void CScorePainter::DrawHorizontalGuide(int x0, int x1, int pos) {
    if (m_device == nullptr)
        return;
    const int y = StaffPosToY(pos);
    const int a = DeviceX(x0);
    const int b = DeviceX(x1);
    m_device->FillRect({std::min(a, b), y - kGuideWidth / 2, std::max(a, b), y - kGuideWidth / 2 + kGuideWidth},
                       kGuideColor);
}

void CScorePainter::DrawVerticalGuide(int x, int pos0, int pos1) {
    if (m_device == nullptr)
        return;
    const int dx = DeviceX(x);
    const int y0 = StaffPosToY(pos0);
    const int y1 = StaffPosToY(pos1);
    m_device->FillRect({dx - kGuideWidth / 2, std::min(y0, y1), dx - kGuideWidth / 2 + kGuideWidth, std::max(y0, y1)},
                       kGuideColor);
}

// Draws the head as an ellipse with the pen and brush in use, centred half a staff space left of
// x. Its height is taken from the distance between the neighbouring steps, so it follows the size
// of the current staff.
void CScorePainter::DrawCaretHead(int x, int step) {
    if (m_device == nullptr)
        return;
    const int cx = DeviceX(x) - GetStaffSpace() / 2;
    // Adding and subtracting in unsigned arithmetic lets an extreme step wrap around instead of
    // overflowing.
    const int above = StepToY(static_cast<int>(static_cast<std::uint32_t>(step) + 1));
    const int below = StepToY(static_cast<int>(static_cast<std::uint32_t>(step) - 1));
    const int cy = (above + below) / 2;
    const int d = std::abs(above - below);
    // The radius is 0.4 of the distance, cut to whole pixels. For d = 8 it is 3, and one extra
    // pixel gives a box of 7. For d = 9 it is also 3, but the centre has been rounded, so two
    // extra pixels give 8.
    const int r = static_cast<int>(d / 2.5);
    const int extra = d % 2 != 0 ? 2 : 1;
    m_device->Ellipse({cx - r, cy - r, cx + r + extra, cy + r + extra});
}

}  // namespace corv
