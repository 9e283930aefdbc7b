/*
 * Keeps a registered layout of pages and staves, converts between steps and device y on it, and
 * manages the drawing state of a device. ResetLayout starts a layout, then each AddPage is
 * followed by the AddStaff calls of its staves, which fill the page list and the key maps.
 * SetCurrentObject later picks the page and staff that the coordinate methods work on. Begin
 * attaches a device and reads the colours, and the push and pop pairs between it and End change
 * and restore its state. Page rectangles stay in layout units while staff tops and spaces are
 * stored already scaled, so a new zoom needs a new registration.
 */
#include "layout/CScorePainter.h"

#include "model/StaffPosition.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corv {
namespace {

// Application colour properties in the order of ColorIndex, with their declared defaults.
struct TColorProperty {
    int id;
    ColorRef fallback;
};
constexpr TColorProperty kDefaultColorProperty{kPropColorDefault, 0};
// The row order is an index contract: ColorFor reads the table by ColorIndex and adds the voice
// number 0 to 3 to kVoice1 and kHiddenVoice1, so the four rows of each group have to stay adjacent
// and in voice order.
constexpr TColorProperty kColorProperties[CScorePainter::kColorCount] = {
    {kPropColorVoice1, 0},
    {kPropColorVoice2, 0xCC},
    {kPropColorVoice3, 0xCC00},
    {kPropColorVoice4, 0xCC0000},
    {kPropColorHiddenSymbol, 0x999999},
    {kPropColorHiddenVoice1, 0x999999},
    {kPropColorHiddenVoice2, 0x9999FF},
    {kPropColorHiddenVoice3, 0x99FF99},
    {kPropColorHiddenVoice4, 0xFF9999},
    {kPropColorSelected, 0x408080},
    {kPropColorHighlighted, 0xFFFF},
    {kPropColorHighlightedVerticalEvent, 0xFFD639},
    {kPropColorDizPageBackground, 0xFFFFFF},
    {kPropColorImagePageBackground, 0xC0FFFF},
    {kPropColorError, 0xFFAAFF},
    {kPropColorSelectedMeasure, 0xF9EDD7},
    {kPropColorMargins, 0x808080},
};

// Each of the four bytes mixed as (a * wa + b * wb) / (wa + wb), truncated.
ColorRef MixBytes(ColorRef a, ColorRef b, unsigned wa, unsigned wb) {
    // With weights 1 and 2, bytes 0 and 255 give 510 / 3 = 170, so 0 mixed with 0xFFFFFF becomes
    // 0xAAAAAA. The weights must not both be zero.
    ColorRef result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned byteA = (a >> shift) & 0xFF;
        const unsigned byteB = (b >> shift) & 0xFF;
        result |= static_cast<ColorRef>((byteA * wa + byteB * wb) / (wa + wb)) << shift;
    }
    return result;
}

// An empty overlap is returned as the default rectangle, not as one with crossed edges.
CRect Intersect(const CRect& a, const CRect& b) {
    CRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return r.IsEmpty() ? CRect{} : r;
}

// `rects` minus `cut`, as disjoint rectangles.
std::vector<CRect> Subtract(const std::vector<CRect>& rects, const CRect& cut) {
    std::vector<CRect> result;
    for (const CRect& a : rects) {
        const CRect overlap = Intersect(a, cut);
        if (overlap.IsEmpty()) {
            result.push_back(a);
            continue;
        }
        // The strips above and below take the full width, those left and right only the height of
        // the overlap, so no pixel is covered twice. {0,0,10,10} minus {2,3,5,7} leaves
        // {0,0,10,3}, {0,7,10,10}, {0,3,2,7} and {5,3,10,7}.
        if (a.top < overlap.top)
            result.push_back({a.left, a.top, a.right, overlap.top});
        if (overlap.bottom < a.bottom)
            result.push_back({a.left, overlap.bottom, a.right, a.bottom});
        if (a.left < overlap.left)
            result.push_back({a.left, overlap.top, overlap.left, overlap.bottom});
        if (overlap.right < a.right)
            result.push_back({overlap.right, overlap.top, a.right, overlap.bottom});
    }
    return result;
}

