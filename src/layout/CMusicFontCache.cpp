/*
 * Turns score notation into font selections and text output on a device context. A draw operation
 * maps its arguments to a symbol number, a word or a string of character codes plus a reference
 * point derived from the staff size. Selecting a font class builds it on first use and records its
 * height, which later scales the glyph boxes, so selection has to come before measuring or
 * placing. Music symbols go through the glyph map and are positioned by their ink, while words go
 * straight to the device with its text alignment. Built fonts, their heights and the selected
 * class are shared state that SetDevice invalidates.
 */
#include "layout/CMusicFontCache.h"

#include "layout/GlyphMap.h"
#include "platform/gdi/Utf8CodePoints.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace corv {
namespace {

constexpr TextAlign kBaselineLeft{HAlign::Left, VAlign::Baseline};
constexpr TextAlign kBaselineCenter{HAlign::Center, VAlign::Baseline};
constexpr TextAlign kBaselineRight{HAlign::Right, VAlign::Baseline};
constexpr TextAlign kTopCenter{HAlign::Center, VAlign::Top};
constexpr TextAlign kTopLeft{HAlign::Left, VAlign::Top};

// Rounds halves upward for both signs, so 2.5 gives 3 and -2.5 gives -2. A plain cast would
// truncate toward zero and make positions on either side of 0 round differently.
int Round(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}

// Accidental code -> symbol of the normal and of the small glyph; codes not listed draw nothing.
struct TAccidentalSymbols {
    int code;
    int normal;
    int small;
};
constexpr TAccidentalSymbols kAccidentalSymbols[] = {
    {0x80, 31, 95},  {0x84, 32, 100}, {0xC0, 33, 96},  {0xC4, 34, 101}, {0x20, 35, 97},
    {0x24, 36, 102}, {0x30, 37, 98},  {0x34, 38, 103}, {0x08, 39, 99},  {0x0C, 40, 104},
};

// Returns 0 for an unlisted code, which the two accidental draw methods test before drawing. Code
// 0x80 gives 31, or 95 when small.
int AccidentalSymbol(int accidental, bool small) {
    for (const TAccidentalSymbols& entry : kAccidentalSymbols)
        if (entry.code == accidental)
            return small ? entry.small : entry.normal;
    return 0;
}

// Kinds start at 3, so kind 3 is "ppp", 8 is "f" and 15 is "fp". Anything outside 3 to 15 gives
// null, and the caller then draws nothing.
const char* DynamicWord(int kind) {
    static const char* const kWords[] = {"ppp", "pp", "p",   "mp",   "mf",   "f", "ff",
                                         "fff", "sf", "sfz", "pppp", "ffff", "fp"};
    return kind >= 3 && kind <= 15 ? kWords[kind - 3] : nullptr;
}

// Kinds start at 1, from "Lento" to 9 for "a tempo"; others give null.
const char* TempoKindWord(int kind) {
    static const char* const kWords[] = {"Lento",      "Largo",  "Adagio",      "Andante", "Allegro",
                                         "Allegretto", "Presto", "Prestissimo", "a tempo"};
    return kind >= 1 && kind <= 9 ? kWords[kind - 1] : nullptr;
}

}  // namespace

CMusicFontCache::CMusicFontCache() = default;

// Tells the classes whose characters are looked up in the glyph map from those whose text goes to
// the device unchanged. The height conversion in BuildFont, the metrics and DrawText all branch on
// this.
bool CMusicFontCache::IsMusicClass(int fontClass) {
    return fontClass == kFontClassMusic || fontClass == kFontClassCodaSigns ||
           fontClass == kFontClassChordAccidentals || fontClass == kFontClassSmallChordAccidentals;
}

// Resetting the selected class sends GetGlyphMetrics to the device until a class is selected
// again. m_heights keeps its old values, so select a class before reading its height or measuring
// with it.
void CMusicFontCache::DeleteAllFonts() {
    m_fonts.fill(CFontSpec{});
    m_built.fill(0);
    m_selectedClass = -1;
}

void CMusicFontCache::SetDevice(CDeviceContext* device, int staffSize, int typicalSize, double zoom) {
    if (staffSize != m_staffSize || device != m_device || static_cast<double>(m_zoom) != zoom ||
        typicalSize != m_typicalSize) {
        DeleteAllFonts();
        m_staffSize = staffSize;
        m_typicalSize = typicalSize;
        m_device = device;
        // The unit comes from the untruncated zoom: 100 gives 666 and 150 gives 1000. The chord
        // classes are sized from it instead of from the staff size.
        m_fontUnit = static_cast<int>(zoom * 20 / 3);
        m_zoom = static_cast<int>(zoom);
    }
    // This runs even when the key is unchanged, so each call also resets the alignment that an
    // earlier DrawText may have left behind.
    if (m_device != nullptr) {
        m_device->SetBackgroundTransparent(true);
        m_device->SetTextAlign(kBaselineLeft);
    }
}

// Without a document there is no face to read for the text classes listed here, so they share two
// classes. SelectFont builds the substitute and not the class asked for, so code that indexes
// m_heights or m_fonts has to use the class returned here.
int CMusicFontCache::EffectiveClass(int fontClass) const {
    if (m_document != nullptr)
        return fontClass;
    switch (fontClass) {
        case kFontClassTempo:
        case kFontClassDynamics:
        case kFontClassJumpWords:
        case kFontClassExpression:
        case kFontClassOctaveWords:
        case kFontClassChordText:
        case kFontClassSmallChordText:
            return kFontClassClefLetters;
        case kFontClassMultiRestCount:
        case kFontClassTuplets:
            return kFontClassBarNumbers;
        default:
            return fontClass;
    }
}

