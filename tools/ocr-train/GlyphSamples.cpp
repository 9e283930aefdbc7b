/*
 * Glyphs are gathered as FreeType coverage on a float canvas, then blurred, thresholded, cropped,
 * thickened or thinned, crossed by a line and speckled, in that order. The renderer works on the
 * single face it holds, so OpenFont must succeed before anything can be drawn. Blobs and line
 * pieces need no font: they are drawn straight into a buffer of 0 and 1 bytes, which ToImage also
 * converts for the glyphs. Random choices use the caller's generator, so adding or removing a draw
 * changes the samples that follow.
 */
#include "GlyphSamples.h"

#include <algorithm>
#include <cmath>

namespace corv::tools {

namespace {

// White pixels left around the cropped ink on each side. Dilation grows ink by one pixel, so it
// still fits.
constexpr int kMargin = 4;

std::unique_ptr<CImage> ToImage(const std::vector<std::uint8_t>& ink, int width, int height) {
    auto image = std::make_unique<CImage>(width, height);
    if (!image->IsValid())
        return nullptr;
    image->Fill(0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (ink[static_cast<std::size_t>(y * width + x)] != 0)
                image->SetPixel(x, y, 1);
    return image;
}

// Grows or shrinks ink by one pixel, looking at each pixel and its four direct neighbours. The
// bytes must be 0 or 1, because they are summed and compared with a count.
void Morph(std::vector<std::uint8_t>& ink, int width, int height, bool dilate) {
    // Neighbours are read from this copy; reading the changing buffer would let one dilation
    // spread across the whole row.
    const std::vector<std::uint8_t> source = ink;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int set = 0;
            int seen = 0;
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;
                ++seen;
                set += source[static_cast<std::size_t>(ny * width + nx)];
            }
            // Neighbours outside the image are not counted, so erosion keeps a corner pixel when
            // all three pixels seen there are set.
            ink[static_cast<std::size_t>(y * width + x)] = dilate ? (set > 0 ? 1 : 0) : (set == seen ? 1 : 0);
        }
}

}  // namespace

// The order matters: nine digits and 26 small letters fill indices 0 to 34, the range from which
// BuildTrainingSet picks its touching pairs.
std::vector<TTrainingClass> TrainingClasses() {
    std::vector<TTrainingClass> classes;
    for (char c = '1'; c <= '9'; ++c)
        classes.push_back({std::string(1, c), {static_cast<char32_t>(c)}});
    for (char c = 'a'; c <= 'z'; ++c) {
        // The small letter stays first in the list, and the touching pairs draw only that first
        // character.
        TTrainingClass entry{std::string(1, c), {static_cast<char32_t>(c)}};
        if (std::string_view("copsuvwxz").find(c) != std::string_view::npos)
            entry.characters.push_back(static_cast<char32_t>(c - 'a' + 'A'));
        if (c == 'o')
            entry.characters.push_back(U'0');
        classes.push_back(entry);
    }
    // The underscore keeps a capital's label apart from the small letter's: "_A" beside "a".
    for (char c : std::string_view("ABDEFGHIJKLMNQRTY"))
        classes.push_back({std::string("_") + c, {static_cast<char32_t>(c)}});
    const std::string_view codes = "adefhijlmnqrst";
    const std::u32string_view marks = U"'.!%#:;(-&?)/=";
    // Codes and marks are matched by position, so "sa" is the apostrophe and "sd" the full stop.
    // Both strings must keep the same length and order.
    for (std::size_t i = 0; i < codes.size(); ++i)
        classes.push_back({std::string("s") + codes[i], {marks[i]}});
    classes.push_back({"gs", {U'\u00DF'}});
    return classes;
}

TDegradation RandomDegradation(std::mt19937& random, double strength) {
    TDegradation d;
    // Returns before any draw, so a clean sample does not advance the generator.
    if (strength <= 0)
        return d;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    d.rotationDegrees = (unit(random) * 4 - 2) * strength;
    // At strength 1 the threshold lies between 0.3 and 0.7; a low one fattens the glyph, a high
    // one thins it.
    d.threshold = 0.5 + (unit(random) - 0.5) * 0.4 * strength;
    d.blur = unit(random) < 0.3 * strength;
    const double morph = unit(random);
    // One draw decides both cases, so they exclude each other: at strength 1, below 0.12 erodes,
    // above 0.88 dilates, and the rest leaves the ink alone.
    d.erodeDilate = morph < 0.12 * strength ? -1 : (morph > 1 - 0.12 * strength ? 1 : 0);
    d.noise = unit(random) < 0.3 * strength ? 0.01 * unit(random) : 0;
    d.staffLine = unit(random) < 0.08 * strength;
    return d;
}

CGlyphRenderer::CGlyphRenderer() {
    FT_Init_FreeType(&m_library);
}

CGlyphRenderer::~CGlyphRenderer() {
    if (m_face != nullptr)
        FT_Done_Face(m_face);
    // The library goes last, because FT_Done_FreeType also discards the faces opened from it.
    FT_Done_FreeType(m_library);
}

