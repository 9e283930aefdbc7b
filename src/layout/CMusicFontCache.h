#pragma once
// The twenty fonts scores are drawn with, built on first use for the current device, staff size and zoom, and
// the drawing of music glyphs and of the notation's fixed words. The score painter owns one as its first member;
// other views that show a single music sign make one of their own without a document.
//
// Music glyphs come from the bundled SMuFL font and are placed through the glyph map (GlyphMap.h): the drawing
// operations keep the reference points the program's own font was drawn at, and the map moves each SMuFL glyph
// to where that font's glyph stood. Positions are device pixels; y is a baseline unless a name says otherwise.

#include "platform/gdi/CDeviceContext.h"

#include <array>
#include "layout/MusicFontClass.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corv {

class IPropertiesOwner;
struct TGlyphEntry;

class CMusicFontCache {
public:
    static constexpr int kClassCount = kFontClassCount;
    // Face of the music font classes (0, 1, 17, 19): the bundled font.
    static constexpr const char* kMusicFace = "Bravura";

    CMusicFontCache();

    void DeleteAllFonts();
    // Deletes every font when the key (device, staff size, typical size, truncated zoom) changes; a fractional
    // zoom never matches, so it rebuilds on every call. Sets a transparent background and baseline-left text.
    void SetDevice(CDeviceContext* device, int staffSize, int typicalSize, double zoom);
    // The document whose properties give the text fonts; null for none.
    void SetDocument(const IPropertiesOwner* document) { m_document = document; }
    const IPropertiesOwner* Document() const { return m_document; }
    CDeviceContext* Device() const { return m_device; }
    int StaffSize() const { return m_staffSize; }

    // Builds the class's font when needed and selects it into the device; nothing without a device.
    void SelectFont(int fontClass);
    bool IsBuilt(int fontClass) const { return m_built[fontClass] != 0; }
    // The height the class was built with (signed for the music classes 0, 1, 17, 19).
    int ClassHeight(int fontClass) const { return m_heights[fontClass]; }
    const CFontSpec& ClassFont(int fontClass) const { return m_fonts[fontClass]; }

    // Metrics of a character in the selected font: a music-font character code through the glyph map when a
    // music class is selected, else the device's glyph. False when there is no such glyph.
    bool GetGlyphMetrics(CDeviceContext& device, std::uint8_t character, CGlyphMetrics& metrics);

    void DrawNoteheadGlyph(int x, int y, int shape, bool right, bool half, int width);
    void DrawWholeHeadGlyph(int x, int y, int value, bool right);
    void DrawNoteMarkGlyph(int x, int y, bool right, int width);
    void DrawFlagGlyph(int x, int y, int count, bool down);
    void DrawGraceFlagGlyph(int x, int y, int count, bool down);
    void DrawTremoloGlyph(int x, int y, int strokes, bool below);
    void DrawClefGlyph(int kind, bool small, int x, int y);
    void DrawDotGlyph(int x, int y);
    void DrawAccidentalGlyph(int x, int y, int accidental, bool right);
    void DrawSmallAccidentalGlyph(int x, int y, int accidental, bool right);
    void DrawRestSymbol(int x, int y, int value);
    void DrawArticulationGlyph(int x, int y, int kind, bool above);
    void DrawTrillGlyph(int x, int y, int accidental);
    void DrawTrillWave(int x, int y, int length);
    void DrawTimeSignatureGlyphs(int x, int y, int numerator, int denominator);
    void DrawBreathGlyph(int x, int y);
    void DrawPedalGlyph(int x, int y, int kind);
    void DrawRehearsalGlyph(int x, int y, int number, bool alternate);
    void DrawSegnoGlyph(int x, int y);
    void DrawCodaGlyph(int x, int y);
    void DrawToCoda(int x, int y);
    void DrawMeasureRepeatGlyph(int x, int y);
    void DrawMultiRestGlyph(int x, int y);
    void DrawGroupBarEndGlyph(bool upper, int x, int y);
    void DrawDynamicWord(int x, int y, int kind);
    void DrawDynamicString(int x, int y, std::string_view text);
    void DrawCrescendoWord(int x, int y, bool crescendo);
    void DrawTempoChangeWord(int x, int y, int kind);
    void DrawTempoKindWord(int x, int y, int kind);
    void DrawTempoString(int x, int y, std::string_view text);
    void DrawExpressionString(int x, int y, std::string_view text);
    void DrawOttavaWord(int x, int y, bool above);
    void DrawTextTop(int x, int y, int fontClass, std::string_view text);
    void DrawTextCentered(int x, int y, int fontClass, std::string_view text);
    void DrawTextLeft(int x, int y, int fontClass, std::string_view text);
    void DrawTextRight(int x, int y, int fontClass, std::string_view text);
    void DrawFretNumber(int x, int y, int fret, int halo);
    void DrawHaloText(int x, int y, std::string_view text, int halo);
    void DrawArpeggioGlyphs(int x, int top, int bottom, bool arrow);
    void DrawMetronomeMark(int x, int y, int value, int dots, int tempo);
    void DrawChordName(int x, int y, std::string_view text, bool small);

    // The black box a symbol gets when drawn at (x, y) with the given alignment, in device pixels; empty for a
    // symbol without a glyph. Drawing and the glyph metrics use the same placement.
    CRect SymbolBox(int fontClass, int symbol, int x, int y, HAlign h, VAlign v) const;

private:
    struct TPlacement {
        double originX = 0;
        double originY = 0;
        double space = 0;  // pixels per staff space of the glyph's class
        CRect box;
    };

    static bool IsMusicClass(int fontClass);
    int EffectiveClass(int fontClass) const;
    void BuildFont(int fontClass);
    double ClassSpace(int fontClass) const;
    TPlacement Place(const TGlyphEntry& entry, int fontClass, double x, double y, HAlign h, VAlign v) const;
    void DrawEntry(const TGlyphEntry& entry, int fontClass, int x, int y, HAlign h, VAlign v);
    void DrawSymbol(int fontClass, int symbol, int x, int y, HAlign h, VAlign v = VAlign::Baseline);
    // A string of music-font character codes, set side by side and aligned as one.
    void DrawMusicCodes(int fontClass, std::string_view codes, int x, int y, HAlign h);
    int MusicCodesWidth(int fontClass, std::string_view codes) const;
    void DrawText(int fontClass, int x, int y, std::string_view text, std::optional<TextAlign> align);

    std::array<CFontSpec, kClassCount> m_fonts;
    std::array<std::uint8_t, kClassCount> m_built{};
    std::array<int, kClassCount> m_heights{};
    int m_staffSize = -1;
    int m_typicalSize = -1;
    int m_fontUnit = -1;
    int m_zoom = -1;
    CDeviceContext* m_device = nullptr;
    const IPropertiesOwner* m_document = nullptr;
    int m_selectedClass = -1;
};

}  // namespace corv
