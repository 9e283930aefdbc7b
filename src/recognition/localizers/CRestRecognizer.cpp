// The rest recogniser: the stave, the decision, the fitting that ignores the staff lines, the whole and half rest
// block and the features the models share.

#include "recognition/localizers/CRestRecognizer.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corv {

namespace {

// Decides which rest, if any, a box of ink holds. Recognize first loads the geometry of one stave
// into members, tests the box for a whole or half block, then fits it to the ink and offers it to
// the shape models in turn. The fitting and the features read line positions, spacing and size
// limit from those members, so LoadStave has to succeed before them. Box edges are inclusive,
// while the end of a run is one past its last pixel. Rows and Columns refill shared buffers on
// each call.
int HeightOf(const TRect32& box) {
    return box.bottom - box.top + 1;
}

int WidthOf(const TRect32& box) {
    return box.right - box.left + 1;
}

}  // namespace

// Each feature strictly inside its interval adds one minus its distance from the centre; one
// outside adds nothing but still counts in the divisor. With three terms a single miss caps the
// result at 2/3. A distance above 1 subtracts, which a term with a very wide interval can cause.
double CRestRecognizer::Score(std::span<const TTerm> terms, std::span<const double> features) {
    if (terms.empty())
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < terms.size() && i < features.size(); ++i) {
        const double f = features[i];
        if (terms[i].lo < f && f < terms[i].hi)
            sum += 1 - std::abs(f - terms[i].centre);
    }
    return sum / static_cast<double>(terms.size());
}

CRestRecognizer::CRestRecognizer(const CRleImage& image, const TSystemTable& staves)
    : m_image(image), m_staves(staves) {}

// Every check comes before the first assignment, so a refused stave leaves the members from the
// previous load in place.
bool CRestRecognizer::LoadStave(const TRect32& box, int stave) {
    if (stave < 0 || stave > kLastStave || stave >= m_staves.count)
        return false;
    const TStaveEntry& entry = m_staves.entries[static_cast<std::size_t>(stave)];
    // The models measure against the five lines of a stave.
    if (entry.samples[0].lineCount < 5 || entry.spacing <= 0)
        return false;
    m_entry = entry;
    m_stave = stave;
    m_sp = entry.spacing;
    m_lineSize = entry.typicalBlack;
    m_lines = {};
    // The lines are taken at the middle column of the box, so on a sloping stave they hold for
    // this box only.
    m_lines.x = (box.left + box.right) / 2;
    InterpolateStaveLines(m_lines, m_entry);
    m_h = HeightOf(box);
    m_w = WidthOf(box);
    m_limit = m_lineSize + 4 * m_sp;
    return true;
}

// Relies on the stave already loaded for the incoming box: the spreading and trimming use its
// lines and limit. The second spread starts from the columns the first one reached, so its rows
// are judged over the new width.
bool CRestRecognizer::FitShape(TRect32& box, int stave) {
    SpreadOffLines(box);
    SpreadOffLines(box);
    TrimLineColumns(box);
    ++box.right;
    // The box has moved and changed size, so the lines are interpolated again at its new centre
    // and m_h and m_w renewed before the tests below use them.
    if (!LoadStave(box, stave))
        return false;
    const double sp = m_sp;
    if (box.bottom < m_lines.y[0] - 4 * sp || box.top > m_lines.y[4] + 4 * sp)
        return false;
    return m_h < m_limit && m_w < m_limit && m_h > sp && m_w > 0.5 * sp;
}

bool CRestRecognizer::Recognize(TRect32& box, int stave, int& kind, int& score) {
    kind = 0;
    score = 0;
    TRect32 copy = box;
    if (!LoadStave(copy, stave))
        return false;
    // The block is tested before FitShape, which would move the edges that its position and
    // density are measured from.
    if (TestWholeOrHalf(copy)) {
        kind = m_whole ? kWhole : kHalf;
        return true;
    }
    if (!FitShape(copy, stave))
        return false;
    struct TModel {
        int kind;
        bool (CRestRecognizer::*test)(TRect32&, int&);
    };
    static constexpr TModel kModels[] = {{kEighth, &CRestRecognizer::TestEighth},
                                         {kSixteenth, &CRestRecognizer::TestSixteenth},
                                         {kThirtySecond, &CRestRecognizer::TestThirtySecond},
                                         {kQuarter, &CRestRecognizer::TestQuarter}};
    for (const TModel& model : kModels) {
        // Every model starts from the same fitted box, because a test may alter the one it is
        // given.
        TRect32 fitted = copy;
        int modelScore = 0;
        if ((this->*model.test)(fitted, modelScore)) {
            kind = model.kind;
            score = modelScore;
            box = fitted;
            return true;
        }
    }
    return false;
}

