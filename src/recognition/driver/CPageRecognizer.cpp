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

}  // namespace corv
