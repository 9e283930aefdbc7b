/*
 * Turns what is typed, clicked or dragged into changes of one page layout, and turns that layout
 * back into texts, spin positions and a preview rectangle. Paper, orientation, size and margins
 * are written to m_layout at once, while the name waits in m_name from InitDialog until OnOk.
 * Typing and spinning both end in SetValue, which works in page units: 3600 to the centimetre,
 * 9144 to the inch. HitTest and DragTo rely on the mapping PreviewPage works out, so they need the
 * client size the page was drawn with.
 */
#include "app/shell/CPageTemplateSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace corv {
namespace {

// Page units from a pointer coordinate, relative to the page's corner; beyond the 32-bit range it is clamped.
std::int32_t ToPage(int pixel, int origin, double scale) {
    if (scale <= 0)
        return 0;
    const double units = (pixel - origin) / scale;
    // The clamp comes before the cast because converting a double outside the 32-bit range to an
    // integer is undefined.
    return static_cast<std::int32_t>(std::clamp(units, -2.0e9, 2.0e9));
}

}  // namespace

CPageTemplateSettings::CPageTemplateSettings(bool metricUnits) : m_metric(metricUnits) {}

void CPageTemplateSettings::InitDialog() {
    const std::string& name = m_layout.GetName();
    const std::size_t first = name.find_first_not_of(" \t");
    const std::size_t last = name.find_last_not_of(" \t");
    // A name of blanks alone has no first character and becomes empty. For " A4 " first is 1 and
    // last is 2, so two characters are kept.
    m_name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

std::int32_t CPageTemplateSettings::Value(EField field) const {
    const TPageMargins& margins = m_layout.GetMargins();
    switch (field) {
        case kWidth:
            return m_layout.GetWidth();
        case kHeight:
            return m_layout.GetHeight();
        case kTop:
            return margins.top;
        case kBottom:
            return margins.bottom;
        case kLeft:
            return margins.left;
        case kRight:
            return margins.right;
        default:
            return 0;
    }
}

// Margins are changed in a copy and written back whole; width and height return earlier, each
// handing SetSize the other side unchanged.
void CPageTemplateSettings::SetValue(EField field, std::int32_t value) {
    TPageMargins margins = m_layout.GetMargins();
    switch (field) {
        case kWidth:
            m_layout.SetSize(value, m_layout.GetHeight());
            return;
        case kHeight:
            m_layout.SetSize(m_layout.GetWidth(), value);
            return;
        case kTop:
            margins.top = value;
            break;
        case kBottom:
            margins.bottom = value;
            break;
        case kLeft:
            margins.left = value;
            break;
        case kRight:
            margins.right = value;
            break;
        default:
            return;
    }
    m_layout.SetMargins(margins);
}

std::string CPageTemplateSettings::FieldText(EField field) const {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", Value(field) / UnitsPerStep());
    return text;
}

int CPageTemplateSettings::SpinPosition(EField field) const {
    // Adding 0.5 before the cast rounds to the nearest tenth for values from zero up: 77724 units
    // are 8.5 inches, position 85.
    return static_cast<int>(Value(field) / UnitsPerStep() * 10 + 0.5);
}

CPageTemplateSettings::TRange CPageTemplateSettings::SpinRange(EField field) const {
    const bool size = field == kWidth || field == kHeight;
    // The limits are tenths of the unit, like the spin position: paper sides run from 10 to 40 cm
    // or from 4 to 16 inches.
    if (m_metric)
        return size ? TRange{100, 400} : TRange{0, 400};
    return size ? TRange{40, 160} : TRange{0, 160};
}

// Orders the two sides by length instead of swapping them, so calling it again changes nothing.
void CPageTemplateSettings::OrientSize() {
    const std::int32_t a = m_layout.GetWidth();
    const std::int32_t b = m_layout.GetHeight();
    if (m_layout.GetOrientation() == kLandscape)
        m_layout.SetSize(std::max(a, b), std::min(a, b));
    else
        m_layout.SetSize(std::min(a, b), std::max(a, b));
}

void CPageTemplateSettings::OnPaperChanged(std::int32_t paper) {
    if (paper < kPaperLetter || paper > kPaperCustom)
        return;
    // Letter, A4 and Legal take their size; custom paper keeps the size it has. Either is then turned to the
    // layout's orientation.
    const bool standard = paper != kPaperCustom;
    // The size is read before SetPaper and set again after it, so the result does not depend on
    // what SetPaper does to the size.
    const std::int32_t width = standard ? CPageTemplate::ShortSide(paper) : m_layout.GetWidth();
    const std::int32_t height = standard ? CPageTemplate::LongSide(paper) : m_layout.GetHeight();
    m_layout.SetPaper(paper, m_layout.GetOrientation());
    m_layout.SetSize(width, height);
    OrientSize();
}

void CPageTemplateSettings::OnOrientationChanged(std::int32_t orientation) {
    if (orientation != kPortrait && orientation != kLandscape)
        return;
    const std::int32_t w = m_layout.GetWidth();
    const std::int32_t h = m_layout.GetHeight();
    m_layout.SetPaper(m_layout.GetPaperKind(), orientation);
    m_layout.SetSize(w, h);
    OrientSize();
}

void CPageTemplateSettings::OnFieldTyped(EField field, const std::string& text) {
    double value = 0;
    const char* begin = text.data();
    // from_chars does not skip leading blanks itself. It stops at the first character that does
    // not belong to the number, so "8.5 in" counts as 8.5.
    while (begin < text.data() + text.size() && (*begin == ' ' || *begin == '\t'))
        ++begin;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    (void)end;
    // from_chars also accepts "inf" and "nan", which the finite test turns into 0.
    if (error != std::errc() || !std::isfinite(value))
        value = 0;
    SetValue(field, static_cast<std::int32_t>(std::clamp(value * UnitsPerStep(), -2.0e9, 2.0e9)));
}

bool CPageTemplateSettings::OnSpin(EField field, int step) {
    // Steps count from the rounded position, so a value between two tenths lands on a full tenth:
    // 2.54 cm is position 25, and one step up gives 2.6 cm.
    const int position = SpinPosition(field) + step;
    const TRange range = SpinRange(field);
    if (position < range.minimum || position > range.maximum)
        return false;
    // The cast drops the fraction, and the rounding in SpinPosition makes up for it: 8.6 inches
    // are 78638.4 units, stored as 78638, which still reads as position 86.
    SetValue(field, static_cast<std::int32_t>(position / 10.0 * UnitsPerStep()));
    return true;
}

void CPageTemplateSettings::OnOk() {
    m_layout.SetName(m_name);
}

CPageTemplateSettings::TPreviewPage CPageTemplateSettings::PreviewPage(int clientWidth, int clientHeight) const {
    TPreviewPage page;
    // The scale stays 0 for an empty page or client area; HitTest and DragTo take that as no page
    // to work on.
    if (m_layout.GetWidth() <= 0 || m_layout.GetHeight() <= 0 || clientWidth <= 0 || clientHeight <= 0)
        return page;
    // The tighter direction decides. A page of 77724 by 100584 units in a 400 by 400 client is
    // limited by its height; its width becomes 293 pixels and its left edge lies at 53.
    page.scale = 0.95 * std::min(static_cast<double>(clientHeight) / m_layout.GetHeight(),
                                 static_cast<double>(clientWidth) / m_layout.GetWidth());
    page.width = static_cast<int>(m_layout.GetWidth() * page.scale);
    page.height = static_cast<int>(m_layout.GetHeight() * page.scale);
    page.left = (clientWidth - page.width) / 2;
    page.top = (clientHeight - page.height) / 2;
    return page;
}

unsigned CPageTemplateSettings::HitTest(int x, int y, int clientWidth, int clientHeight) const {
    const TPreviewPage page = PreviewPage(clientWidth, clientHeight);
    if (page.scale <= 0)
        return 0;
    // 64-bit values keep the sums of margins and tolerance below from overflowing.
    const std::int64_t px = ToPage(x, page.left, page.scale);
    const std::int64_t py = ToPage(y, page.top, page.scale);
    const std::int64_t width = m_layout.GetWidth();
    const std::int64_t height = m_layout.GetHeight();
    const TPageMargins& m = m_layout.GetMargins();
    // An eighth of the page width serves both directions, so the reach is the same across and
    // down; 77724 units give 9715.
    const std::int64_t tolerance = width / 8;
    const auto near = [tolerance](std::int64_t value, std::int64_t line) {
        return value >= line - tolerance && value <= line + tolerance;
    };
    unsigned state = 0;
    const bool withinHeight = py >= m.top - tolerance && py <= height - m.bottom + tolerance;
    // Left is tried before right, and top before bottom, so opposite lines are not reported
    // together. Near a corner one bit of each pair is set, which CursorFor maps to a diagonal
    // cursor.
    if (near(px, m.left) && withinHeight)
        state |= kDragLeft;
    else if (near(px, width - m.right) && withinHeight)
        state |= kDragRight;
    const bool withinWidth = px >= m.left - tolerance && px <= width - m.right + tolerance;
    if (near(py, m.top) && withinWidth)
        state |= kDragTop;
    else if (near(py, height - m.bottom) && withinWidth)
        state |= kDragBottom;
    return state;
}

CPageTemplateSettings::ECursor CPageTemplateSettings::CursorFor(unsigned dragState) {
    switch (dragState) {
        case kDragTop:
        case kDragBottom:
            return ECursor::NorthSouth;
        case kDragLeft:
        case kDragRight:
            return ECursor::WestEast;
        case kDragTop | kDragLeft:
        case kDragBottom | kDragRight:
            return ECursor::NorthWestSouthEast;
        case kDragTop | kDragRight:
        case kDragBottom | kDragLeft:
            return ECursor::NorthEastSouthWest;
        default:
            return ECursor::Arrow;
    }
}

void CPageTemplateSettings::DragTo(unsigned dragState, int x, int y, int clientWidth, int clientHeight) {
    const TPreviewPage page = PreviewPage(clientWidth, clientHeight);
    if (page.scale <= 0)
        return;
    const std::int32_t px = ToPage(x, page.left, page.scale);
    const std::int32_t py = ToPage(y, page.top, page.scale);
    // Kept on the page: a margin dragged past the edge would leave no room to print.
    const std::int32_t px0 = std::clamp(px, 0, m_layout.GetWidth());
    // The clamp needs an upper bound that is not below 0; the scale test above has ruled out a
    // page without size.
    const std::int32_t py0 = std::clamp(py, 0, m_layout.GetHeight());
    // Margins of lines not held keep their values. Right and bottom are measured from the far
    // edge: a pointer at 68580 on a width of 77724 gives a right margin of 9144, one inch.
    TPageMargins margins = m_layout.GetMargins();
    if (dragState & kDragTop)
        margins.top = py0;
    else if (dragState & kDragBottom)
        margins.bottom = m_layout.GetHeight() - py0;
    if (dragState & kDragLeft)
        margins.left = px0;
    else if (dragState & kDragRight)
        margins.right = m_layout.GetWidth() - px0;
    m_layout.SetMargins(margins);
}

}  // namespace corv
