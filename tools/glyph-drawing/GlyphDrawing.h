#pragma once
// Drawing of music glyphs for the table-fitting tools (tri-train, mark-fit): FreeType glyphs of the engraver's
// music font (by glyph name) and of a font of the standard music layout (by code point), a coverage canvas
// damaged as a scan is, and its page in the form the run image builds from.

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace corv::tools {

enum class Sym {
    Head,
    OpenHead,
    Flag,
    Sharp,
    Flat,
    Natural,
    Coda,
    Segno,
    RestQuarter,
    RestEighth,
    RestSixteenth,
    ClefG,
    ClefF,
    ClefC,
    Fermata,
    DynF,
    DynP,
    DynM,
    DynS,
    DynZ,
    Common,
    Digit0,
    PedalPress,
    PedalRelease,
};

// A gray glyph image: coverage 0..255, its origin's offset from the top-left.
struct TGlyph {
    int width = 0;
    int height = 0;
    int left = 0;        // pen x to the first column
    int top = 0;         // baseline to the first row (positive upwards)
    double advance = 0;  // pen x to the next glyph
    std::vector<std::uint8_t> gray;
};

class CFont {
public:
    CFont(FT_Library library, const std::string& path, bool smufl) : m_smufl(smufl) {
        if (FT_New_Face(library, path.c_str(), 0, &m_face) != 0)
            m_face = nullptr;
    }
    ~CFont() {
        if (m_face)
            FT_Done_Face(m_face);
    }
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    bool Valid() const { return m_face != nullptr; }

    // The glyph of `sym` drawn with `spacePx` pixels per staff space (0 size when the font lacks it).
    TGlyph Render(Sym sym, double spacePx, int digit = 0) {
        TGlyph g;
        const FT_UInt index = IndexOf(sym, digit);
        if (!m_face || index == 0)
            return g;
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(std::lround(spacePx * EmPerSpace())));
        return Load(index);
    }

    // A character of a text font through its character map at the pixel size `em`.
    TGlyph RenderChar(char32_t c, double em) {
        TGlyph g;
        const FT_UInt index = m_face ? FT_Get_Char_Index(m_face, c) : 0;
        if (index == 0)
            return g;
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(std::lround(em)));
        return Load(index);
    }

private:
    TGlyph Load(FT_UInt index) {
        TGlyph g;
        if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return g;
        const FT_Bitmap& b = m_face->glyph->bitmap;
        g.width = static_cast<int>(b.width);
        g.height = static_cast<int>(b.rows);
        g.left = m_face->glyph->bitmap_left;
        g.top = m_face->glyph->bitmap_top;
        g.advance = m_face->glyph->advance.x / 64.0;
        g.gray.resize(static_cast<std::size_t>(g.width) * g.height);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                g.gray[static_cast<std::size_t>(y) * g.width + x] = b.buffer[y * b.pitch + x];
        return g;
    }

    // Pixels of em per staff space: four for a font of the standard music layout; for the engraver's font
    // measured once from its filled head, which is one staff space high.
    double EmPerSpace() {
        if (m_smufl)
            return 4.0;
        if (m_emPerSpace == 0) {
            m_emPerSpace = 1;  // during the measurement
            const TGlyph head = Render(Sym::Head, 100.0);
            m_emPerSpace = head.height > 0 ? 100.0 / head.height : 4.0;
        }
        return m_emPerSpace;
    }

    FT_UInt IndexOf(Sym sym, int digit) const {
        static const std::map<Sym, std::pair<char32_t, const char*>> names = {
            {Sym::Head, {0xE0A4, "noteheads.s2"}},
            {Sym::OpenHead, {0xE0A3, "noteheads.s1"}},
            {Sym::Flag, {0xE240, "flags.u3"}},
            {Sym::Sharp, {0xE262, "accidentals.sharp"}},
            {Sym::Flat, {0xE260, "accidentals.flat"}},
            {Sym::Natural, {0xE261, "accidentals.natural"}},
            {Sym::Coda, {0xE048, "scripts.coda"}},
            {Sym::Segno, {0xE047, "scripts.segno"}},
            {Sym::RestQuarter, {0xE4E5, "rests.2"}},
            {Sym::RestEighth, {0xE4E6, "rests.3"}},
            {Sym::RestSixteenth, {0xE4E7, "rests.4"}},
            {Sym::ClefG, {0xE050, "clefs.G"}},
            {Sym::ClefF, {0xE062, "clefs.F"}},
            {Sym::ClefC, {0xE05C, "clefs.C"}},
            {Sym::Fermata, {0xE4C0, "scripts.ufermata"}},
            {Sym::DynF, {0xE522, "f"}},
            {Sym::DynP, {0xE520, "p"}},
            {Sym::DynM, {0xE521, "m"}},
            {Sym::DynS, {0xE524, "s"}},
            {Sym::DynZ, {0xE525, "z"}},
            {Sym::Common, {0xE08A, "timesig.C44"}},
            {Sym::PedalPress, {0xE650, "pedal.Ped"}},
            {Sym::PedalRelease, {0xE655, "pedal.*"}},
        };
        static const char* const digitNames[] = {"zero", "one", "two",   "three", "four",
                                                 "five", "six", "seven", "eight", "nine"};
        if (sym == Sym::Digit0) {
            if (m_smufl)
                return FT_Get_Char_Index(m_face, 0xE080 + static_cast<FT_ULong>(digit));
            return FT_Get_Name_Index(m_face, const_cast<char*>(digitNames[digit]));
        }
        const auto& entry = names.at(sym);
        if (m_smufl)
            return FT_Get_Char_Index(m_face, entry.first);
        return FT_Get_Name_Index(m_face, const_cast<char*>(entry.second));
    }

    FT_Face m_face = nullptr;
    bool m_smufl;
    double m_emPerSpace = 0;
};