bool CGlyphRenderer::OpenFont(const std::string& path) {
    if (m_face != nullptr)
        FT_Done_Face(m_face);
    // Cleared before the new attempt, so that after a failure neither the destructor nor the next
    // OpenFont releases the old face twice.
    m_face = nullptr;
    return FT_New_Face(m_library, path.c_str(), 0, &m_face) == 0;
}

bool CGlyphRenderer::HasGlyph(char32_t character) const {
    return GlyphOfCharacter(character) != 0;
}

unsigned CGlyphRenderer::GlyphOfCharacter(char32_t character) const {
    return m_face != nullptr ? FT_Get_Char_Index(m_face, character) : 0;
}

unsigned CGlyphRenderer::GlyphOfName(const std::string& name) const {
    if (m_face == nullptr || !FT_HAS_GLYPH_NAMES(m_face))
        return 0;
    return FT_Get_Name_Index(m_face, name.c_str());
}

std::unique_ptr<CImage> CGlyphRenderer::Render(const std::u32string& text, int em, const TDegradation& degradation,
                                               std::mt19937& random, int kerning) {
    if (m_face == nullptr)
        return nullptr;
    // A character the font lacks maps to glyph 0, which is what loading the character draws too.
    std::vector<unsigned> glyphs;
    for (char32_t c : text)
        glyphs.push_back(GlyphOfCharacter(c));
    return RenderGlyphs(glyphs, em, degradation, random, kerning);
}

std::unique_ptr<CImage> CGlyphRenderer::RenderGlyphs(const std::vector<unsigned>& glyphs, int em,
                                                     const TDegradation& degradation, std::mt19937& random,
                                                     int kerning) {
    if (m_face == nullptr || FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(em)) != 0)
        return nullptr;
    const double angle = degradation.rotationDegrees * M_PI / 180;
    FT_Matrix matrix;
    // FreeType takes 16.16 fixed point, where 0x10000 is 1.0. For 2 degrees the cosine becomes
    // 65496 and the sine 2287.
    matrix.xx = static_cast<FT_Fixed>(std::cos(angle) * 0x10000);
    matrix.xy = static_cast<FT_Fixed>(-std::sin(angle) * 0x10000);
    matrix.yx = static_cast<FT_Fixed>(std::sin(angle) * 0x10000);
    matrix.yy = static_cast<FT_Fixed>(std::cos(angle) * 0x10000);
    FT_Set_Transform(m_face, &matrix, nullptr);

    // Room for overhang and rotation: two glyphs at em 20 get a canvas of 160 by 60, with the
    // baseline at row 40 and the pen starting at column 20. Pixels beyond it are clipped.
    const int width = static_cast<int>(glyphs.size()) * em * 2 + 4 * em;
    const int height = 3 * em;
    const int baseline = 2 * em;
    std::vector<float> coverage(static_cast<std::size_t>(width * height), 0.0f);
    int pen = em;
    for (unsigned glyph : glyphs) {
        if (FT_Load_Glyph(m_face, glyph, FT_LOAD_RENDER) != 0)
            return nullptr;
        const FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int x = pen + slot->bitmap_left + static_cast<int>(column);
                // bitmap_top counts upwards from the baseline while rows count downwards: with
                // baseline 40 and a top of 14, the bitmap starts at row 26.
                const int y = baseline - slot->bitmap_top + static_cast<int>(row);
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                const float value = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column] / 255.0f;
                float& cell = coverage[static_cast<std::size_t>(y * width + x)];
                // Taking the maximum keeps overlapping glyphs within full coverage and stops the
                // empty part of one bitmap from erasing its neighbour.
                cell = std::max(cell, value);
            }
        // The advance is in 1/64 pixel: 640 gives 10 pixels, and a kerning of -1 makes it 9.
        pen += static_cast<int>(slot->advance.x >> 6) + kerning;
    }
    FT_Set_Transform(m_face, nullptr, nullptr);

    // A 3 by 3 mean, read from a copy so that blurred values are not blurred again. A line one
    // pixel wide drops to about 0.33 and vanishes at a threshold of 0.5.
    if (degradation.blur) {
        const std::vector<float> source = coverage;
        for (int y = 1; y + 1 < height; ++y)
            for (int x = 1; x + 1 < width; ++x) {
                float sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += source[static_cast<std::size_t>((y + dy) * width + x + dx)];
                coverage[static_cast<std::size_t>(y * width + x)] = sum / 9;
            }
    }
    // The bounds start inside out, so the first ink pixel sets all four; right stays -1 when
    // nothing reaches the threshold.
    int left = width;
    int top = height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (coverage[static_cast<std::size_t>(y * width + x)] >= degradation.threshold) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return nullptr;
    // Ink in columns 30 to 41 gives a width of 20, and column 30 moves to column 4.
    const int w = right - left + 1 + 2 * kMargin;
    const int h = bottom - top + 1 + 2 * kMargin;
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(w * h), 0);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (coverage[static_cast<std::size_t>(y * width + x)] >= degradation.threshold)
                ink[static_cast<std::size_t>((y - top + kMargin) * w + x - left + kMargin)] = 1;
    // Done before the line and the noise, so neither is thickened or eaten away.
    if (degradation.erodeDilate != 0)
        Morph(ink, w, h, degradation.erodeDilate > 0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    if (degradation.staffLine) {
        const int thickness = 1 + static_cast<int>(unit(random) * 2);
        // With h 20 and thickness 2 the line starts at rows 4 to 13, so it stays within the height
        // of the cropped ink.
        const int y = kMargin + static_cast<int>(unit(random) * (h - 2 * kMargin - thickness));
        for (int j = y; j < y + thickness; ++j)
            for (int x = 1; x < w - 1; ++x)
                ink[static_cast<std::size_t>(j * w + x)] = 1;
    }
    // Every pixel takes one draw, margin included, so specks appear in the white as well as holes
    // in the ink.
    if (degradation.noise > 0)
        for (auto& pixel : ink)
            if (unit(random) < degradation.noise)
                pixel = pixel != 0 ? 0 : 1;
    return ToImage(ink, w, h);
}