CRect Offset(const CRect& r, CPoint by) {
    return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

// The frame band of `rect`: the rectangle minus itself shrunk by (bandX, bandY), clipped to `clip`.
std::vector<CRect> FrameBand(const CRect& rect, int bandX, int bandY, const CRect& clip) {
    // The limits keep each inner edge within the rectangle. {0,0,100,50} with a band of 3 by 2 has
    // the inner part {3,2,97,48}; when the band uses up the whole rectangle, inner is empty and
    // the band is the rectangle itself.
    const CRect inner{std::min(rect.left + bandX, rect.right), std::min(rect.top + bandY, rect.bottom),
                      std::max(rect.right - bandX, rect.left), std::max(rect.bottom - bandY, rect.top)};
    std::vector<CRect> band = inner.IsEmpty() ? std::vector<CRect>{rect} : Subtract({rect}, inner);
    std::vector<CRect> clipped;
    for (const CRect& r : band)
        if (const CRect piece = Intersect(r, clip); !piece.IsEmpty())
            clipped.push_back(piece);
    return clipped;
}

// Undoes the last n pushes onto a stack of drawing states, giving each saved state back to the device.
template <class TState, class TRestore>
void PopStates(std::vector<TState>& stack, int n, const CDeviceContext* device, TRestore restore) {
    // Stops early when the stack runs out, so asking for too many pops does no harm to the device
    // state. Without a device nothing is popped and the saved states stay on the stack.
    for (; n > 0 && device != nullptr && !stack.empty(); --n) {
        restore(stack.back());
        stack.pop_back();
    }
}

}  // namespace

// The declared defaults hold until the first Begin replaces them with the application's
// properties.
CScorePainter::CScorePainter(const std::vector<tagETextStyle>* textStyles, const IPropertiesOwner* appProperties)
    : m_textStyles(textStyles), m_appProperties(appProperties) {
    m_defaultColor = kDefaultColorProperty.fallback;
    for (int i = 0; i < kColorCount; ++i)
        m_colors[i] = kColorProperties[i].fallback;
}

void CScorePainter::ResetLayout(std::uint32_t viewMode) {
    m_pages.clear();
    m_pageMap.clear();
    m_staffMap.clear();
    m_originX = 0;
    m_layoutY = 0;
    // Printed pages start at the corner; in the other views the first page is set 3600 units in
    // from the left and top.
    m_nextPageX = viewMode == static_cast<std::uint32_t>(ViewMode::Printing) ? 0 : 3600;
    m_nextPageY = m_nextPageX;
    m_layoutBottom = 0;
    m_layoutRight = 0;
    m_rowHeight = 0;
    m_pagesInRow = 0;
    m_viewMode = viewMode;
}

