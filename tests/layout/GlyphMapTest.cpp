// The glyph map against the bundled font: every entry's box and advance must be the ones the font's metadata
// file gives for its glyph names (the boxes placement is computed from), and every code point must draw the
// glyph of that name (its outline's box is the metadata's box).

#include "layout/GlyphMap.h"

#include "platform/gdi/qt/QtGuiRuntime.h"

#include <gtest/gtest.h>
#include <QRawFont>
#include <QString>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace corv {
namespace {

std::vector<std::string> SplitNames(const char* joined) {
    std::vector<std::string> names;
    std::stringstream stream(joined);
    for (std::string name; std::getline(stream, name, '+');)
        names.push_back(name);
    return names;
}

const nlohmann::json& Metadata() {
    static const nlohmann::json metadata = [] {
        std::ifstream in(CORV_FONT_DIR "/bravura_metadata.json");
        return nlohmann::json::parse(in);
    }();
    return metadata;
}

TEST(GlyphMapTest, BoxesAndAdvancesComeFromTheMetadata) {
    const nlohmann::json& boxes = Metadata()["glyphBBoxes"];
    const nlohmann::json& advances = Metadata()["glyphAdvanceWidths"];
    for (const TGlyphEntry& entry : AllGlyphEntries()) {
        SCOPED_TRACE(std::to_string(entry.symbol) + " " + entry.smuflNames);
        const std::vector<std::string> names = SplitNames(entry.smuflNames);
        ASSERT_EQ(static_cast<int>(names.size()), entry.partCount);
        double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9, advance = 0;
        for (int i = 0; i < entry.partCount; ++i) {
            ASSERT_TRUE(boxes.contains(names[i])) << names[i];
            const TGlyphPart& part = entry.parts[i];
            const nlohmann::json& box = boxes[names[i]];
            left = std::min(left, part.dx + box["bBoxSW"][0].get<double>() * part.scale);
            bottom = std::min(bottom, part.dy + box["bBoxSW"][1].get<double>() * part.scale);
            right = std::max(right, part.dx + box["bBoxNE"][0].get<double>() * part.scale);
            top = std::max(top, part.dy + box["bBoxNE"][1].get<double>() * part.scale);
            advance = std::max(advance, part.dx + advances[names[i]].get<double>() * part.scale);
        }
        EXPECT_NEAR(entry.box.left, left, 1e-3);
        EXPECT_NEAR(entry.box.bottom, bottom, 1e-3);
        EXPECT_NEAR(entry.box.right, right, 1e-3);
        EXPECT_NEAR(entry.box.top, top, 1e-3);
        EXPECT_NEAR(entry.advance, advance, 1e-3);
    }
}

TEST(GlyphMapTest, CodePointsDrawTheNamedGlyphs) {
    EnsureGuiRuntime();
    // 1000 pixels per em: SMuFL's staff space is 250.
    const QRawFont font(QStringLiteral(CORV_FONT_DIR "/Bravura.otf"), 1000.0);
    ASSERT_TRUE(font.isValid());
    const nlohmann::json& boxes = Metadata()["glyphBBoxes"];
    for (const TGlyphEntry& entry : AllGlyphEntries()) {
        const std::vector<std::string> names = SplitNames(entry.smuflNames);
        for (int i = 0; i < entry.partCount; ++i) {
            SCOPED_TRACE(std::to_string(entry.symbol) + " " + names[i]);
            const char32_t code = entry.parts[i].code;
            const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&code, 1));
            ASSERT_EQ(glyphs.size(), 1);
            ASSERT_NE(glyphs[0], 0U) << "no glyph at the code point";
            const QRectF outline = font.boundingRect(glyphs[0]);
            const nlohmann::json& box = boxes[names[i]];
            // A few outlines were touched after the metadata was made (flags by up to 0.03 staff spaces, some
            // tuplet digits by 0.08); a wrong glyph is off by far more.
            constexpr double kTolerance = 25;  // font units at 250 per staff space
            EXPECT_NEAR(outline.left(), box["bBoxSW"][0].get<double>() * 250, kTolerance);
            EXPECT_NEAR(outline.right(), box["bBoxNE"][0].get<double>() * 250, kTolerance);
            EXPECT_NEAR(-outline.bottom(), box["bBoxSW"][1].get<double>() * 250, kTolerance);
            EXPECT_NEAR(-outline.top(), box["bBoxNE"][1].get<double>() * 250, kTolerance);
        }
    }
}

TEST(GlyphMapTest, EveryDrawnSymbolHasAGlyph) {
    const std::set<int> undrawn = {30, 59, 60, 61, 62, 63, 64, 65, 66, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87};
    int drawn = 0;
    for (int symbol = 0; symbol < kSymbolCount; ++symbol) {
        SCOPED_TRACE(symbol);
        EXPECT_EQ(GlyphForSymbol(symbol) == nullptr, undrawn.count(symbol) == 1);
        drawn += GlyphForSymbol(symbol) != nullptr;
        if (GlyphForSymbol(symbol) != nullptr) {
            EXPECT_EQ(GlyphForCharCode(SymbolCharCode(symbol)), GlyphForSymbol(symbol));
        }
    }
    EXPECT_EQ(drawn, 125);
    EXPECT_NE(GlyphForCharCode(0x3E), nullptr);
    EXPECT_NE(GlyphForCharCode(0x40), nullptr);
    EXPECT_NE(GlyphForSymbol(kSymbolSmallPercussionClef), GlyphForSymbol(122));
    EXPECT_EQ(SymbolCharCode(122), 0xB2);
}

}  // namespace
}  // namespace corv