namespace {

// How each font class is made. The height is size% * (base * numerator / denominator) / 100 in integer steps,
// base being the staff size (a), the typical staff size (b) or the font unit (u); classes without a size
// property use 100 %. A document text group keeps face, bold, italic, underline and size at consecutive ids.
struct TFontClassRule {
    const char* face;  // null: the face comes from the document (faceId)
    int faceId;
    int sizeId;   // 0: none
    int groupId;  // first id of a text group (bold +1, italic +2, underline +3), 0: none
    int boldId;   // with no group: property that makes it bold, 0: `bold`
    int italicId;
    char base;
    int numerator;
    int denominator;
    bool bold;
    bool italic;
};

constexpr const char* kTimes = "Times New Roman";
// Rows are indexed by font class number, so their order must follow the class constants. A new
// class needs its own row: one left out would be zero-filled, and its denominator of 0 would be
// divided by in BuildFont. With staff size 10 the first row gives 10 * 480 / 75 = 64.
constexpr TFontClassRule kFontClassRules[CMusicFontCache::kClassCount] = {
    {CMusicFontCache::kMusicFace, 0, 0, 0, 0, 0, 'a', 480, 75, false, false},
    {CMusicFontCache::kMusicFace, 0, kPropFontCodaMarkings + kPropTextGroupSize, 0, 0, 0, 'a', 576, 75, false, false},
    {kTimes, 0, 0, 0, 0, 0, 'a', 160, 75, true, true},
    {kTimes, 0, 0, 0, 0, 0, 'a', 240, 75, true, true},
    {nullptr, kPropFontMeasureNumbers, kPropFontMeasureNumbers + kPropTextGroupSize, kPropFontMeasureNumbers, 0, 0, 'b',
     120, 75, false, false},
    {"Arial", 0, 0, 0, 0, 0, 'a', 168, 75, true, false},
    {nullptr, kPropFontTempo, kPropFontTempo + kPropTextGroupSize, kPropFontTempo, 0, 0, 'b', 216, 75, false, false},
    {nullptr, kPropFontMultimeasureRests, kPropFontMultimeasureRests + kPropTextGroupSize, kPropFontMultimeasureRests,
     0, 0, 'a', 308, 75, false, false},
    {nullptr, kPropFontTuplets, kPropFontTuplets + kPropTextGroupSize, kPropFontTuplets, 0, 0, 'a', 160, 75, false,
     false},
    {nullptr, kPropFontDynamics, kPropFontDynamics + kPropTextGroupSize, kPropFontDynamics, 0, 0, 'b', 200, 75, false,
     false},
    {nullptr, kPropFontCodaMarkings, kPropFontCodaMarkings + kPropTextGroupSize, kPropFontCodaMarkings, 0, 0, 'a', 208,
     75, false, false},
    {nullptr, kPropFontExpression, kPropFontExpression + kPropTextGroupSize, kPropFontExpression, 0, 0, 'b', 192, 75,
     false, false},
    {"Arial", 0, 0, 0, 0, 0, 'a', 160, 75, false, false},
    {"Arial", 0, 0, 0, 0, 0, 'a', 100, 75, true, false},
    {"Arial", 0, 0, 0, 0, 0, 'a', 100, 75, false, false},
    {nullptr, kPropTripletFontFace, kPropTripletFontSize, 0, 0, 0, 'a', 240, 75, true, true},
    {nullptr, kPropChordFontFace, kPropChordFontSize, 0, kPropChordFontBold, kPropChordFontItalic, 'u', 200, 75, false,
     false},
    {CMusicFontCache::kMusicFace, 0, kPropChordFontSize, 0, kPropChordFontBold, kPropChordFontItalic, 'u', 408, 75,
     false, false},
    {nullptr, kPropChordFontFace, kPropChordFontSize, 0, kPropChordFontBold, kPropChordFontItalic, 'u', 300, 150, false,
     false},
    {CMusicFontCache::kMusicFace, 0, kPropChordFontSize, 0, kPropChordFontBold, kPropChordFontItalic, 'u', 306, 75,
     false, false},
};

}  // namespace

// Fills the font, its height and the built mark for one class; the caller has already checked the
// range. Document properties are read only here, so changed properties or another document take
// effect for a built class only after DeleteAllFonts.
void CMusicFontCache::BuildFont(int fontClass) {
    const TFontClassRule& rule = kFontClassRules[fontClass];
    const IPropertiesOwner* doc = m_document;
    // A missing or unset size percentage (the store answers -1) is taken as 100 so the font stays usable.
    int percent = rule.sizeId != 0 && doc != nullptr ? doc->GetPrefInt(rule.sizeId) : 100;
    if (percent <= 0)
        percent = 100;
    // Property id 0 means the rule has no such property, and without a document each flag is off.
    auto flag = [doc](int id) { return id != 0 && doc != nullptr && doc->GetPrefBool(id); };
    const int base = rule.base == 'a' ? m_staffSize : rule.base == 'b' ? m_typicalSize : m_fontUnit;
    CFontSpec font;
    font.face = rule.face != nullptr ? rule.face : doc != nullptr ? doc->GetPrefString(rule.faceId) : std::string();
    // The base is scaled and truncated first, then the percentage is applied and truncated again.
    // Staff size 7 with 480 / 75 gives 44, and 90 % of that gives 39. Changing the order of the
    // steps would shift sizes by a pixel.
    font.height = percent * (base * rule.numerator / rule.denominator) / 100;
    // The fixed style and the property are combined with "or", so a document can add bold or
    // italic to a class but cannot remove what the rule sets.
    const bool bold = rule.bold || flag(rule.groupId != 0 ? rule.groupId + 1 : rule.boldId);
    font.weight = bold ? 700 : 0;
    font.italic = rule.italic || flag(rule.groupId != 0 ? rule.groupId + 2 : rule.italicId);
    font.underline = rule.groupId != 0 && flag(rule.groupId + 3);
    // The stored height is the one before the music conversion below, because ClassSpace applies
    // the same 5 / 8 itself. Storing the converted value would shrink every glyph box twice.
    m_heights[fontClass] = IsMusicClass(fontClass) ? font.height : std::abs(font.height);
    // A height of 64 becomes -(64 * 5 / 8) = -40; in GDI a negative height asks for the em size
    // instead of the cell height. Bold and italic are dropped here even if the chord properties
    // set them, so the drawn glyphs keep to the boxes of the glyph map.
    if (IsMusicClass(fontClass)) {
        // The program's music font was sized by its cell, 6.4 staff spaces; SMuFL's em is 4 staff spaces.
        font.height = -std::max(1, std::abs(font.height) * 5 / 8);
        font.weight = 0;
        font.italic = false;
    }
    m_fonts[fontClass] = font;
    m_built[fontClass] = 1;
}