// Places the page at the prepared position, then prepares the position of the next one from the
// view mode. The staves that follow start at the left margin, below the top margin and the header
// heights.
void CScorePainter::AddPage(const void* key, int width, int height, int leftMargin, int topMargin, int rightMargin,
                            int bottomMargin, int titleHeight, int composerHeight, bool endsRow) {
    m_originX = m_nextPageX + leftMargin;
    m_layoutY = m_nextPageY + topMargin + titleHeight + composerHeight;
    m_currentPage = static_cast<std::uint32_t>(m_pages.size());
    // No staff is current yet: StaffAt answers null for this value, and ResolveStaff reads it as
    // -1, which lies before the first staff.
    m_currentStaff = ~0U;
    m_pageMap[key] = m_currentPage;
    TPainterPage page;
    page.rect = {m_nextPageX, m_nextPageY, m_nextPageX + width, m_nextPageY + height};
    page.topMargin = topMargin;
    page.leftMargin = leftMargin;
    page.bottomMargin = bottomMargin;
    page.rightMargin = rightMargin;
    m_pages.push_back(std::move(page));
    m_layoutBottom = std::max(m_layoutBottom, m_nextPageY + height);
    m_layoutRight = std::max(m_layoutRight, m_nextPageX + width);
    m_rowHeight = std::max(m_rowHeight, height);
    ++m_pagesInRow;
    const int gap = 3 * kPageGapUnit;
    switch (static_cast<ViewMode>(m_viewMode)) {
        case ViewMode::Horizontal:
            m_nextPageX += width + gap;
            break;
        case ViewMode::Vertical:
        case ViewMode::LongView:
            // Each page is a row of its own, so the row height is cleared after use and a tall
            // page does not widen the later steps.
            m_nextPageY += gap + m_rowHeight;
            m_rowHeight = 0;
            break;
        case ViewMode::Facing:
            // The row ends after two pages, or earlier when the caller says so, as for a page that
            // stands alone. The next row drops by the taller page: heights 39600 and 36000 move it
            // down by 39600 plus the gap.
            if (endsRow || m_pagesInRow >= 2) {
                m_nextPageX = 3600;
                m_nextPageY += gap + m_rowHeight;
                m_pagesInRow = 0;
                m_rowHeight = 0;
            } else {
                m_nextPageX += width + gap;
            }
            break;
        case ViewMode::Printing:
            // Every printed page lies at the same place, so the page rectangles overlap and a
            // point lookup finds the first that contains it.
            m_nextPageX = 0;
            m_nextPageY = 0;
            m_pagesInRow = 0;
            m_rowHeight = 0;
            break;
        default:
            break;
    }
}

// Adds the staff to the last page but records m_currentPage in the map, so staves have to be
// registered before SetCurrentObject selects another page. Without a page the call is ignored.
void CScorePainter::AddStaff(const TStaffRegistration& r) {
    if (m_pages.empty())
        return;
    TPainterPage& page = m_pages.back();
    m_currentStaff = static_cast<std::uint32_t>(page.staves.size());
    m_staffMap[r.key] = {m_currentPage, m_currentStaff};
    m_layoutY += r.gapAbove;
    TPainterStaff staff;
    staff.topY = Scale(m_layoutY);
    staff.xOrigin = m_originX + r.indent;
    // At least 2, so that the integer half space used for one step never becomes 0.
    staff.space = std::max(2, Scale(r.space));
    staff.exactSpace = r.space * m_zoom / 100;
    staff.gapAbove = Scale(r.gapAbove);
    staff.gapBelow = Scale(r.gapBelow);
    staff.stavesInSystem = r.stavesInSystem;
    staff.topStep = r.topStep;
    staff.bottomStep = r.bottomStep;
    staff.shownInRanges = r.ossia;
    staff.shownRanges = r.ossiaRanges;
    staff.staffNumber = r.staffNumber;
    staff.flags = (r.barlineContinuesAbove ? kPainterStaffBarlineFromAbove : 0U) |
                  (r.barlineContinuesBelow ? kPainterStaffBarlineToBelow : 0U) |
                  (r.firstInSystem ? kPainterStaffFirst : 0U) | (r.lastInSystem ? kPainterStaffLast : 0U);
    page.staves.push_back(std::move(staff));
    // Two steps make one space: from topStep 8 to bottomStep 0 at space 600 the layout moves down
    // 2400, then by the gap below. Layout units are used here, so the rounding of the scaled
    // values does not add up from staff to staff.
    m_layoutY += (r.topStep - r.bottomStep) * r.space / 2 + r.gapBelow;
}

// Averages the spaces after leaving out every staff of the smallest and of the largest size.
// Spaces 6, 8, 9 and 12 give (8 + 9) / 2 = 8. With one or two distinct sizes nothing is left to
// average and the smallest is taken.
void CScorePainter::ComputeTypicalSpace() {
    int smallest = 2147483647;
    int largest = 0;
    for (const TPainterPage& page : m_pages)
        for (const TPainterStaff& staff : page.staves) {
            smallest = std::min(smallest, staff.space);
            largest = std::max(largest, staff.space);
        }
    long long sum = 0;
    int count = 0;
    for (const TPainterPage& page : m_pages)
        for (const TPainterStaff& staff : page.staves)
            if (staff.space != smallest && staff.space != largest) {
                sum += staff.space;
                ++count;
            }
    m_typicalSpace = count > 0 ? static_cast<int>(sum / count) : smallest;
}