// A coverage canvas (0..1), degraded and thresholded into a bilevel page.
struct TDegrade {
    double threshold = 0.5;
    bool blur = false;
    double noise = 0;
    int grow = 0;  // 1 dilate, -1 erode
};

class CCanvas {
public:
    CCanvas(int w, int h) : width(w), height(h), cover(static_cast<std::size_t>(w) * h, 0.0F) {}
    void Put(int x, int y, float v) {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            float& c = cover[static_cast<std::size_t>(y) * width + x];
            c = std::max(c, v);
        }
    }
    float At(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0F : cover[static_cast<std::size_t>(y) * width + x];
    }
    // A filled box over [x0, x1) x [y0, y1) in real coordinates, its edges antialiased by area.
    void Box(double x0, double y0, double x1, double y1) {
        for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y)
            for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x) {
                const double cx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
                const double cy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
                if (cx > 0 && cy > 0)
                    Put(x, y, static_cast<float>(cx * cy));
            }
    }
    // A straight stroke of `thick` pixels from (x0, y0) to (x1, y1).
    void Stroke(double x0, double y0, double x1, double y1, double thick) {
        const double len = std::hypot(x1 - x0, y1 - y0);
        const int steps = std::max(1, static_cast<int>(len * 2));
        for (int i = 0; i <= steps; ++i) {
            const double x = x0 + (x1 - x0) * i / steps;
            const double y = y0 + (y1 - y0) * i / steps;
            Box(x - thick / 2, y - thick / 2, x + thick / 2, y + thick / 2);
        }
    }
    // The glyph with its pen origin at (x, baseline y); returns its ink box left, top, right, bottom.
    std::array<int, 4> Glyph(const TGlyph& g, double x, double y) {
        const int gx = static_cast<int>(std::lround(x)) + g.left;
        const int gy = static_cast<int>(std::lround(y)) - g.top;
        for (int j = 0; j < g.height; ++j)
            for (int i = 0; i < g.width; ++i) {
                const std::uint8_t v = g.gray[static_cast<std::size_t>(j) * g.width + i];
                if (v)
                    Put(gx + i, gy + j, v / 255.0F);
            }
        return {gx, gy, gx + g.width, gy + g.height};
    }

    // The bilevel ink of the canvas after `d`.
    std::vector<std::uint8_t> Ink(const TDegrade& d, std::mt19937& random) const {
        std::vector<float> c = cover;
        if (d.blur) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    float sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            sum += At(x + dx, y + dy) * (dx == 0 && dy == 0 ? 4.0F : dx == 0 || dy == 0 ? 2.0F : 1.0F);
                    c[static_cast<std::size_t>(y) * width + x] = sum / 16.0F;
                }
        }
        std::vector<std::uint8_t> ink(c.size());
        for (std::size_t i = 0; i < c.size(); ++i)
            ink[i] = c[i] >= d.threshold ? 1 : 0;
        if (d.grow != 0) {
            std::vector<std::uint8_t> out = ink;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    int n = 0;
                    for (const auto& o : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                        const int xx = x + o.first;
                        const int yy = y + o.second;
                        n += xx >= 0 && yy >= 0 && xx < width && yy < height
                                 ? ink[static_cast<std::size_t>(yy) * width + xx]
                                 : 0;
                    }
                    std::uint8_t& v = out[static_cast<std::size_t>(y) * width + x];
                    if (d.grow > 0 && n >= 2)
                        v = 1;
                    if (d.grow < 0 && n <= 2)
                        v = 0;
                }
            ink.swap(out);
        }
        if (d.noise > 0) {
            std::uniform_real_distribution<double> u(0, 1);
            for (auto& v : ink)
                if (u(random) < d.noise)
                    v = v ? 0 : 1;
        }
        return ink;
    }

    int width;
    int height;
    std::vector<float> cover;
};

// The page as the run image builds from it: bottom-up rows, ink clear.
struct TPage {
    TRleBitmapDesc desc;
    std::vector<std::uint8_t> bits;
};

// The ink (one byte a pixel, rows top-down) as the run image builds from it.
TPage ToPage(const std::vector<std::uint8_t>& ink, int w, int h);

// Uniform draws of the tools' one seeded generator.
double Uniform(std::mt19937& random, double a, double b);
int Pick(std::mt19937& random, int a, int b);

// A scan's damage: a quarter of the draws clean, the others with threshold jitter, blur, noise, or one pixel
// grown or eaten; `heldOut` damages harder than anything drawn for training.
TDegrade RandomDegrade(std::mt19937& random, bool heldOut);

// A stave record of five lines `s` pixels apart from column `left` to `right`, its top line at row `top`.
TStaveEntry StaveEntryAt(int s, int left, int right, int top);

}  // namespace corv::tools