// Leaves the device's font and the selected class as they were when there is no device or the
// class is out of range. The font is selected again even if the class is already current.
void CMusicFontCache::SelectFont(int fontClass) {
    if (m_device == nullptr)
        return;
    fontClass = EffectiveClass(fontClass);
    if (fontClass < 0 || fontClass >= kClassCount)
        return;
    if (m_built[fontClass] == 0)
        BuildFont(fontClass);
    m_device->SelectFont(m_fonts[fontClass]);
    m_selectedClass = fontClass;
}

// Pixels per staff space for a music class: height 64 gives 64 * 5 / 8 / 4 = 10. It is computed in
// floating point from the unconverted height, so it keeps the fraction that the integer em size
// loses. The result is 0 until the class has been built once.
double CMusicFontCache::ClassSpace(int fontClass) const {
    return std::abs(m_heights[fontClass]) * 5.0 / 8.0 / 4.0;
}

// Finds the glyph origin that brings the entry's ink to the reference point. Boxes are in staff
// spaces with y upward, device pixels run downward, hence the sign changes. Horizontal alignment
// uses the ink and not the advance: with space 10 and a box from 0.5 to 2.5, centring on x = 100
// puts the origin at 85 and the ink at 90 to 110.
CMusicFontCache::TPlacement CMusicFontCache::Place(const TGlyphEntry& entry, int fontClass, double x, double y,
                                                   HAlign h, VAlign v) const {
    TPlacement placement;
    const double space = ClassSpace(fontClass);
    placement.space = space;
    GlyphOrigin origin = entry.origin;
    double raise = entry.raiseSpaces * space + entry.raisePixels;
    // Top alignment overrides the entry's own reference and uses its separate raise, without the
    // pixel part. Bottom has no branch of its own and places the glyph exactly as Baseline does.
    if (v == VAlign::Top) {
        origin = GlyphOrigin::InkTop;
        raise = entry.raiseTopSpaces * space;
    }
    // A positive raise moves the glyph up the page.
    const double anchorY = y - raise;
    const TGlyphBox& box = entry.box;
    double originY = anchorY;
    // With space 10 and ink reaching one space below the baseline, bottom is -1, so the origin
    // lands 10 pixels above the anchor and the ink ends on it.
    if (origin == GlyphOrigin::InkBottom)
        originY = anchorY + box.bottom * space;
    else if (origin == GlyphOrigin::InkTop)
        originY = anchorY + box.top * space;
    else if (origin == GlyphOrigin::InkCentre)
        originY = anchorY + (box.top + box.bottom) / 2 * space;
    double originX = x - box.left * space;
    if (h == HAlign::Center)
        originX = x - (box.left + box.right) / 2 * space;
    else if (h == HAlign::Right)
        originX = x - box.right * space;
    // The origin is rounded before the box is derived from it, so the box describes the position
    // that is really drawn. Its edges are then widened outward to whole pixels to cover partly
    // touched ones.
    placement.originX = Round(originX);
    placement.originY = Round(originY);
    placement.box = {static_cast<int>(std::floor(placement.originX + box.left * space)),
                     static_cast<int>(std::floor(placement.originY - box.top * space)),
                     static_cast<int>(std::ceil(placement.originX + box.right * space)),
                     static_cast<int>(std::ceil(placement.originY - box.bottom * space))};
    return placement;
}

// Being const, this cannot build the font: select the class first, or the box is computed from a
// zero or outdated height. A class that is not a music class also gives an empty box.
CRect CMusicFontCache::SymbolBox(int fontClass, int symbol, int x, int y, HAlign h, VAlign v) const {
    const TGlyphEntry* entry = GlyphForSymbol(symbol);
    if (entry == nullptr || !IsMusicClass(fontClass))
        return {};
    return Place(*entry, fontClass, x, y, h, v).box;
}

// Draws the parts of one entry around a common origin. It needs a device and expects the class
// font to be selected already.
void CMusicFontCache::DrawEntry(const TGlyphEntry& entry, int fontClass, int x, int y, HAlign h, VAlign v) {
    const TPlacement placement = Place(entry, fontClass, x, y, h, v);
    // Origins are computed for baseline-left output, so that alignment is forced here and the
    // previous one is put back at the end.
    const TextAlign previous = m_device->SetTextAlign(kBaselineLeft);
    const CFontSpec& classFont = m_fonts[fontClass];
    bool fontChanged = false;
    for (int i = 0; i < entry.partCount; ++i) {
        const TGlyphPart& part = entry.parts[i];
        // A scaled part needs its own em of 4 staff spaces times the scale: space 10 and scale 0.5
        // give height -20. The limit of 1 keeps tiny sizes from becoming 0, which GDI takes as a
        // request for a default height.
        if (part.scale != 1.0F) {
            CFontSpec scaled = classFont;
            scaled.height = -std::max(1, Round(4 * placement.space * part.scale));
            m_device->SelectFont(scaled);
            fontChanged = true;
        } else if (fontChanged) {
            m_device->SelectFont(classFont);
            fontChanged = false;
        }
        m_device->TextOut(Round(placement.originX + part.dx * placement.space),
                          Round(placement.originY - part.dy * placement.space), EncodeUtf8(part.code));
    }
    // Restores the class font after a scaled last part, so the device still holds what
    // m_selectedClass says.
    if (fontChanged)
        m_device->SelectFont(classFont);
    m_device->SetTextAlign(previous);
}