std::unique_ptr<CImage> NoiseBlob(std::mt19937& random, int size) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int w = std::max(4, static_cast<int>(size * (0.3 + unit(random))));
    const int h = std::max(4, static_cast<int>(size * (0.3 + unit(random))));
    std::vector<std::uint8_t> ink(static_cast<std::size_t>((w + 8) * (h + 8)), 0);
    // A random walk of thick strokes.
    double x = w / 2.0 + 4;
    double y = h / 2.0 + 4;
    const int steps = 20 + static_cast<int>(unit(random) * 60);
    const int pen = 1 + static_cast<int>(unit(random) * std::max(1, size / 8));
    for (int s = 0; s < steps; ++s) {
        // A step moves at most 2 pixels each way and the square pen is at least 3 wide, so
        // successive stamps overlap and the blob stays in one piece.
        x = std::clamp(x + (unit(random) - 0.5) * 4, 4.0, w + 3.0);
        y = std::clamp(y + (unit(random) - 0.5) * 4, 4.0, h + 3.0);
        for (int dy = -pen; dy <= pen; ++dy)
            for (int dx = -pen; dx <= pen; ++dx) {
                // The pen can reach past the 4-pixel border (up to 7 pixels at size 60), so its
                // stamp is clamped to the buffer.
                const int px = std::clamp(static_cast<int>(x) + dx, 0, w + 7);
                const int py = std::clamp(static_cast<int>(y) + dy, 0, h + 7);
                ink[static_cast<std::size_t>(py * (w + 8) + px)] = 1;
            }
    }
    return ToImage(ink, w + 8, h + 8);
}

std::unique_ptr<CImage> LineFragment(std::mt19937& random, int size) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int w = std::max(12, static_cast<int>(size * (0.8 + 2 * unit(random))));
    const int thickness = 1 + static_cast<int>(unit(random) * 3);
    // Thickness plus 8 is the least height, leaving 4 rows above and below the line even when the
    // random part is 0.
    const int h = thickness + 8 + static_cast<int>(unit(random) * size);
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(w * h), 0);
    // A staff-line piece with a stem or a ledger stub crossing it.
    const int lineY = 4 + static_cast<int>(unit(random) * (h - 8 - thickness));
    for (int y = lineY; y < lineY + thickness; ++y)
        for (int x = 2; x < w - 2; ++x)
            ink[static_cast<std::size_t>(y * w + x)] = 1;
    const int stemX = 2 + static_cast<int>(unit(random) * (w - 6));
    const int stemWidth = 1 + static_cast<int>(unit(random) * 2);
    // The stem runs from row 2 to row h - 3 and so always crosses the line, joining both into one
    // component.
    for (int y = 2; y < h - 2; ++y)
        for (int x = stemX; x < stemX + stemWidth; ++x)
            ink[static_cast<std::size_t>(y * w + x)] = 1;
    return ToImage(ink, w, h);
}

// Keeps 35 to 65 percent of the width or height, from either end, in an image of the original
// size. The result can be blank when the kept part holds no ink, so BuildTrainingSet checks it.
std::unique_ptr<CImage> BrokenPart(const CImage& glyph, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int w = glyph.Width();
    const int h = glyph.Height();
    auto part = std::make_unique<CImage>(w, h);
    part->Fill(0);
    const bool vertical = unit(random) < 0.6;
    const double share = 0.35 + 0.3 * unit(random);
    const bool first = unit(random) < 0.5;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For a width of 20 and a share of 0.5, the first part is columns 0 to 9 and the other
            // 10 to 19.
            const double position = vertical ? static_cast<double>(x) / w : static_cast<double>(y) / h;
            const bool keep = first ? position < share : position >= 1 - share;
            if (keep && glyph.GetPixel(x, y) != 0)
                part->SetPixel(x, y, 1);
        }
    return part;
}

}  // namespace corv::tools