bool CRestRecognizer::TestWholeOrHalf(TRect32& box) {
    m_whole = false;
    m_half = false;
    const double sp = m_sp;
    const int h = HeightOf(box);
    const int w = WidthOf(box);
    if (h > 5 * sp)
        return false;
    const int mid = (box.top + box.bottom) / 2;
    const int m = static_cast<int>(0.5 * sp);
    // Integer division makes this a small tolerance: a line size of 3 gives 0, and 10 gives 1.
    // With spacing 20 and line size 10, a whole rest has its middle 0 to 9 pixels below the second
    // line, and a half rest 0 to 9 above the third.
    const int d = (m_lineSize / 5 + 2) / 4;
    m_whole = -d < mid - m_lines.y[1] && mid - m_lines.y[1] < m;
    m_half = -d < m_lines.y[2] - mid && m_lines.y[2] - mid < m;

    // The block goes on right while its columns stay nearly full at its middle row.
    int right = box.right;
    // Ends at the image edge at the latest, where ColumnRun reports no black. It stops one column
    // past the block, hence the right - 1 below.
    for (;;) {
        int start = 0;
        int end = 0;
        if (!ColumnRun(right, mid, start, end) || end - start <= 0.85 * h)
            break;
        ++right;
    }

    if (!m_whole && !m_half) {
        // Off the stave the block hangs from a ledger line (whole) or sits on one (half).
        for (int v = static_cast<int>(-0.2 * sp); v < 0.2 * sp; ++v) {
            int start = 0;
            int end = 0;
            if (RowRun(box.left, box.top - v, start, end) && end - start > w + 0.5 * sp)
                m_whole = true;
            if (RowRun(box.left, box.bottom + v, start, end) && end - start > w + 0.5 * sp)
                m_half = true;
        }
        // Lines at both edges leave the kind undecided, so the block is refused.
        if (m_whole && m_half) {
            m_whole = m_half = false;
            return false;
        }
    }

    const double density = static_cast<double>(BlackInRect(box)) / (static_cast<double>(h) * w);
    static constexpr TTerm kTerms[] = {{0.44, 0.91, 0.65}, {0.923, 1.96, 1.5}, {0.89, 1.01, 1}};
    const double features[] = {h / sp, w / sp, density};
    // With three terms, passing 0.85 needs all of them inside their intervals. Features 0.7, 1.4
    // and 0.95 give (0.95 + 0.9 + 0.95) / 3, about 0.93.
    if (Score(kTerms, features) > 0.85 && (m_whole || m_half)) {
        box.right = std::max(box.right, right - 1);
        return true;
    }
    m_whole = m_half = false;
    return false;
}

// On white the bounds of the white run are still filled in, which lets callers jump to its end to
// find the next ink. Outside the image both are 0, so such a scan stops.
bool CRestRecognizer::RowRun(int x, int y, int& start, int& end) const {
    start = end = 0;
    if (y < 0 || y >= m_image.Height() || x < 0 || x >= m_image.Width())
        return false;
    return m_image.GetRowRun(x, y, start, end) == kRunBlack;
}

bool CRestRecognizer::ColumnRun(int x, int y, int& start, int& end) const {
    start = end = 0;
    if (y < 0 || y >= m_image.Height() || x < 0 || x >= m_image.Width())
        return false;
    return m_image.GetColumnRun(y, x, start, end) == kRunBlack;
}

// The colour means something for the whole span only when the result is true. A row above or below
// the image counts as uniformly white, which stops growth there.
bool CRestRecognizer::RowUniform(int y, int x0, int x1, bool& black) const {
    int start = 0;
    int end = 0;
    if (y < 0 || y >= m_image.Height()) {
        black = false;
        return true;
    }
    black = RowRun(std::max(0, x0), y, start, end);
    if (x0 < 0 || x0 >= m_image.Width())
        return !black && x1 < 0;
    return end > x1;
}

bool CRestRecognizer::NearLine(int y, double within) const {
    for (int k = 0; k < 5; ++k)
        if (std::abs(y - m_lines.y[static_cast<std::size_t>(k)]) <= within)
            return true;
    return false;
}

