/*
 * Finds a thick horizontal bar closed by two strokes on a five-line stave and reads the number
 * above it. TryRead interpolates the stave lines at the region's centre, lets IsRestBar walk the
 * columns from left to right, and calls ReadCount only once a bar is accepted. The walks share
 * m_barLeft and m_barRight as a cursor, so their order matters: each leaves m_barRight where the
 * next one begins. A failed TryRead may have moved these columns while m_count keeps its earlier
 * value, so both belong together only after a true result.
 */
#include "recognition/localizers/CMultiRestReader.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <utility>

namespace corv {

namespace {

bool Within(int v, int low, int high) {
    return v >= low && v <= high;
}

}  // namespace

// The image and the stave are held by reference and must outlive the reader.
CMultiRestReader::CMultiRestReader(const CRleImage& image, const TStaveEntry& stave, TTextLineReader reader)
    : m_image(image), m_stave(stave), m_reader(std::move(reader)) {
    m_lineCount = stave.samples[0].lineCount;
    m_spacing = stave.spacing;
    // Integer division, at least 1: a spacing of 22 over 5 lines gives 4.
    m_u = m_lineCount > 0 ? std::max(1, m_spacing / m_lineCount) : 1;
    if (!m_reader)
        m_reader = ReadTextLines;
}

// The walks include rect.right, which may equal the page width; the bounds test turns such a
// column into a normal stop.
bool CMultiRestReader::RunThrough(int x, int y, int& start, int& end) const {
    if (x < 0 || x >= m_image.Width() || y < 0 || y >= m_image.Height())
        return false;
    return m_image.GetColumnRun(y, x, start, end) == kRunBlack;
}

bool CMultiRestReader::IsFullStroke(int x) const {
    int start = 0;
    int end = 0;
    return RunThrough(x, m_lines.y[2], start, end) && Within(start, m_barTop - m_u, m_barTop + m_u) &&
           Within(end, m_barBottom - m_u, m_barBottom + m_u + 2);
}

bool CMultiRestReader::TryRead(const TRect32& region) {
    // The search reads line entries up to y[3], so other line counts are refused before any line
    // is used.
    if (m_lineCount != 5 || m_spacing <= 0)
        return false;
    TRect32 rect = region;
    ClipRect(rect, m_image.Width(), m_image.Height());
    if (IsRectEmpty32(rect))
        return false;
    m_lines.x = (rect.left + rect.right) / 2;
    if (InterpolateStaveLines(m_lines, m_stave) == 0)
        return false;
    if (!IsRestBar(rect))
        return false;
    ReadCount(rect);
    return true;
}

bool CMultiRestReader::IsRestBar(const TRect32& rect) {
    m_barTop = m_lines.y[1];
    m_barBottom = m_lines.y[3];
    m_barRight = rect.left;
    const int middle = m_lines.y[2];
    // Each pass moves m_barRight at least one column on, as FindBarStart sets it past the stroke
    // found or past the rectangle, so every continue still ends the loop.
    while (m_barRight <= rect.right) {
        const double a = FindBarStart(m_barRight, rect);
        if (a < 0.33)
            continue;
        const double b = BarScore(middle, rect.right, m_barTop, m_barBottom);
        if (b < 0.4)
            continue;
        const double c = EndStrokeScore(middle, rect.right, m_barTop, m_barBottom);
        // Passing each minimum is not enough: 0.33, 0.4 and 0.5 add up to only 0.409. A strong
        // part has to make up for a weak one.
        if (c >= 0.5 && 0.3 * a + 0.4 * b + 0.3 * c >= 0.47)
            return true;
    }
    return false;
}

double CMultiRestReader::FindBarStart(int x0, const TRect32& rect) {
    int x = x0;
    while (x <= rect.right && !IsFullStroke(x))
        ++x;
    if (x > rect.right) {
        m_barLeft = rect.right + 1;
        m_barRight = rect.right + 2;
        return 0;
    }
    m_barLeft = x;
    m_barRight = x + 1;
    ExtendLeft(m_lines.y[2], x0);
    ExtendRight(m_lines.y[2], rect.right, m_barTop - m_u, m_barTop + m_u, m_barBottom - m_u, m_barBottom + m_u + 2);
    // A stroke found at 100 and widened to 98 and 104 (exclusive) gives 4 / 6 = 0.67. The divisor
    // is at least 1, since m_barLeft never exceeds x.
    return static_cast<double>(m_barRight - x) / (m_barRight - m_barLeft);
}

double CMultiRestReader::BarScore(int y2, int last, int y1, int y3) {
    int good = 0;
    int bad = 0;
    // With spacing 20 and 5 lines a bar column must be at least 12 rows high.
    const int minHeight = m_lineCount > 0 ? 3 * m_spacing / m_lineCount : 3 * m_u;
    for (; m_barRight < last; ++m_barRight) {
        int start = 0;
        int end = 0;
        if (!RunThrough(m_barRight, y2, start, end))
            break;
        // The cursor stays on this column, so the search for the next opening stroke resumes here.
        if (end - start <= m_u + 2)
            return 0;
        // Once the thick bar has begun, a run reaching near the second or fourth line is taken as
        // the closing stroke and left for EndStrokeScore. Before the first good column it counts
        // as bad.
        if (good > 0 && (start <= y1 + m_u || end >= y3 - m_u))
            break;
        if (start >= (y2 + y1) / 2 && end <= (y2 + y3) / 2 && end - start >= minHeight)
            ++good;
        else
            ++bad;
    }
    return good > 0 ? static_cast<double>(good) / (good + bad) : 0;
}

double CMultiRestReader::EndStrokeScore(int y2, int last, int y1, int y3) {
    int score = 0;
    int columns = 0;
    for (; m_barRight <= last; ++m_barRight) {
        int start = 0;
        int end = 0;
        if (!RunThrough(m_barRight, y2, start, end) || end - start <= m_u + 2)
            break;
        const bool top = Within(start, y1 - m_u, y1 + m_u);
        const bool bottom = Within(end, y3 - m_u, y3 + m_u);
        score += (top ? 1 : 0) + (bottom ? 1 : 0);
        ++columns;
    }
    // Each column earns up to two points: three columns with 2, 2 and 1 give 2.5 / 3 = 0.83. A
    // positive score implies at least one column.
    return score > 0 ? (score / 2.0) / columns : 0;
}

void CMultiRestReader::ExtendLeft(int row, int leftmost) {
    while (m_barLeft > leftmost) {
        int start = 0;
        int end = 0;
        if (!RunThrough(m_barLeft - 1, row, start, end) || end - start <= m_u + 1)
            break;
        --m_barLeft;
    }
}

void CMultiRestReader::ExtendRight(int row, int last, int startLow, int startHigh, int endLow, int endHigh) {
    while (m_barRight <= last) {
        int start = 0;
        int end = 0;
        if (!RunThrough(m_barRight, row, start, end) || !Within(start, startLow, startHigh) ||
            !Within(end, endLow, endHigh))
            break;
        ++m_barRight;
    }
}

void CMultiRestReader::ReadCount(const TRect32& rect) {
    // Set first, so that every early return below leaves a usable count.
    m_count = kUnreadCount;
    // A bar from 100 to 180 gives q = 20 and a box from 120 to 160, clear of the end strokes.
    const int q = (m_barRight - m_barLeft) / 4;
    TRect32 box{m_barLeft + q, rect.top, m_barRight - q, m_lines.y[0]};
    // The box is kept on the page before its rows are counted.
    ClipRect(box, m_image.Width(), m_image.Height());
    if (box.right <= box.left)
        return;
    box = ShrinkCountBox(box);
    if (IsRectEmpty32(box))
        return;
    m_count = CountOfResults(m_reader(m_image, box));
}

// Needs a box of positive width: at width 0 both ink limits would be 0. For 40 columns, the top
// climbs while the row above has at least 4 black pixels, and the bottom climbs while its last row
// has at least 36, as a stave line does. The bottom may pass the top, hence the caller's second
// emptiness test.
TRect32 CMultiRestReader::ShrinkCountBox(TRect32 box) const {
    const int w = box.right - box.left;
    const auto ink = [&](int y) { return CRleImage::CountBlack(box.left, box.right, m_image.RowLine(y)); };
    while (box.top > 0 && ink(box.top - 1) >= 0.1 * w)
        --box.top;
    while (box.bottom > 0 && ink(box.bottom - 1) >= 0.9 * w)
        --box.bottom;
    box.top = std::max(0, box.top - 5);
    return box;
}

int CMultiRestReader::CountOfResults(const std::vector<TTextResult>& results) {
    int count = 0;
    int digits = 0;
    for (const TTextResult& r : results) {
        const int v = DigitOfResult(r);
        // Results without a digit are skipped and do not break the number: "1", "x", "2" gives 12.
        if (v < 0)
            continue;
        // More digits than a bar count has is no count: the sum would also overflow on a long row of results.
        if (++digits > kMaxCountDigits)
            return kUnreadCount;
        count = count * 10 + v;
    }
    // A sum of zero, from no digits or only zeros, counts as unread.
    return count == 0 ? kUnreadCount : count;
}

int CMultiRestReader::DigitOfResult(const TTextResult& result) {
    if (!result.text.empty()) {
        const int v = DigitValue(result.text[0]);
        if (v >= 0)
            return v;
    }
    // Reached also when the text is present but starts with no digit, so "x" with the alternative
    // "3" gives 3.
    return result.alternative.empty() ? -1 : DigitValue(result.alternative[0]);
}

int CMultiRestReader::DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // Case matters: "b" and "i" give -1, although "B" and "I" have digits.
    switch (c) {
        case 'B':
            return 9;
        case 'I':
        case 'l':
        case 't':
            return 1;
        case 'O':
        case 'o':
            return 0;
        case 'g':
            return 3;
        default:
            return -1;
    }
}

}  // namespace corv