// The font stays selected even if the symbol has no glyph and nothing is drawn.
void CMusicFontCache::DrawSymbol(int fontClass, int symbol, int x, int y, HAlign h, VAlign v) {
    if (m_device == nullptr)
        return;
    SelectFont(fontClass);
    if (const TGlyphEntry* entry = GlyphForSymbol(symbol))
        DrawEntry(*entry, EffectiveClass(fontClass), x, y, h, v);
}

// Adds up advances, not ink, and rounds once at the end so errors do not build up. Codes without a
// glyph add nothing. The class must have been built before.
int CMusicFontCache::MusicCodesWidth(int fontClass, std::string_view codes) const {
    double width = 0;
    // The cast to an unsigned byte matters where char is signed: codes from 0x80 up would
    // otherwise turn negative.
    for (char code : codes)
        if (const TGlyphEntry* entry = GlyphForCharCode(static_cast<std::uint8_t>(code)))
            width += entry->advance * ClassSpace(fontClass);
    return Round(width);
}

// Works in two passes: the first collects the glyphs with their pen offsets, the second draws them
// once the extent is known. The string is aligned by its ink, from the left edge of the first
// glyph to the right edge of the last. With offsets 0 and 20 and ink from 2 to 38, centring on 100
// starts the pen at 80.
void CMusicFontCache::DrawMusicCodes(int fontClass, std::string_view codes, int x, int y, HAlign h) {
    if (m_device == nullptr)
        return;
    SelectFont(fontClass);
    fontClass = EffectiveClass(fontClass);
    const double space = ClassSpace(fontClass);
    std::vector<std::pair<const TGlyphEntry*, double>> glyphs;  // entry and its origin from the first origin
    double pen = 0;
    for (char code : codes) {
        if (const TGlyphEntry* entry = GlyphForCharCode(static_cast<std::uint8_t>(code))) {
            glyphs.emplace_back(entry, pen);
            pen += entry->advance * space;
        }
    }
    if (glyphs.empty())
        return;
    const double inkLeft = glyphs.front().first->box.left * space;
    const double inkRight = glyphs.back().second + glyphs.back().first->box.right * space;
    double start = x - inkLeft;
    if (h == HAlign::Center)
        start = x - (inkLeft + inkRight) / 2;
    else if (h == HAlign::Right)
        start = x - inkRight;
    // DrawEntry subtracts the left bearing when aligning left, so it is added here to bring the
    // origin back to the pen position.
    for (const auto& [entry, offset] : glyphs)
        DrawEntry(*entry, fontClass, Round(start + offset + entry->box.left * space), y, HAlign::Left,
                  VAlign::Baseline);
}

// A given alignment stays set on the device afterwards, and a call without one draws with whatever
// is current. For music classes the text is taken as character codes, and only the horizontal part
// of the alignment counts.
void CMusicFontCache::DrawText(int fontClass, int x, int y, std::string_view text, std::optional<TextAlign> align) {
    if (m_device == nullptr)
        return;
    SelectFont(fontClass);
    if (align)
        m_device->SetTextAlign(*align);
    if (IsMusicClass(EffectiveClass(fontClass))) {
        DrawMusicCodes(fontClass, text, x, y, align ? align->h : HAlign::Left);
        return;
    }
    m_device->TextOut(x, y, text);
}

// Depends on the class selected last, so callers select a font first. The passed device is used
// just for text classes or when nothing is selected.
bool CMusicFontCache::GetGlyphMetrics(CDeviceContext& device, std::uint8_t character, CGlyphMetrics& metrics) {
    if (m_selectedClass < 0 || !IsMusicClass(m_selectedClass))
        return device.GetGlyphMetrics(static_cast<unsigned char>(character), metrics);
    const TGlyphEntry* entry = GlyphForCharCode(character);
    if (entry == nullptr)
        return false;
    // Drawn at pen position 0 on baseline 0, as DrawMusicCodes places a character.
    const double space = ClassSpace(m_selectedClass);
    const TPlacement placement =
        Place(*entry, m_selectedClass, Round(entry->box.left * space), 0, HAlign::Left, VAlign::Baseline);
    // The box was placed on baseline 0 with y downward, so its top is negated to give the height
    // above the baseline, as GDI glyph metrics do.
    metrics.origin = {placement.box.left, -placement.box.top};
    metrics.blackBoxX = placement.box.Width();
    metrics.blackBoxY = placement.box.Height();
    metrics.cellIncX = Round(entry->advance * space);
    return true;
}

// Shapes 1 to 5 select symbols 139 to 143 and take precedence over the half flag. For staff size
// 10 the reference lies 6 pixels below y. With right set, the ink ends at x + width instead of
// starting at x.
void CMusicFontCache::DrawNoteheadGlyph(int x, int y, int shape, bool right, bool half, int width) {
    const int symbol = shape >= 1 && shape <= 5 ? 138 + shape : half ? 12 : 13;
    const int s = m_staffSize;
    if (right)
        DrawSymbol(kFontClassMusic, symbol, x + width, y + (s + 1) / 2 + 1, HAlign::Right);
    else
        DrawSymbol(kFontClassMusic, symbol, x, y + (s + 1) / 2 + 1, HAlign::Left);
}

