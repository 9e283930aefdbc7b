// Volta brackets of the long-symbol localizer: a seed run of the top-down scan tried as the top line of a volta,
// its hooks measured, the numbers under its line read, and the voltas handed to the score builder.

#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/CLongSymbolLocalizer.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/ISymbolHandOver.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace corv {

namespace {

bool Contains(const TRect32& outer, const TRect32& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// The mask bit a recognised number's first character gives: "1", "I" and "l" pass 1, "2" to "8" their pass; 0
// for anything else.
std::uint8_t VoltaNumberBit(const std::string& text) {
    if (text.empty())
        return 0;
    const char c = text.front();
    if (c == '1' || c == 'I' || c == 'l')
        return CEnding::NumberBit(1);
    if (c >= '2' && c <= '8')
        return CEnding::NumberBit(c - '0');
    return 0;
}

}  // namespace

bool CLongSymbolLocalizer::TryVolta(const TRect32& seed) {
    const int y = seed.top;
    const int xm = (seed.left + seed.right) / 2;
    const TStaveFigures& own = F();
    if (y <= own.Bottom(xm) + own.d && y >= own.Top(xm) - own.d)
        return false;
    // A bracket below the stave stands over the next one.
    int stave = m_stave;
    if (y > own.Bottom(seed.left)) {
        if (stave + 1 >= static_cast<int>(m_staves.size()) || !m_staves[static_cast<std::size_t>(stave + 1)].valid)
            return false;
        ++stave;
    }
    const int searched = m_stave;
    SelectStave(stave);
    const TStaveFigures& f = F();
    const auto found = [&]() {
        if (y <= f.Bottom(xm) + f.d && y >= f.Top(xm) - f.d)
            return false;
        if (MeanLineThickness(seed.left, y, seed.right, f) >= 0.9 * f.B)
            return false;  // a beam or a thick bar
        TRect32 line = seed;
        int topRow = y;
        RefineLine(line, true, topRow);
        if (y - topRow > f.B)
            return false;
        if (m_stave > 0 && topRow < m_staves[static_cast<std::size_t>(m_stave - 1)].Bottom(line.left))
            return false;
        if (line.right - line.left < 5 * f.T || IsInVolta(seed) || CrossesVolta(seed))
            return false;
        const int hl = VoltaHook(line.left, line.left + f.T / 2 - 1, y);
        if (hl < 0 || f.Top(line.left) < y + hl)
            return false;
        const int hr = VoltaHook(line.right - f.T / 2 + 1, line.right - 1, y);
        if (hr < 0)
            return false;
        CEnding ending;
        ending.stave = m_stave;
        ending.leftHook = hl >= 1.5 * f.d;
        ending.rightHook = hr >= 1.5 * f.d;
        if (!ending.leftHook && !ending.rightHook)
            return false;
        ending.box = {line.left, y, line.right, y + std::max(hl, hr)};
        TRect32 guitar = ending.box;
        if (m_pageLocalizer.FindGuitarCovering(guitar) && Contains(guitar, ending.box))
            return false;
        if (f.Top(line.left) < ending.box.bottom)
            return false;
        if (ending.leftHook)
            ReadVoltaNumbers(ending);
        m_endings.push_back(ending);
        return true;
    }();
    SelectStave(searched);
    return found;
}

int CLongSymbolLocalizer::VoltaHook(int first, int last, int y) const {
    const int B = F().B;
    int hook = 0;
    for (int x = first; x <= last; ++x) {
        int a = 0;
        int b = 0;
        if (m_image->GetColumnRun(y + 1, x, a, b) != kRunBlack) {
            // A line of one row: what hangs from it must start within B rows below it.
            if (b - y >= B)
                return -1;
            if (m_image->GetColumnRun(b + 1, x, a, b) != kRunBlack)
                continue;
        }
        hook = std::max(hook, b - std::max(y, a));
    }
    return hook;
}

double CLongSymbolLocalizer::MeanLineThickness(int left, int y, int right, const TStaveFigures& f) const {
    int columns = 0;
    long long sum = 0;
    for (int x = left; x < right; ++x) {
        if (m_image->IsBlack(x, y) == 0)
            continue;
        int a = 0;
        int b = 0;
        m_image->GetColumnRun(y, x, a, b);
        sum += std::min(b - a, f.B);
        ++columns;
    }
    return columns == 0 ? 0.0 : static_cast<double>(sum) / columns;
}

bool CLongSymbolLocalizer::IsInVolta(const TRect32& rect) const {
    return std::any_of(m_endings.begin(), m_endings.end(), [&](const CEnding& e) { return Contains(e.box, rect); });
}

bool CLongSymbolLocalizer::CrossesVolta(const TRect32& seed) const {
    // The rows below a line's top row can start or end a pixel beyond it (the rounded ends of a printed line):
    // such a run is the stored line again, not another volta.
    return std::any_of(m_endings.begin(), m_endings.end(), [&](const CEnding& e) {
        return seed.top >= e.box.top && seed.top <= e.box.bottom && seed.left <= e.box.right &&
               seed.right >= e.box.left;
    });
}

void CLongSymbolLocalizer::ReadVoltaNumbers(CEnding& ending) {
    if (ending.stave < 0 || ending.stave >= static_cast<int>(m_staves.size()))
        return;
    const TStaveFigures& f = m_staves[static_cast<std::size_t>(ending.stave)];
    const TRect32& box = ending.box;
    // The text area: from the line down to half the bracket's height below it, ending above the stave.
    TRect32 area{box.left, box.top, box.right, box.bottom + (box.bottom - box.top) / 2};
    area.bottom = std::min(area.bottom, f.Top((box.left + box.right) / 2) - 1);
    ClipRect(area, m_image->Width(), m_image->Height());
    // A box ending so near the stave that no row is left below the line reads nothing.
    if (area.bottom - area.top <= 0 || area.right - area.left <= 0)
        return;
    const auto profile = [&](bool rows, int& min, int& max) {
        TRleRect rect;
        SetRect16(rect, area.left, area.top, area.right, area.bottom);
        std::vector<int> counts;
        int mean = 0;
        if (rows)
            m_image->RowProfile(rect, min, max, mean, counts);
        else
            m_image->ColumnProfile(rect, min, max, mean, counts);
        return counts;
    };
    int min = 0;
    int max = 0;
    // The line's lowest row: the first row from the middle of the area upward that is mostly black.
    const std::vector<int> rows = profile(true, min, max);
    if (rows.size() != static_cast<std::size_t>(area.bottom - area.top))
        return;
    const int th = std::min((area.right - area.left) / 2, (min + max) / 2);
    for (int i = (area.bottom - area.top) / 2; i >= 0; --i)
        if (rows[static_cast<std::size_t>(i)] > th) {
            area.top += i;
            break;
        }
    // The left hook ends at the first column from the left that is mostly white.
    const std::vector<int> columns = profile(false, min, max);
    if (columns.size() != static_cast<std::size_t>(area.right - area.left))
        return;
    const int tw = std::min((area.bottom - area.top) / 2, (min + max) / 2);
    for (int i = 0; i < (area.right - area.left) / 2; ++i)
        if (columns[static_cast<std::size_t>(i)] < tw) {
            area.left += i;
            break;
        }
    const int top = area.top + 1;
    int x0 = area.left + 1;
    for (const TTextResult& result : m_lineReader(*m_image, {area.left + 1, top, area.right - 1, area.bottom - 1})) {
        // A number lies within two staff spaces right of the previous one and below the line.
        if (result.left - x0 >= 2 * f.d || result.top - top >= 2 * f.d)
            continue;
        const std::uint8_t bit = VoltaNumberBit(result.text);
        if (bit == 0)
            continue;
        ending.numbers |= bit;
        x0 = result.right;
    }
}

void CLongSymbolLocalizer::HandOverEndings(ISymbolHandOver& builder, int cursor) {
    for (const CEnding& ending : m_endings) {
        if (!builder.SelectStave(cursor, ending.stave))
            continue;
        // A bracket over a chord diagram is the diagram's frame.
        TRect32 guitar = ending.box;
        if (m_pageLocalizer.FindGuitarCovering(guitar))
            continue;
        builder.AddEnding(cursor, ending.box, ending.leftHook, ending.rightHook, ending.numbers);
    }
}

}  // namespace corv