// Colours are read again at each call, so changed preferences show from the next Begin on. Without
// properties the declared defaults apply and note values count as printed.
void CScorePainter::Begin(CDeviceContext* device, bool blackOutput, bool printing) {
    m_device = device;
    m_blackOutput = blackOutput;
    m_printing = printing;
    m_printNoteValues = m_appProperties == nullptr || m_appProperties->GetPrefBool(kPropPrintNoteValues);
    auto read = [this](const TColorProperty& property) {
        return m_appProperties != nullptr ? m_appProperties->GetPrefDword(property.id) : property.fallback;
    };
    m_defaultColor = read(kDefaultColorProperty);
    for (int i = 0; i < kColorCount; ++i)
        m_colors[i] = read(kColorProperties[i]);
    // Grows with the zoom: 5 gives 3, while 1 truncates to 0 and is raised to 1.
    m_minLineWidth = std::max(1, static_cast<int>(m_zoom * 60 / 100));
    m_fontCache.DeleteAllFonts();
    m_currentPen = {};
    m_currentTextColor = 0;
}

// Pops have to come before this call, since without a device they leave their stacks untouched.
void CScorePainter::End() {
    m_device = nullptr;
    // The font cache must not keep the detached device either.
    m_fontCache.SetDevice(nullptr, m_fontCache.StaffSize(), m_typicalSpace, m_zoom);
}

// A key that was not registered is entered as page 0, staff 0 and stays in the map. The x origin
// does not move with the selection; UseStaffOrigin does that.
const void* CScorePainter::SetCurrentObject(const void* key) {
    auto [it, inserted] = m_staffMap.try_emplace(key, 0U, 0U);
    m_currentPage = it->second.first;
    m_currentStaff = it->second.second;
    m_currentObject = key;
    return key;
}

// The pointer goes into the page's staff vector, so registering more staves or resetting the
// layout can invalidate it.
const TPainterStaff* CScorePainter::StaffAt(std::uint32_t page, std::uint32_t staff) const {
    if (page >= m_pages.size() || staff >= m_pages[page].staves.size())
        return nullptr;
    return &m_pages[page].staves[staff];
}

void CScorePainter::UseStaffOrigin() {
    if (const TPainterStaff* staff = StaffAt(m_currentPage, m_currentStaff))
        m_originX = staff->xOrigin;
}

void CScorePainter::PopOrigin() {
    if (m_originStack.empty())
        return;
    m_originX = m_originStack.back();
    m_originStack.pop_back();
}

int CScorePainter::GetStaffSpace() const {
    const TPainterStaff* staff = StaffAt(m_currentPage, m_currentStaff);
    return staff != nullptr ? staff->space : 0;
}

std::pair<const TPainterStaff*, int> CScorePainter::ResolveStaff(bool below, bool above) const {
    if (m_currentPage >= m_pages.size() || m_pages[m_currentPage].staves.empty())
        return {nullptr, 0};
    const std::vector<TPainterStaff>& staves = m_pages[m_currentPage].staves;
    // Signed, so that the "no staff" value becomes -1 and stepping above staff 0 is seen as a
    // negative index.
    long long index = static_cast<std::int32_t>(m_currentStaff);
    if (below)
        ++index;
    else if (above)
        --index;
    // Past either end the outermost staff stands in, shifted by its own gap: up by gapAbove before
    // the first, down by gapBelow after the last. If both directions are asked for, below wins.
    if (index < 0)
        return {&staves.front(), -staves.front().gapAbove};
    if (index >= static_cast<long long>(staves.size()))
        return {&staves.back(), staves.back().gapBelow};
    return {&staves[static_cast<std::size_t>(index)], 0};
}