// The ink is pushed a quarter of the staff size past x, by 2 pixels for size 10. Value 1 also sits
// (10 + 2) / 4 = 3 pixels lower than the others.
void CMusicFontCache::DrawWholeHeadGlyph(int x, int y, int value, bool right) {
    const int s = m_staffSize;
    const int symbol = value == 1 ? 10 : 11;
    const int baseline = y + (s + 1) / 2 + 1 + (value == 1 ? (s + 2) / 4 : 0);
    if (right)
        DrawSymbol(kFontClassMusic, symbol, x + s / 4, baseline, HAlign::Right);
    else
        DrawSymbol(kFontClassMusic, symbol, x - s / 4, baseline, HAlign::Left);
}

void CMusicFontCache::DrawNoteMarkGlyph(int x, int y, bool right, int width) {
    const int s = m_staffSize;
    if (right)
        DrawSymbol(kFontClassMusic, 88, x + width, y + s / 4, HAlign::Right);
    else
        DrawSymbol(kFontClassMusic, 88, x, y + s / 4, HAlign::Left);
}

// Upward flags are symbols 14 to 18 and downward ones 19 to 23, by count. Other counts draw
// nothing.
void CMusicFontCache::DrawFlagGlyph(int x, int y, int count, bool down) {
    if (count < 1 || count > 5)
        return;
    const int s = m_staffSize;
    if (down)
        DrawSymbol(kFontClassMusic, 18 + count, x, y + 3 * s, HAlign::Left, VAlign::Bottom);
    else
        DrawSymbol(kFontClassMusic, 13 + count, x, y + 3 * s, HAlign::Left);
}

// Counts of 1 or less use symbol 89, 2 uses 124 and larger ones 126; the downward form is the next
// number in each case.
void CMusicFontCache::DrawGraceFlagGlyph(int x, int y, int count, bool down) {
    const int up = count <= 1 ? 89 : count == 2 ? 124 : 126;
    DrawSymbol(kFontClassMusic, down ? up + 1 : up, x, y, HAlign::Left);
}

// Strokes 1 to 4 are symbols 74 to 77. Above, the top edge moves down as strokes are added: with
// staff size 10 it is at y - 30 for one stroke and y - 15 for four. Below, the reference is fixed
// at y + 25.
void CMusicFontCache::DrawTremoloGlyph(int x, int y, int strokes, bool below) {
    if (strokes < 1 || strokes > 4)
        return;
    const int s = m_staffSize;
    if (below)
        DrawSymbol(kFontClassMusic, 73 + strokes, x, y + s / 2 + 2 * s, HAlign::Center, VAlign::Bottom);
    else
        DrawSymbol(kFontClassMusic, 73 + strokes, x, y - (s / 2) * (5 - strokes) - s, HAlign::Center, VAlign::Top);
}

// Kinds 1, 2 and 4 have their small forms three symbols later, so 24 becomes 27. Kinds 10 and 11
// start one staff size to the right of x, and unknown kinds draw nothing.
void CMusicFontCache::DrawClefGlyph(int kind, bool small, int x, int y) {
    const int s = m_staffSize;
    int symbol = 0;
    switch (kind) {
        case 1:
            symbol = 24;
            break;
        case 2:
            symbol = 25;
            break;
        case 4:
            symbol = 26;
            break;
        case 10:
            DrawSymbol(kFontClassMusic, small ? kSymbolSmallPercussionClef : 119, x + s, y, HAlign::Left);
            return;
        // Three letters stand in for a glyph, so the small flag has no effect here. With staff
        // size 10 their baselines are y, y + 15 and y + 30.
        case 11:
            DrawText(kFontClassClefLetters, x + s, y, "T", kBaselineCenter);
            DrawText(kFontClassClefLetters, x + s, y + 2 * s - s / 2, "A", kBaselineCenter);
            DrawText(kFontClassClefLetters, x + s, y + 3 * s, "B", kBaselineCenter);
            return;
        default:
            return;
    }
    DrawSymbol(kFontClassMusic, small ? symbol + 3 : symbol, x, y, HAlign::Left);
}

void CMusicFontCache::DrawDotGlyph(int x, int y) {
    DrawSymbol(kFontClassMusic, 52, x, y + m_staffSize / 3, HAlign::Center);
}

void CMusicFontCache::DrawAccidentalGlyph(int x, int y, int accidental, bool right) {
    if (const int symbol = AccidentalSymbol(accidental, false))
        DrawSymbol(kFontClassMusic, symbol, x, y, right ? HAlign::Right : HAlign::Center);
}

void CMusicFontCache::DrawSmallAccidentalGlyph(int x, int y, int accidental, bool right) {
    if (const int symbol = AccidentalSymbol(accidental, true))
        DrawSymbol(kFontClassMusic, symbol, x, y, right ? HAlign::Right : HAlign::Center);
}

// Values 1 to 9 map to symbols 43 to 51, each drawn at the height its glyph needs. With staff size
// 10, value 2 goes to y - 10, 5 to y + 10, 4 and 6 to 8 to y + 15, and 9 to y + 20; 1 and 3 stay
// at y.
void CMusicFontCache::DrawRestSymbol(int x, int y, int value) {
    if (value < 1 || value > 9)
        return;
    const int s = m_staffSize;
    int baseline = y;
    if (value == 2)
        baseline = y - s;
    else if (value == 5)
        baseline = y + s;
    else if (value == 4 || value == 6 || value == 7 || value == 8)
        baseline = y + s + s / 2;
    else if (value == 9)
        baseline = y + 2 * s;
    DrawSymbol(kFontClassMusic, 42 + value, x, baseline, HAlign::Left);
}

