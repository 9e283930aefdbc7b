#pragma once
// The glyph map: which glyph of the bundled music font (Bravura, a SMuFL font) draws each of the program's music
// symbols, and where it goes. The drawing code was laid out for the program's own font, whose glyphs stood at
// fixed places relative to the baseline it is handed; each entry here says how a SMuFL glyph, whose origin and
// box follow SMuFL's conventions, is moved so that it lands where that drawing code expects:
//
//  - vertically, the reference y the drawing code gives is first raised by `raiseSpaces` staff spaces plus
//    `raisePixels`, and then the glyph's origin (Baseline), the bottom, top or centre of its black box is put
//    there; text drawn top-aligned in the music font uses the box's top and `raiseTopSpaces` instead;
//  - horizontally, the left edge, the centre or the right edge of the black box goes to the x of the drawing
//    code's left, centre or right alignment.
//
// Boxes and advances are SMuFL's (staff spaces, y up), taken from the font's metadata file; a test checks them
// against that file and against the font's outlines. SMuFL's em is 4 staff spaces.

#include <cstdint>
#include <span>

namespace corv {

enum class GlyphOrigin { Baseline, InkBottom, InkTop, InkCentre };

// One glyph of a composed symbol (parentheses around an accidental, a trill sign with an accidental), placed in
// staff spaces from the symbol's origin and scaled.
struct TGlyphPart {
    char32_t code = 0;
    float dx = 0;
    float dy = 0;
    float scale = 1;
};

struct TGlyphBox {
    float left = 0;    // SMuFL bBoxSW x
    float bottom = 0;  // SMuFL bBoxSW y
    float right = 0;   // SMuFL bBoxNE x
    float top = 0;     // SMuFL bBoxNE y
};

struct TGlyphEntry {
    int symbol;
    const char* meaning;
    const char* smuflNames;  // glyph names of the parts, joined by '+'
    TGlyphPart parts[3];
    int partCount;
    GlyphOrigin origin;
    float raiseSpaces;
    float raisePixels;
    float raiseTopSpaces;
    TGlyphBox box;  // of all parts together, staff spaces
    float advance;  // staff spaces
};

// The number of symbols in the program's symbol map (0..143).
constexpr int kSymbolCount = 144;
// The small percussion clef has a symbol of its own: 119 + 3 (the small form's offset) is already the up-bow mark.
constexpr int kSymbolSmallPercussionClef = 144;

// The program's map from symbol number to the character code of its music font (144 codes).
std::uint8_t SymbolCharCode(int symbol);

// The entry that draws a symbol (0..143 or kSymbolSmallPercussionClef); null for the symbols no drawing uses.
const TGlyphEntry* GlyphForSymbol(int symbol);

// The entry that draws a character code of the music font: the codes of the symbol map, plus the metronome's
// quarter-note (0x3E) and half-note (0x40) characters, which have no symbol number. Null for any other code.
const TGlyphEntry* GlyphForCharCode(std::uint8_t code);

// Every entry, in symbol order (the metronome characters last).
std::span<const TGlyphEntry> AllGlyphEntries();

}  // namespace corv
