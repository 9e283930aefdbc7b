// The arpeggio collector: joining pieces into lines, the staves a line reaches and the search for a chord's line.

#include "recognition/localizers/CArpeggioCollector.h"

#include "recognition/driver/TSystemTable.h"

#include <cstdlib>

namespace corv {

void CArpeggioCollector::SetPage(const TSystemTable& staves, int stemTables) {
    m_staves = &staves;
    m_stemTables = stemTables;
}

bool CArpeggioCollector::AddLine(const TRect32& piece, int stave) {
    // Both means run over twice the pieces' widths.
    const double f = static_cast<double>(m_count) / (m_count + 1);
    const double doubled = 2.0 * (piece.right - piece.left) / (m_count + 1);
    m_meanWidth2 = doubled + f * m_meanWidth2;
    m_meanWidth1 = doubled + f * m_meanWidth1;
    for (int i = 0; i < m_count; ++i) {
        TLine& line = m_lines[static_cast<std::size_t>(i)];
        if (std::abs(line.rect.left - piece.left) >= m_meanWidth1)
            continue;
        if (std::abs(line.rect.top - piece.bottom) < m_meanWidth2) {
            line.rect.top = piece.top;
        } else if (std::abs(line.rect.bottom - piece.top) < m_meanWidth2) {
            line.rect.bottom = piece.bottom;
        } else {
            continue;
        }
        SetStaveRange(line, stave);
        return true;
    }
    if (m_count >= kMaxLines)
        return false;
    TLine& line = m_lines[static_cast<std::size_t>(m_count)];
    line = {};
    line.rect = piece;
    SetStaveRange(line, stave);
    ++m_count;
    return true;
}

void CArpeggioCollector::SetStaveRange(TLine& line, int stave) const {
    line.lowest = line.highest = stave;
    if (!m_staves)
        return;
    const auto linesOf = [&](int s) {
        TStaveLines lines{};
        lines.x = line.rect.left;
        InterpolateStaveLines(lines, m_staves->entries[static_cast<std::size_t>(s)]);
        return lines;
    };
    if (stave > 0 && stave - 1 < m_staves->count) {
        const TStaveLines above = linesOf(stave - 1);
        if (above.lineCount > 0 && line.rect.top < above.y[static_cast<std::size_t>(above.lineCount - 1)])
            line.lowest = stave - 1;
    }
    if (stave < m_stemTables - 1 && stave + 1 < m_staves->count) {
        const TStaveLines below = linesOf(stave + 1);
        if (below.lineCount > 0 && below.y[0] < line.rect.bottom)
            line.highest = stave + 1;
    }
}

bool CArpeggioCollector::FindForChord(int stave, const TRect32& chord, TRect32& rect, int& index) const {
    for (int i = 0; i < m_count; ++i) {
        const TLine& line = m_lines[static_cast<std::size_t>(i)];
        if (line.used || (line.lowest != stave && line.highest != stave))
            continue;
        if (std::abs(chord.left - line.rect.right) < 1.5 * m_meanWidth1 && chord.right > line.rect.right &&
            line.rect.bottom >= chord.top && chord.bottom >= line.rect.top) {
            rect = line.rect;
            index = i;
            return true;
        }
    }
    return false;
}

void CArpeggioCollector::Take(int index, CArpeggioChunk* chunk) {
    if (index < 0 || index >= m_count)
        return;
    TLine& line = m_lines[static_cast<std::size_t>(index)];
    line.used = true;
    line.chunk = chunk;
}

void CArpeggioCollector::ClearUsed() {
    for (int i = 0; i < m_count; ++i)
        m_lines[static_cast<std::size_t>(i)].used = false;
}

}  // namespace corv