// Gives the rows of the box lying more than the margin from every line, top to bottom, with empty
// pieces dropped. Lines at 100 and 120 with margin 6 yield 107 to 113 between them.
std::vector<std::pair<int, int>> CRestRecognizer::OffLineRanges(const TRect32& box, int margin) const {
    std::vector<std::pair<int, int>> ranges;
    const auto add = [&](int from, int to) {
        from = std::max(from, box.top);
        to = std::min(to, box.bottom);
        if (from <= to)
            ranges.emplace_back(from, to);
    };
    add(box.top, m_lines.y[0] - margin - 1);
    for (int k = 0; k < 4; ++k)
        add(m_lines.y[static_cast<std::size_t>(k)] + margin + 1,
            m_lines.y[static_cast<std::size_t>(k + 1)] - margin - 1);
    add(m_lines.y[4] + margin + 1, box.bottom);
    return ranges;
}

// Trims the bottom, then the top, always keeping one row; the result tells whether a white row was
// dropped at the top. Growth then takes in rows until a uniform one, black or white, or the limit.
// The bottom grows first and may use up the height the top could have had.
bool CRestRecognizer::FitRows(TRect32& box, int x0, int x1, bool grow) const {
    const double near = 0.3 * m_sp;
    // A row goes when it is white across the span, or black across it on a staff line. A row that is neither
    // uniform is judged by its neighbour towards the inside when that one spans the whole box.
    const auto drops = [&](int y, int inner) {
        bool black = false;
        if (RowUniform(y, x0, x1, black))
            return !black || NearLine(y, near);
        if (inner >= box.top && inner <= box.bottom && RowUniform(inner, box.left, box.right, black))
            return !black || NearLine(inner, near);
        return false;
    };
    while (box.bottom > box.top && drops(box.bottom, box.bottom - 1))
        --box.bottom;
    bool crossedWhite = false;
    while (box.top < box.bottom && drops(box.top, box.top + 1)) {
        bool black = false;
        if (RowUniform(box.top, x0, x1, black) && !black)
            crossedWhite = true;
        ++box.top;
    }
    if (!grow)
        return crossedWhite;
    bool black = false;
    while (box.bottom + 1 < m_image.Height() && box.bottom + 1 - box.top < m_limit &&
           !RowUniform(box.bottom + 1, x0, x1, black))
        ++box.bottom;
    while (box.top > 0 && box.bottom - (box.top - 1) < m_limit && !RowUniform(box.top - 1, x0, x1, black))
        --box.top;
    return crossedWhite;
}

bool CRestRecognizer::IsColumnWhite(int x, int top, int bottom) const {
    if (x < 0 || x >= m_image.Width())
        return true;
    top = std::max(0, top);
    bottom = std::min(m_image.Height() - 1, bottom);
    if (top > bottom)
        return true;
    int start = 0;
    int end = 0;
    return m_image.GetColumnRun(top, x, start, end) != kRunBlack && end > bottom;
}

// Each side stops on the first white column, not on the last inked one, unless the limit ends it
// sooner. Columns off the image count as white.
void CRestRecognizer::GrowSideways(TRect32& box, int top, int bottom) const {
    int right = box.right;
    while (!IsColumnWhite(right, top, bottom) && right - box.left < m_limit)
        ++right;
    int left = box.left;
    while (!IsColumnWhite(left, top, bottom) && right - left < m_limit)
        --left;
    box.left = left;
    box.right = right;
}

void CRestRecognizer::SpreadOffLines(TRect32& box) const {
    FitRows(box, box.left, box.right);
    const int margin = static_cast<int>(0.3 * m_sp);
    const bool onStave = box.bottom >= m_lines.y[0] - margin && box.top <= m_lines.y[4] + margin;
    // On the stave only the gaps between lines are examined; otherwise the ink of a staff line
    // would carry the box along it up to the limit.
    if (onStave) {
        for (const auto& [from, to] : OffLineRanges(box, margin))
            GrowSideways(box, from, to);
    } else {
        GrowSideways(box, box.top, box.bottom);
    }
    // GrowSideways stops on the white column left of the ink, so the edge steps back in. The right
    // edge stays where it stopped.
    ++box.left;
}

