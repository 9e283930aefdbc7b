/*
 * Sets up the page recognizer's tables and provides its small services: the page resolution, the
 * hand-over to the sign stage, a text dump of the results and rectangle clipping. The tables and
 * the grid are allocated once in the constructor, so the accessors and the dump can dereference
 * them before a page has been read.
 */
#include "recognition/driver/CPageRecognizer.h"

#include "imaging/RasterImage.h"

#include <sstream>

namespace corv {

CPageRecognizer::CPageRecognizer()
    : m_systems(std::make_unique<TSystemTable>()),
      m_barlines(std::make_unique<TBarlineTable>()),
      m_found(std::make_unique<TBarlineTable>()),
      m_space(std::make_unique<TBarlineTable>()),
      m_grid(std::make_unique<CMeasureGrid>(TPageScale{})) {}

int CPageRecognizer::PageDpi(const RasterImage& page) {
    const int dpi = (GetDpiX(page) + GetDpiY(page)) >> 1;
    return dpi > 0 ? dpi : 300;
}

void CPageRecognizer::RunGlyphDispatcher(const TSystemTable& staves) {
    if (m_signStage)
        m_signStage->RunGlyphDispatcher(m_image, staves, m_cancelled);
}

std::string CPageRecognizer::Dump() const {
    std::ostringstream out;
    out << "page " << m_desc.width << "x" << m_desc.height << " dpi " << m_nDpi << " unit " << m_nUnit << "\n";
    for (int i = 0; i < m_systems->count; ++i) {
        const TStaveEntry& e = (*m_systems).entries[i];
        out << "stave " << i << " x " << e.leftX << ".." << e.rightX << " spacing " << e.spacing << " flags "
            << e.systemFlags << "\n";
        const TBarlineBlock& block = (*m_barlines)[i];
        // Entry 0 is not a barline, so the listing starts at 1.
        for (int k = 1; k < block.NextFree(); ++k)
            out << "  barline " << block[k].left << ".." << block[k].right << " kind " << block[k].kind << "\n";
    }
    for (const TGridSystem& s : m_grid->Systems()) {
        out << "system " << s.firstStave << "+" << s.staveCount << " bars";
        for (int b : s.bars)
            out << " " << b;
        out << "\n";
    }
    return out.str();
}

int CPageRecognizer::ClipRectToPage(TRleRect& destination, const TRleRect& source, int width, int height) {
    if (IsRectEmpty16(source))
        return 0;
    // Each edge is limited separately, so a source wholly outside the page gives an empty
    // destination and 0.
    SetRect16(destination, std::max<int>(source.left, 0), std::max<int>(source.top, 0),
              std::min<int>(source.right, width), std::min<int>(source.bottom, height));
    return IsRectEmpty16(destination) ? 0 : 1;
}

// Compares the clipped result with the unclipped edges: a left edge of 2 grown by 5 becomes -3, is
// clipped to 0, and the answer is 0. If the resized rectangle is empty, ClipRectToPage returns
// early and rect keeps its old value.
int CPageRecognizer::InflateRectInPage(TRleRect& rect, int dx, int dy, int width, int height) {
    const TRect32 grown{rect.left - dx, rect.top - dy, rect.right + dx, rect.bottom + dy};
    TRleRect source;
    SetRect16(source, grown.left, grown.top, grown.right, grown.bottom);
    ClipRectToPage(rect, source, width, height);
    return rect.left == grown.left && rect.top == grown.top && rect.right == grown.right && rect.bottom == grown.bottom
               ? 1
               : 0;
}

}  // namespace corv
