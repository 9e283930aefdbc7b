#pragma once
// Training and test samples of the text classifier: glyphs rendered with FreeType from installed fonts,
// degraded as scans degrade them (blur and threshold jitter, noise, erosion and dilation, slight rotation,
// staff-line fragments), and the shapes the classifier must reject (noise blobs, music-font glyphs, broken
// letters, touching pairs, line fragments). Every sample is a bilevel image with ink set; its features are
// computed later by the recogniser's own code. Randomness comes from a seeded generator only.

#include "ocr/CImage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace corv::tools {

// A leaf label of the classifier tree with the characters drawn for it; the label "" marks the reject class.
struct TTrainingClass {
    std::string label;
    std::vector<char32_t> characters;
};

// The 67 leaf labels and what is drawn for each: a printed 0 counts as "o", and capitals without a class of
// their own (C O P S U V W X Z) are drawn for their small letter.
std::vector<TTrainingClass> TrainingClasses();

struct TDegradation {
    double rotationDegrees = 0;  // -2 .. 2
    double threshold = 0.5;      // share of full coverage that counts as ink
    bool blur = false;
    int erodeDilate = 0;     // -1 erode, 1 dilate
    double noise = 0;        // share of pixels flipped
    bool staffLine = false;  // a line fragment through the glyph
};

// A random degradation drawn from `random`; `strength` 0 gives a clean rendering.
TDegradation RandomDegradation(std::mt19937& random, double strength);

class CGlyphRenderer {
public:
    CGlyphRenderer();
    ~CGlyphRenderer();
    CGlyphRenderer(const CGlyphRenderer&) = delete;
    CGlyphRenderer& operator=(const CGlyphRenderer&) = delete;

    // Opens a font file; false when it cannot be read.
    bool OpenFont(const std::string& path);
    bool HasGlyph(char32_t character) const;
    // The index of a character's glyph in the open font; 0 when the font lacks it.
    unsigned GlyphOfCharacter(char32_t character) const;
    // The index of the glyph of that name in the open font, for glyphs no character code maps to (a font's
    // alternate digits); 0 when the font has no such glyph or keeps no glyph names.
    unsigned GlyphOfName(const std::string& name) const;
    // The characters rendered side by side (touching when `kerning` is negative) at the pixel size `em`,
    // degraded, with a white margin; null when nothing could be drawn. The characters' glyphs are drawn by
    // RenderGlyphs.
    std::unique_ptr<CImage> Render(const std::u32string& text, int em, const TDegradation& degradation,
                                   std::mt19937& random, int kerning = 0);
    // The same for glyphs given by their index in the font.
    std::unique_ptr<CImage> RenderGlyphs(const std::vector<unsigned>& glyphs, int em, const TDegradation& degradation,
                                         std::mt19937& random, int kerning = 0);

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Shapes of the reject class, each with ink set.
std::unique_ptr<CImage> NoiseBlob(std::mt19937& random, int size);
std::unique_ptr<CImage> LineFragment(std::mt19937& random, int size);
// The left or right part of a glyph image (a broken letter).
std::unique_ptr<CImage> BrokenPart(const CImage& glyph, std::mt19937& random);

}  // namespace corv::tools