// Steps count upwards while y grows downwards. With topY 100, topStep 8 and space 10, step 8 lies
// at 100, step 7 at 105 and step 0 at 140. Multiplying before halving keeps odd spaces exact over
// whole spaces: at space 7 one step is 3 and two steps are 7.
int CScorePainter::StepToY(int step) const {
    const int selector = step & kStepSelectorMask;
    const auto [staff, correction] = ResolveStaff(selector == kStepStaffBelow, selector == kStepStaffAbove);
    if (staff == nullptr)
        return 0;
    return staff->topY + ((staff->topStep - (step & kStepMask)) * staff->space) / 2 + correction;
}

int CScorePainter::StaffPosToY(int position) const {
    const int selector = position & kPositionSelectorMask;
    const auto [staff, correction] = ResolveStaff(selector == kPositionStaffBelow, selector == kPositionStaffAbove);
    if (staff == nullptr)
        return 0;
    // Shifted as unsigned, so a set top bit is not copied into the step.
    const int step = static_cast<int>(static_cast<std::uint32_t>(position) >> kStaffPositionShift);
    return StepToY(step) - ((staff->space / 2) * (position & kPositionFractionMask)) / 255 + correction;
}

double CScorePainter::StepToYPrecise(int step) const {
    const int selector = step & kStepSelectorMask;
    const auto [staff, correction] = ResolveStaff(selector == kStepStaffBelow, selector == kStepStaffAbove);
    if (staff == nullptr)
        return 0;
    // Keeps the part of a pixel that StepToY loses: one step below the top at exactSpace 7.5 adds
    // 3.75.
    return staff->topY + (staff->topStep - (step & kStepMask)) * staff->exactSpace * 0.5 + correction;
}

double CScorePainter::StaffPosToYPrecise(int position) const {
    const int selector = position & kPositionSelectorMask;
    const auto [staff, correction] = ResolveStaff(selector == kPositionStaffBelow, selector == kPositionStaffAbove);
    if (staff == nullptr)
        return 0;
    const int step = static_cast<int>(static_cast<std::uint32_t>(position) >> kStaffPositionShift);
    return StepToYPrecise(step) - std::trunc(staff->exactSpace * 0.5) * (position & kPositionFractionMask) / 255 +
           correction;
}

int CScorePainter::YToStepAt(int y, std::uint32_t page, std::uint32_t staffIndex) const {
    const TPainterStaff* staff = StaffAt(page, staffIndex);
    if (staff == nullptr)
        return 0;
    // Adding 0.5 before truncating rounds to the nearest step below the top; above it truncation
    // runs towards zero, which the extra 1 makes up for. With topY 100, topStep 8 and space 10, y
    // 113 gives 2.6, rounded to 3, so step 5; y 92 gives -1.6, truncated to -1 after adding 0.5,
    // so 1 + 8 + 1 = 10.
    const double steps = (y - staff->topY) / std::max(1.0, staff->space / 2.0);
    return ((y < staff->topY ? 1 : 0) + staff->topStep - static_cast<int>(std::trunc(steps + 0.5))) & kStepMask;
}

int CScorePainter::YToLineStepAt(int y, std::uint32_t page, std::uint32_t staffIndex) const {
    const TPainterStaff* staff = StaffAt(page, staffIndex);
    if (staff == nullptr)
        return 0;
    const double lines = (y - staff->topY) / static_cast<double>(std::max(1, staff->space));
    // Moves in whole spaces, two steps at a time. With topY 100, topStep 8 and space 10, y 117 is
    // 1.7 spaces down, rounded to 2, which gives step 4.
    return ((y < staff->topY ? 1 : 0) + staff->topStep - 2 * static_cast<int>(std::trunc(lines + 0.5))) & kStepMask;
}

int CScorePainter::YToLineStep(int y) const {
    return YToLineStepAt(y, m_currentPage, m_currentStaff) | kStepOwnStaff;
}

