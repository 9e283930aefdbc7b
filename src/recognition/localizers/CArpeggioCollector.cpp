// The arpeggio collector: joining pieces into lines, the staves a line reaches and the search for a chord's line.

#include "recognition/localizers/CArpeggioCollector.h"

#include "recognition/driver/ISymbolHandOver.h"
#include "recognition/driver/TSystemTable.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace corv {

// Gathers vertical pieces into lines while a page is read, then turns each line standing before a
// chord into an arpeggio. SetPage has to come before AddLine, because the stave range of a line is
// worked out as each piece arrives. MakeArpeggios then walks the staves downwards, pairing
// FindForChord with Take. The used flag lasts for one stave, while the chunk pointer lasts for the
// whole walk and links the arpeggios of one line across staves.
void CArpeggioCollector::SetPage(const TSystemTable& staves, int stemTables) {
    m_staves = &staves;
    m_stemTables = stemTables;
}

bool CArpeggioCollector::AddLine(const TRect32& piece, int stave) {
    // Both means run over twice the pieces' widths.
    const double f = static_cast<double>(m_count) / (m_count + 1);
    // The weight is the number of lines, not of pieces. With no lines the old mean drops out: a
    // first piece 10 wide gives 20, and a second one 6 wide gives 12 / 2 + 20 / 2 = 16. The new
    // piece thus already counts in the limits it is tested against below.
    const double doubled = 2.0 * (piece.right - piece.left) / (m_count + 1);
    m_meanWidth2 = doubled + f * m_meanWidth2;
    m_meanWidth1 = doubled + f * m_meanWidth1;
    for (int i = 0; i < m_count; ++i) {
        TLine& line = m_lines[static_cast<std::size_t>(i)];
        if (std::abs(line.rect.left - piece.left) >= m_meanWidth1)
            continue;
        // The piece lies above the line, so only the top moves; left and right stay those of the
        // line's first piece.
        if (std::abs(line.rect.top - piece.bottom) < m_meanWidth2) {
            line.rect.top = piece.top;
        } else if (std::abs(line.rect.bottom - piece.top) < m_meanWidth2) {
            line.rect.bottom = piece.bottom;
        } else {
            continue;
        }
        // The longer line may now reach another stave, so the range is worked out afresh, starting
        // from this piece's stave.
        SetStaveRange(line, stave);
        return true;
    }
    if (m_count >= kMaxLines)
        return false;
    TLine& line = m_lines[static_cast<std::size_t>(m_count)];
    // Emptying the list only resets the count, so the slot may still hold the used flag and chunk
    // of an earlier line.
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
    // Also keeps the index into the stave entries in range.
    if (stave > 0 && stave - 1 < m_staves->count) {
        const TStaveLines above = linesOf(stave - 1);
        // Rows grow downwards: the line reaches the stave above once its top passes that stave's
        // bottom line.
        if (above.lineCount > 0 && line.rect.top < above.y[static_cast<std::size_t>(above.lineCount - 1)])
            line.lowest = stave - 1;
    }
    // The stave below counts only if it has a stem table.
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
        // With a mean of 16 the edges must be less than 24 pixels apart. The chord may overlap the
        // line, as long as it extends further right.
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

// The chunk pointers stay, since the next stave's arpeggio is chained to them.
void CArpeggioCollector::ClearUsed() {
    for (int i = 0; i < m_count; ++i)
        m_lines[static_cast<std::size_t>(i)].used = false;
}

namespace {

// The page rectangle of an event's voice chunks that were read from the page; false when none was.
bool EventRect(const CVerticalEventChunk& event, TRect32& rect) {
    bool found = false;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* chunk = event.GetVoiceChunk(slot);
        if (!chunk || !chunk->GetSourceImageRect().HasImage())
            continue;
        const SourceImageRect& source = chunk->GetSourceImageRect();
        if (!found) {
            rect = {source.left, source.top, source.right, source.bottom};
            found = true;
            continue;
        }
        rect.left = std::min(rect.left, source.left);
        rect.top = std::min(rect.top, source.top);
        rect.right = std::max(rect.right, source.right);
        rect.bottom = std::max(rect.bottom, source.bottom);
    }
    return found;
}

}  // namespace

bool CArpeggioCollector::MakeArpeggios(ISymbolHandOver& builder, int cursor) {
    if (m_count == 0)
        return true;  // nothing to hand over: the builder's cursor stays where it is
    if (!builder.SelectStave(cursor, 0)) {
        // The lines are dropped on failure too, so none carry over into a later call.
        m_count = 0;
        return false;
    }
    std::vector<CMeasureChunk*> chunks;
    // The page's staves bound the walk: a hand-over may accept any stave index.
    const int staves = m_staves ? std::min(m_staves->count, kMaxStaves) : kMaxStaves;
    for (int stave = 0; stave < staves && builder.SelectStave(cursor, stave); ++stave) {
        chunks.clear();
        builder.CollectStaveChunks(chunks, cursor);
        for (CMeasureChunk* chunk : chunks) {
            auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
            TRect32 chord{};
            TRect32 line{};
            int index = -1;
            // The tests run in this order because each needs the result of the one before; index
            // is valid only when all pass.
            if (!event || !EventRect(*event, chord) || !FindForChord(stave, chord, line, index))
                continue;
            // An event that has an arpeggio already leaves the line free for the next chord.
            if (CArpeggioChunk* made =
                    builder.AddArpeggio(cursor, *event, line, m_lines[static_cast<std::size_t>(index)].chunk))
                Take(index, made);
        }
        ClearUsed();
    }
    m_count = 0;
    return true;
}

}  // namespace corv