void CRestRecognizer::TrimLineColumns(TRect32& box) const {
    const auto ranges = OffLineRanges(box, static_cast<int>(0.35 * m_sp));
    // A column that holds ink only where the staff lines cross it.
    const auto linesOnly = [&](int x) {
        for (const auto& [from, to] : ranges)
            if (!IsColumnWhite(x, from, to))
                return false;
        for (int k = 0; k < 5; ++k) {
            const int y = m_lines.y[static_cast<std::size_t>(k)];
            int start = 0;
            int end = 0;
            // A black run of more than 10 pixels through a line is taken as part of the shape and
            // keeps the column. The figure is in pixels and does not scale with the spacing.
            if (y >= box.top && y <= box.bottom && ColumnRun(x, y, start, end) && end - start > 10)
                return false;
        }
        return true;
    };
    while (box.left < box.right && linesOnly(box.left))
        ++box.left;
    while (box.right > box.left && linesOnly(box.right))
        --box.right;
}

// Entry i belongs to row box.top + i, and rows outside the image stay 0. The reference is to a
// member that the next call overwrites, BlackInRect included, so copy it to keep two results.
const std::vector<int>& CRestRecognizer::Rows(const TRect32& box) {
    const int h = std::max(0, HeightOf(box));
    m_rows.assign(static_cast<std::size_t>(h), 0);
    for (int i = 0; i < h; ++i) {
        const int y = box.top + i;
        if (y < 0 || y >= m_image.Height())
            continue;
        const int from = std::max(0, box.left);
        const int to = std::min(m_image.Width(), box.right + 1);
        if (from < to)
            m_rows[static_cast<std::size_t>(i)] = CRleImage::CountBlack(from, to, m_image.RowLine(y));
    }
    return m_rows;
}

const std::vector<int>& CRestRecognizer::Columns(const TRect32& box) {
    const int w = std::max(0, WidthOf(box));
    m_columns.assign(static_cast<std::size_t>(w), 0);
    for (int i = 0; i < w; ++i) {
        const int x = box.left + i;
        if (x < 0 || x >= m_image.Width())
            continue;
        const int from = std::max(0, box.top);
        const int to = std::min(m_image.Height(), box.bottom + 1);
        if (from < to)
            m_columns[static_cast<std::size_t>(i)] = CRleImage::CountBlack(from, to, m_image.ColumnLine(x));
    }
    return m_columns;
}

int CRestRecognizer::BlackInRect(const TRect32& box) {
    int sum = 0;
    for (int n : Rows(box))
        sum += n;
    return sum;
}

double CRestRecognizer::HeightRatio(const TRect32& box, int k) const {
    return HeightOf(box) / (k * 0.85 * m_sp);
}

double CRestRecognizer::WidthRatio(const TRect32& box) const {
    const double a = (static_cast<double>(WidthOf(box)) / m_sp) / 1.12;
    return a > 1 ? 1 / a : a;
}

double CRestRecognizer::FullColumnsFeature(const TRect32& box) {
    const int h = HeightOf(box);
    const auto& columns = Columns(box);
    const auto full = std::count_if(columns.begin(), columns.end(), [h](int n) { return n >= h; });
    return 1 - static_cast<double>(full) / std::max(1, WidthOf(box));
}

double CRestRecognizer::FullRowsFeature(const TRect32& box) {
    const int w = WidthOf(box);
    const auto& rows = Rows(box);
    int full = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int y = box.top + static_cast<int>(i);
        // The tiny deduction makes a row exactly 0.3 of a space from a line count as off it: at
        // spacing 20, 6 pixels away.
        if (rows[i] >= w && !NearLine(y, 0.3 * m_sp - 1e-9))
            ++full;
    }
    return 1 - static_cast<double>(full) / std::max(1, HeightOf(box));
}

// Compares the ink counts of neighbouring columns. One change above the jump limit is enough, as
// is a second marked rise after a marked fall. At spacing 20 the limits are 15 and 6, so counts
// 10, 18, 9, 17 are broken: up 8, down 9, up 8. Successive rises without such a fall count as one.
bool CRestRecognizer::IsBroken(const TRect32& box) {
    const auto& columns = Columns(box);
    const int jump = m_sp < 20 ? m_sp : static_cast<int>(0.75 * m_sp);
    const int step = static_cast<int>(0.3 * m_sp);
    int rises = 0;
    bool canRise = true;
    for (std::size_t i = 0; i + 1 < columns.size(); ++i) {
        const int d = columns[i + 1] - columns[i];
        if (std::abs(d) > jump)
            return true;
        if (d > step && canRise) {
            if (++rises > 1)
                return true;
            canRise = false;
        } else if (d < -step) {
            canRise = true;
        }
    }
    return false;
}

}  // namespace corv