int CScorePainter::YToStaffStep(int y, bool allowNeighbours, int preferred) const {
    const int own = YToStepAt(y, m_currentPage, m_currentStaff);
    if (!allowNeighbours || StaffAt(m_currentPage, m_currentStaff) == nullptr)
        return own | kStepOwnStaff;
    const std::vector<TPainterStaff>& staves = m_pages[m_currentPage].staves;
    const std::uint32_t index = m_currentStaff;
    const TPainterStaff& current = staves[index];
    // The staff above counts only within the same system and when its number is exactly one lower,
    // so a gap in the numbering blocks the move.
    if (index > 0 && (current.flags & kPainterStaffFirst) == 0 &&
        staves[index - 1].staffNumber == current.staffNumber - 1) {
        const int above = YToStepAt(y, m_currentPage, index - 1);
        // The neighbour takes the point once it lies above that staff's bottom line. If the caller
        // already prefers that staff, leaving the own staff's top line is enough, so the point
        // stays with it in the space between the two.
        if ((preferred == kStepStaffAbove && own > kStepTopLine) || above > kStepBottomLine)
            return above | kStepStaffAbove;
    }
    if (index + 1 < staves.size() && (current.flags & kPainterStaffLast) == 0 &&
        staves[index + 1].staffNumber == current.staffNumber + 1) {
        const int below = YToStepAt(y, m_currentPage, index + 1);
        // The mirror image for the staff below, reached only when the staff above did not claim
        // the point.
        if ((preferred == kStepStaffBelow && own < kStepBottomLine) || below < kStepTopLine)
            return below | kStepStaffBelow;
    }
    return own | kStepOwnStaff;
}

// Finds the step first, then the rest as 256ths of a step. With the step at y 110 and the next
// lower one at 115, y 108 gives 2 * 256 / 5 = 102. For y 112 the fraction is -102, which the sum
// borrows from the step. `preferred` is a position too and is shifted down to a step before use.
int CScorePainter::YToStaffPos(int y, bool allowNeighbours, int preferred) const {
    const int step = YToStaffStep(y, allowNeighbours, preferred >> kStaffPositionShift);
    const int stepY = StepToY(step);
    // Zero when no staff can be resolved, hence the test before dividing.
    const int perStep = StepToY(step - 1) - stepY;
    const int fraction = perStep != 0 ? ((stepY - y) * 256) / perStep : 0;
    return fraction + step * 256;
}