// Only kinds 3 and 9 have a separate form for use below, 55 for 54 and 69 for 68; the rest look
// the same on both sides.
void CMusicFontCache::DrawArticulationGlyph(int x, int y, int kind, bool above) {
    static const int kSymbols[] = {52, 53, 56, 54, 58, 57, 121, 122, 120, 68};
    if (kind < 0 || kind > 9)
        return;
    int symbol = kSymbols[kind];
    if (kind == 3 && !above)
        symbol = 55;
    if (kind == 9 && !above)
        symbol = 69;
    DrawSymbol(kFontClassMusic, symbol, x, y, HAlign::Center);
}

// The accidental codes are the ones used in kAccidentalSymbols, but only three have a combined
// glyph; any other value gives the plain symbol 70.
void CMusicFontCache::DrawTrillGlyph(int x, int y, int accidental) {
    const int symbol = accidental == 0x80 ? 71 : accidental == 0x20 ? 72 : accidental == 0x08 ? 73 : 70;
    DrawSymbol(kFontClassMusic, symbol, x, y + m_staffSize / 2, HAlign::Left);
}

void CMusicFontCache::DrawTrillWave(int x, int y, int length) {
    if (m_device == nullptr)
        return;
    // The width below is scaled by the class height, so the font has to be built first.
    SelectFont(kFontClassMusic);
    const int width = MusicCodesWidth(kFontClassMusic, std::string(1, static_cast<char>(SymbolCharCode(94))));
    if (width <= 0)
        return;
    // Rounds to the nearest whole number of periods: with width 8, a length of 30 gives 4 and a
    // length of 3 gives none.
    const int periods = (length + width / 2) / width;
    for (int i = 0; i < periods; ++i)
        DrawSymbol(kFontClassMusic, 94, x + i * width, y, HAlign::Left);
}

void CMusicFontCache::DrawTimeSignatureGlyphs(int x, int y, int numerator, int denominator) {
    const int s = m_staffSize;
    // A denominator of 0 marks a single sign in place of two numbers: 42 when the numerator is 2,
    // otherwise 41.
    if (denominator == 0) {
        DrawSymbol(kFontClassMusic, numerator == 2 ? 42 : 41, x, y + s, HAlign::Center);
        return;
    }
    // The decimal digits serve directly as music-font character codes, and a number with several
    // digits is centred as a whole.
    DrawMusicCodes(kFontClassMusic, std::to_string(numerator), x, y, HAlign::Center);
    DrawMusicCodes(kFontClassMusic, std::to_string(denominator), x, y + 2 * s, HAlign::Center);
}

void CMusicFontCache::DrawBreathGlyph(int x, int y) {
    DrawSymbol(kFontClassMusic, 123, x, y, HAlign::Left);
}

void CMusicFontCache::DrawPedalGlyph(int x, int y, int kind) {
    DrawSymbol(kFontClassMusic, 116 - kind, x, y + m_staffSize, HAlign::Left);
}

// Each set has ten consecutive symbols, 105 to 114 or 129 to 138, so the range check keeps a
// number from running into unrelated ones.
void CMusicFontCache::DrawRehearsalGlyph(int x, int y, int number, bool alternate) {
    if (number < 0 || number > 9)
        return;
    DrawSymbol(kFontClassMusic, (alternate ? 129 : 105) + number, x, y + m_staffSize, HAlign::Left);
}

void CMusicFontCache::DrawSegnoGlyph(int x, int y) {
    DrawSymbol(kFontClassCodaSigns, 67, x, y, HAlign::Center);
}
void CMusicFontCache::DrawCodaGlyph(int x, int y) {
    DrawSymbol(kFontClassCodaSigns, 117, x, y, HAlign::Center);
}

void CMusicFontCache::DrawToCoda(int x, int y) {
    if (m_device == nullptr)
        return;
    // The words end at x and the sign starts one blank further right. The blank is measured in the
    // sign's own font, so the gap follows its size.
    DrawText(kFontClassJumpWords, x, y, "To Coda", kBaselineRight);
    SelectFont(kFontClassCodaSigns);
    m_device->SetTextAlign(kBaselineLeft);
    const int blank = m_device->GetTextExtent(" ").cx;
    DrawSymbol(kFontClassCodaSigns, 117, x + blank, y, HAlign::Left);
}

void CMusicFontCache::DrawMeasureRepeatGlyph(int x, int y) {
    DrawSymbol(kFontClassMusic, 118, x, y, HAlign::Center);
}

void CMusicFontCache::DrawMultiRestGlyph(int x, int y) {
    const int s = m_staffSize;
    DrawSymbol(kFontClassMusic, 91, x, y + s / 4 + s / 2, HAlign::Center);
}

void CMusicFontCache::DrawGroupBarEndGlyph(bool upper, int x, int y) {
    DrawSymbol(kFontClassMusic, upper ? 92 : 93, x, y, HAlign::Left);
}

// Passes no alignment, as do the other word methods up to DrawOttavaWord, so x and y are read with
// the alignment currently set on the device. The baseline is half the staff size below y.
void CMusicFontCache::DrawDynamicWord(int x, int y, int kind) {
    if (const char* word = DynamicWord(kind))
        DrawText(kFontClassDynamics, x, y + m_staffSize / 2, word, std::nullopt);
}

void CMusicFontCache::DrawDynamicString(int x, int y, std::string_view text) {
    DrawText(kFontClassDynamics, x, y + m_staffSize / 2, text, std::nullopt);
}

void CMusicFontCache::DrawCrescendoWord(int x, int y, bool crescendo) {
    DrawText(kFontClassDynamics, x, y + m_staffSize / 2, crescendo ? "crescendo" : "decrescendo", std::nullopt);
}

void CMusicFontCache::DrawTempoChangeWord(int x, int y, int kind) {
    const char* word = kind == 3 ? "accel." : kind == 4 ? "decel." : kind == 9 ? "rit." : nullptr;
    if (word != nullptr)
        DrawText(kFontClassTempo, x, y + m_staffSize / 2, word, std::nullopt);
}

void CMusicFontCache::DrawTempoKindWord(int x, int y, int kind) {
    if (const char* word = TempoKindWord(kind))
        DrawText(kFontClassTempo, x, y + m_staffSize / 2, word, std::nullopt);
}

void CMusicFontCache::DrawTempoString(int x, int y, std::string_view text) {
    DrawText(kFontClassTempo, x, y + m_staffSize / 2, text, std::nullopt);
}

void CMusicFontCache::DrawExpressionString(int x, int y, std::string_view text) {
    DrawText(kFontClassExpression, x, y + m_staffSize / 2, text, std::nullopt);
}

void CMusicFontCache::DrawOttavaWord(int x, int y, bool above) {
    DrawText(kFontClassOctaveWords, x, y + m_staffSize / 2, above ? "8va" : "8vb", std::nullopt);
}

void CMusicFontCache::DrawTextTop(int x, int y, int fontClass, std::string_view text) {
    DrawText(fontClass, x, y, text, kTopCenter);
}
void CMusicFontCache::DrawTextCentered(int x, int y, int fontClass, std::string_view text) {
    DrawText(fontClass, x, y, text, kBaselineCenter);
}
void CMusicFontCache::DrawTextLeft(int x, int y, int fontClass, std::string_view text) {
    DrawText(fontClass, x, y, text, kBaselineLeft);
}
void CMusicFontCache::DrawTextRight(int x, int y, int fontClass, std::string_view text) {
    DrawText(fontClass, x, y, text, kBaselineRight);
}

// With a halo, zeros are drawn in place of the number, one for frets up to 9 and two above, so the
// area depends only on the digit count. Halo 4 gives copies at offsets 2, -2, 4 and -4. The number
// itself needs a call with halo 0.
void CMusicFontCache::DrawFretNumber(int x, int y, int fret, int halo) {
    if (m_device == nullptr)
        return;
    const int fontClass = halo != 0 ? kFontClassTabHalo : kFontClassTabFrets;
    // Must come before the height is read, since that is filled in when the font is built. Half
    // the height is then taken off y to centre top-aligned text on it.
    SelectFont(fontClass);
    const int top = y - m_heights[fontClass] / 2;
    if (halo == 0) {
        DrawText(fontClass, x, top, std::to_string(fret), kTopCenter);
        return;
    }
    const char* text = fret <= 9 ? "0" : "00";
    for (int dx : {halo / 2, -(halo / 2), halo, -halo})
        DrawText(fontClass, x + dx, top, text, kTopCenter);
}

void CMusicFontCache::DrawHaloText(int x, int y, std::string_view text, int halo) {
    if (m_device == nullptr)
        return;
    const int fontClass = halo != 0 ? kFontClassTabHalo : kFontClassTabFrets;
    SelectFont(fontClass);
    const int top = y - m_heights[fontClass] / 2;
    if (halo == 0) {
        DrawText(fontClass, x, top, text, kTopLeft);
        return;
    }
    // Repeats the four horizontal offsets on three rows, twelve copies in all. For halo 6 the rows
    // are at top - 2, top and top + 2.
    for (int k = 0; k < 3; ++k) {
        const int row = top - halo / 3 + k * halo / 3;
        for (int dx : {halo / 2, -(halo / 2), halo, -halo})
            DrawText(fontClass, x + dx, row, text, kTopLeft);
    }
}

void CMusicFontCache::DrawArpeggioGlyphs(int x, int top, int bottom, bool arrow) {
    if (m_device == nullptr)
        return;
    SelectFont(kFontClassMusic);
    const CRect box = SymbolBox(kFontClassMusic, 128, 0, 0, HAlign::Right, VAlign::Baseline);
    const int h = box.Height();
    // A missing glyph gives height 0, which would divide by zero in the next step and keep the
    // loop from advancing.
    if (h <= 0 || bottom < top)
        return;
    // Spreads the excess of whole tiles over both ends. With height 20 and a span of 50 the
    // remainder is 10 and g is 5, so three tiles are drawn, each shifted down by 5. A span that is
    // an exact multiple gets one extra tile.
    const int g = (h - (bottom - top) % h) / 2;
    for (int y = bottom; y > top - g; y -= h)
        DrawSymbol(kFontClassMusic, 128, x, y + g, HAlign::Right);
    if (arrow) {
        const int w = box.Width();
        // A downward triangle as wide as the tile, its right edge at x. Its base overlaps the
        // lowest tile by h / 16 so that no gap shows.
        const CPoint triangle[] = {
            {x, bottom + g - h / 16}, {x - w, bottom + g - h / 16}, {x - w / 2, bottom + g + h / 2}};
        m_device->Polygon(triangle);
    }
}