int CScorePainter::PageAtPoint(CPoint point) const {
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        const CRect& r = m_pages[i].rect;
        // Left and top edges belong to the page, right and bottom do not. The point is in layout
        // units, unlike the scaled results of GetPageRect.
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

// The index has to be below the page count; it is not checked here, unlike in the methods that
// return device units.
CPoint CScorePainter::GetPageOrigin(std::size_t index) const {
    return {m_pages[index].rect.left, m_pages[index].rect.top};
}

CPoint CScorePainter::GetPageDeviceOrigin(std::size_t index) const {
    if (index >= m_pages.size())
        return {};
    return {Scale(m_pages[index].rect.left), Scale(m_pages[index].rect.top)};
}

CRect CScorePainter::GetPageRect(std::size_t index) const {
    if (index >= m_pages.size())
        return {};
    const CRect& r = m_pages[index].rect;
    return {Scale(r.left), Scale(r.top), Scale(r.right), Scale(r.bottom)};
}

CRect CScorePainter::GetPageRectWithShadow(std::size_t index) const {
    if (index >= m_pages.size())
        return {};
    CRect rect = GetPageRect(index);
    // The shadow takes one of the three gap units that AddPage leaves between pages.
    rect.right = Scale(kPageGapUnit) + rect.right + 1;
    rect.bottom = Scale(kPageGapUnit) + rect.bottom + 1;
    return rect;
}

bool CScorePainter::IsSpanVisible(const std::pair<int, int>* span, const CRect* rect) const {
    if (span == nullptr || rect == nullptr)
        return true;
    const int a = DeviceX(span->first);
    const int b = DeviceX(span->second);
    // The span is widened by its own length on both sides before the test, so 100 to 140 counts as
    // visible anywhere from 60 to 180. Its ends may come in either order.
    const int d = std::abs(b - a);
    return std::min(a, b) - d <= rect->right && std::max(a, b) + d >= rect->left;
}

CRect CScorePainter::GetCurrentStaffBand() const {
    const CRect page = GetPageRect(m_currentPage);
    const TPainterStaff* staff = StaffAt(m_currentPage, m_currentStaff);
    if (staff == nullptr)
        return {page.left, 0, page.right, 0};
    // The height is counted in whole spaces: steps 8 to 0 at space 10 give a band of 40.
    return {page.left, staff->topY, page.right,
            staff->topY + ((staff->topStep - staff->bottomStep) / 2) * staff->space};
}

// Black overrides everything; after it the first matching state in the chain decides, so a
// selected hidden symbol shows the selection colour. Voices outside 0 to 3, or voice colours
// switched off, fall back to the shared colours.
ColorRef CScorePainter::ColorFor(int voice, int flags, ColorRef explicitColor) const {
    flags &= 0xFF;
    if ((flags & kColorBlack) != 0)
        return 0;
    const bool ownVoice = voice >= 0 && voice <= 3 && m_voiceColors;
    ColorRef base = 0;
    if ((flags & kColorBackground) != 0)
        base = m_colors[kBackground];
    else if ((flags & kColorHighlightedEvent) != 0)
        base = m_colors[kHighlightedEvent];
    else if ((flags & kColorHighlighted) != 0)
        base = m_colors[kHighlighted];
    else if ((flags & kColorSelected) != 0)
        base = m_colors[kSelected];
    else if ((flags & kColorHidden) != 0)
        base = ownVoice ? m_colors[kHiddenVoice1 + voice] : m_colors[kHiddenSymbol];
    else if ((flags & kColorExplicit) == 0)
        base = ownVoice ? m_colors[kVoice1 + voice] : m_defaultColor;
    else
        base = explicitColor;
    if ((flags & (kColorSelected | kColorHighlighted | kColorActiveStaff | kColorBackground)) != 0)
        return base;
    // What is neither selected, highlighted, on the active staff nor background is faded to one
    // third of its strength: 0 on a background of 0xFFFFFF becomes 0xAAAAAA.
    return MixBytes(base, m_colors[kBackground], 1, 2);
}

// Fainter than the fading in ColorFor: one part in eight, so 0 on 0xFFFFFF gives 0xDFDFDF.
ColorRef CScorePainter::FaintDefaultColor() const {
    return MixBytes(m_defaultColor, m_colors[kBackground], 1, 7);
}

void CScorePainter::PushPen(ColorRef color, int width, int style) {
    if (m_device == nullptr)
        return;
    const PenStyle penStyle = style == 1 ? PenStyle::Dash : style == 2 ? PenStyle::Dot : PenStyle::Solid;
    m_currentPen = {color, width, penStyle};
    // SelectPen hands back the pen it replaces, and that is what the stack keeps; m_currentPen
    // already holds the new one.
    m_penStack.push_back(m_device->SelectPen(m_currentPen));
}

void CScorePainter::PushBrush(ColorRef color) {
    if (m_device == nullptr)
        return;
    m_brushStack.push_back(m_device->SelectBrush({color, false}));
}

void CScorePainter::PushTextColor(ColorRef color) {
    if (m_device == nullptr)
        return;
    m_currentTextColor = color;
    m_textColorStack.push_back(m_device->SetTextColor(color));
}

void CScorePainter::PushRop(int mode) {
    if (m_device == nullptr)
        return;
    m_ropStack.push_back(m_device->SetRop2(mode));
}

// Puts one entry on each of the pen, brush and text colour stacks, which a single PopColor takes
// off again.
void CScorePainter::PushSolidColor(ColorRef color) {
    PushPen(color, 0, 0);
    PushBrush(color);
    PushTextColor(color);
}

void CScorePainter::PushColor(int flags, int voice, ColorRef explicitColor) {
    PushSolidColor(ColorFor(voice, flags, explicitColor));
}

void CScorePainter::PopPens(int n) {
    PopStates(m_penStack, n, m_device, [this](const CPenSpec& pen) {
        // The tracked pen has to follow the device, or later readers of m_currentPen would see the
        // one just removed.
        m_currentPen = pen;
        m_device->SelectPen(m_currentPen);
    });
}

void CScorePainter::PopBrushes(int n) {
    PopStates(m_brushStack, n, m_device, [this](const CBrushSpec& brush) { m_device->SelectBrush(brush); });
}

void CScorePainter::PopTextColors(int n) {
    PopStates(m_textColorStack, n, m_device, [this](ColorRef color) {
        m_currentTextColor = color;
        m_device->SetTextColor(m_currentTextColor);
    });
}

void CScorePainter::PopRops(int n) {
    PopStates(m_ropStack, n, m_device, [this](int rop) { m_device->SetRop2(rop); });
}

void CScorePainter::PopColor(int n) {
    PopTextColors(n);
    PopBrushes(n);
    PopPens(n);
}

void CScorePainter::ResetClip() {
    if (m_device != nullptr)
        m_device->ResetClip();
}

void CScorePainter::ClipToColumns(std::span<const std::pair<int, int>> columns) {
    if (m_device == nullptr)
        return;
    // Clip rectangles are device pixels, which the viewport origin does not move.
    const CPoint viewport = m_device->GetViewportOrigin();
    std::vector<CRect> strips;
    // Each strip runs from y 0 down a fixed 32000 pixels, so only the columns limit the drawing.
    for (const auto& [from, to] : columns)
        strips.push_back(Offset({DeviceX(from), 0, DeviceX(to), 32000}, viewport));
    m_device->SetClipRects(strips);
}

// Inverts the frame band of one rectangle or, with a second, only the pixels where the two bands
// differ. Moving a frame from old to new in one call thus leaves the shared part untouched, and
// repeating a call with the same arguments undoes it, since XOR is its own inverse.
void CScorePainter::FillSelectionRegion(const CRect& rect1, int bandX1, int bandY1, const CRect* rect2, int bandX2,
                                        int bandY2, const CRect& clip1, const CRect& clip2) {
    if (m_device == nullptr)
        return;
    const CPoint viewport = m_device->GetViewportOrigin();
    std::vector<CRect> region = FrameBand(Offset(rect1, viewport), bandX1, bandY1, Offset(clip1, viewport));
    if (rect2 != nullptr) {
        const std::vector<CRect> band2 = FrameBand(Offset(*rect2, viewport), bandX2, bandY2, Offset(clip2, viewport));
        // Each band loses the other's pieces, taken from the original lists. The two remainders
        // cannot overlap, so together they hold exactly the pixels in one band but not both.
        std::vector<CRect> onlyIn1 = region;
        for (const CRect& r : band2)
            onlyIn1 = Subtract(onlyIn1, r);
        std::vector<CRect> onlyIn2 = band2;
        for (const CRect& r : region)
            onlyIn2 = Subtract(onlyIn2, r);
        region = std::move(onlyIn1);
        region.insert(region.end(), onlyIn2.begin(), onlyIn2.end());
    }
    if (region.empty())
        return;
    CRect bounds = region.front();
    for (const CRect& r : region)
        bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                  std::max(bounds.bottom, r.bottom)};
    m_device->SetClipRects(region);
    const int previousRop = m_device->SetRop2(kRopXorPen);
    // One fill over the bounds is enough, because the clip limits it to the region. Clip
    // rectangles are device pixels but the fill is moved by the viewport origin, so the offset
    // added above is taken off again.
    m_device->FillRect(Offset(bounds, {-viewport.x, -viewport.y}), 0x808080);
    m_device->SetRop2(previousRop);
    // Removes the whole clip, including one set earlier by ClipToColumns, which has to be set
    // again if still needed.
    m_device->ResetClip();
}

}  // namespace corv