// Builds the mark from left to right, moving x past each element: note head, optional flag, dots,
// then the tempo text. The metrics lambda relies on the music class being selected, so the text
// font is selected only after the last music glyph.
void CMusicFontCache::DrawMetronomeMark(int x, int y, int value, int dots, int tempo) {
    if (m_device == nullptr)
        return;
    static const std::uint8_t kFlags[] = {0x46, 0x47, 0x48, 0x49, 0x4A};
    const std::uint8_t head = value == 2 ? 0x44 : value == 3 ? 0x40 : 0x3E;
    const std::uint8_t flag = value >= 5 && value <= 9 ? kFlags[value - 5] : 0;
    SelectFont(kFontClassMusic);
    auto metricsOf = [this](std::uint8_t code) {
        CGlyphMetrics metrics;
        if (!GetGlyphMetrics(*m_device, code, metrics))
            metrics = {};
        return metrics;
    };
    // Takes a pen position, whereas DrawMusicCodes aligns the ink, so the left bearing is added
    // here. Callers that subtract it from x get the ink exactly at x.
    auto drawCode = [this, &metricsOf](std::uint8_t code, int penX, int baseline) {
        DrawMusicCodes(kFontClassMusic, std::string(1, static_cast<char>(code)), penX + metricsOf(code).origin.x,
                       baseline, HAlign::Left);
    };
    const CGlyphMetrics headMetrics = metricsOf(head);
    // The height above the baseline minus the full height is where the ink bottom lies. With 30
    // and 34 the baseline moves up 4 pixels and the ink ends at y.
    drawCode(head, x - headMetrics.origin.x, y + headMetrics.origin.y - headMetrics.blackBoxY);
    x += headMetrics.cellIncX;
    if (flag != 0) {
        const CGlyphMetrics flagMetrics = metricsOf(flag);
        // Subtracting the head glyph's height instead of the flag's own aligns the tops of the two
        // glyphs.
        drawCode(flag, x - flagMetrics.origin.x, y + flagMetrics.origin.y - headMetrics.blackBoxY);
        x += flagMetrics.cellIncX;
    }
    if (dots > 0) {
        const CGlyphMetrics dot = metricsOf(0x42);
        x -= dot.origin.x;
        const int dotY = y + dot.origin.y - dot.blackBoxY;
        // Steps back one advance because the loop moves forward before drawing. With an advance of
        // 4 the first dot is 2 pixels on and each further one 6 more; the last advance is added
        // after the loop.
        x -= dot.cellIncX;
        for (int i = 0; i < dots; ++i) {
            x += dot.cellIncX * 3 / 2;
            drawCode(0x42, x, dotY);
        }
        x += dot.cellIncX;
    }
    SelectFont(kFontClassMetronome);
    m_device->SetTextAlign(kBaselineLeft);
    x += headMetrics.blackBoxX / 2;
    CGlyphMetrics zero;
    // Uses the metrics of '0' to remove the left bearing and to rest the digits on y like the
    // note.
    if (m_device->GetGlyphMetrics('0', zero)) {
        x -= zero.origin.x;
        y += zero.origin.y - zero.blackBoxY;
    }
    char text[32];
    // The buffer suffices for any 32-bit int: at most 11 characters plus 5 fixed ones and the
    // terminator.
    std::snprintf(text, sizeof text, " = %d  ", tempo);
    m_device->TextOut(x, y, text);
}

// Splits the name into text runs and accidentals, measures them all, then draws them side by side
// centred on x. Every 'b' becomes a flat and every '#' a sharp, so "Bb7#9" yields "B", flat, "7",
// sharp, "9".
void CMusicFontCache::DrawChordName(int x, int y, std::string_view text, bool small) {
    if (m_device == nullptr)
        return;
    const int textClass = small ? kFontClassSmallChordText : kFontClassChordText;
    const int accidentalClass = small ? kFontClassSmallChordAccidentals : kFontClassChordAccidentals;
    struct TPiece {
        std::string text;  // a plain run, or empty for an accidental
        int symbol = 0;
        int width = 0;
        int raise = 0;
    };
    std::vector<TPiece> pieces;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == 'b' || text[i] == '#') {
            pieces.push_back({{}, text[i] == 'b' ? 35 : 31});
            ++i;
            continue;
        }
        const std::size_t end = text.find_first_of("b#", i);
        pieces.push_back({std::string(text.substr(i, end - i))});
        i = end == std::string_view::npos ? text.size() : end;
    }
    // Selecting the accidental class first fills in the height that the widths and raises need.
    // The text class must be selected afterwards, because GetTextExtent measures with the device's
    // current font.
    SelectFont(accidentalClass);
    const int accidentalClassUsed = EffectiveClass(accidentalClass);
    const int extentHeight = std::abs(m_heights[accidentalClassUsed]);
    const int flatWidth = MusicCodesWidth(accidentalClassUsed, std::string(1, static_cast<char>(SymbolCharCode(35))));
    const int sharpWidth = MusicCodesWidth(accidentalClassUsed, std::string(1, static_cast<char>(SymbolCharCode(31))));
    SelectFont(textClass);
    int total = 0;
    for (TPiece& piece : pieces) {
        if (piece.symbol == 35) {
            piece.width = flatWidth;
            // Accidentals are lifted above the text baseline by a share of their font height: at
            // height 60 a flat rises 6 pixels and a sharp 10.
            piece.raise = extentHeight / 10;
        } else if (piece.symbol == 31) {
            piece.width = sharpWidth;
            piece.raise = extentHeight / 6;
        } else {
            piece.width = m_device->GetTextExtent(piece.text).cx;
        }
        total += piece.width;
    }
    // Pieces of widths 10, 6 and 8 total 24, so drawing starts at x - 12.
    int pen = x - total / 2;
    for (const TPiece& piece : pieces) {
        if (piece.symbol != 0)
            DrawSymbol(accidentalClass, piece.symbol, pen, y - piece.raise, HAlign::Left);
        else
            DrawText(textClass, pen, y, piece.text, kBaselineLeft);
        pen += piece.width;
    }
}

}  // namespace corv
