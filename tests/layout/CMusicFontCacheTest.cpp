/*
 * Checks how the music font cache chooses, sizes and rebuilds its fonts, and what its drawing
 * calls leave on a recording device context. A test hands the cache its device, staff size,
 * typical size and zoom with SetDevice, and a document with SetDocument where text properties
 * matter. Fonts are then requested with SelectFont or through the drawing calls. Results are read
 * either from the cache (built flag, height, face, weight) or from the recorded lines, which
 * several tests compare with a golden file. Those tests clear the recording after SetDevice, so
 * that the golden text starts with the drawing itself.
 */
#include "layout/CMusicFontCache.h"

#include "layout/FakeProperties.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "support/Golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace corv {
namespace {

// Counts the recorded lines that begin with the prefix; rfind from position 0 can match at the
// start alone, so the same text further along a line does not count. The two iterators come from
// separate Lines() calls, which therefore have to refer to one container.
int CountLines(const CRecordingDeviceContext& dc, const std::string& prefix) {
    return static_cast<int>(std::count_if(dc.Lines().begin(), dc.Lines().end(),
                                          [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

// A document with every text group set: face "Face<first id>", size 50 %, bold and italic on.
void AddTextGroups(test::CTestProperties& doc) {
    // Within a group the ids run on from the first one: +1 and +2 are the switches, +4 is the size
    // in percent. The last group starts 7 after its neighbour instead of 6, so the first ids have
    // to be listed and cannot be computed by a fixed step.
    for (int first : {8256, 8262, 8268, 8274, 8280, 8286, 8293}) {
        doc.String(first, "Face" + std::to_string(first));
        doc.Bool(first + 1, true);
        doc.Bool(first + 2, true);
        doc.Int(first + 4, 50);
    }
    // These two groups place their fields differently from the loop above: the size belonging to
    // 8213 is at 8214, the one belonging to 8197 at 8201.
    doc.String(8213, "Octava");
    doc.Int(8214, 100);
    doc.String(8197, "Chord");
    doc.Int(8201, 100);
    doc.Bool(8200, true);
}

// Heights truncate at each division. For class 1, 15 * 576 / 75 is 115.2 and becomes 115, and 50 %
// of that is 57.5 and becomes 57. Staff size 15 and typical size 20 differ so that a mix-up shows:
// class 4 computed from 15 would give 12 instead of 16.
TEST(CMusicFontCacheTest, FontClassHeightsFollowTheClassTable) {
    test::CTestProperties doc;
    AddTextGroups(doc);
    const struct {
        int fontClass;
        int height;
        const char* face;
        int weight;
    } cases[] = {
        {0, 96, "Bravura", 0},                                      // 15 * 480 / 75
        {1, 57, "Bravura", 0},                                      // 50 % (8278) * (15 * 576 / 75)
        {2, 32, "Times New Roman", 700},                            // 15 * 160 / 75
        {3, 48, "Times New Roman", 700}, {4, 16, "Face8293", 700},  // 50 % * (20 * 120 / 75), typical space 20
        {5, 33, "Arial", 700},           {6, 28, "Face8280", 700},  // 50 % * (20 * 216 / 75) = 50 * 57 / 100
        {7, 30, "Face8256", 700},                                   // 50 % * (15 * 308 / 75) = 50 * 61 / 100
        {9, 26, "Face8268", 700},        {12, 32, "Arial", 0},     {13, 20, "Arial", 700},   {14, 20, "Arial", 0},
        {15, 48, "Octava", 700},         {16, 1776, "Chord", 700},  // zoom 100: font unit 666, 666 * 200 / 75
        {17, 3623, "Bravura", 0},        {18, 1332, "Chord", 700}, {19, 2717, "Bravura", 0},
    };
    CRecordingDeviceContext dc;
    CMusicFontCache cache;
    cache.SetDocument(&doc);
    cache.SetDevice(&dc, 15, 20, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fontClass);
        cache.SelectFont(c.fontClass);
        EXPECT_TRUE(cache.IsBuilt(c.fontClass));
        EXPECT_EQ(cache.ClassHeight(c.fontClass), c.height);
        EXPECT_EQ(cache.ClassFont(c.fontClass).face, c.face);
        EXPECT_EQ(cache.ClassFont(c.fontClass).weight, c.weight);
    }
    // The music font is built by its em: SMuFL's em is 4 staff spaces.
    EXPECT_EQ(cache.ClassFont(0).height, -60);
}

// Without a document a text class can be served by another class: asking for dynamics builds the
// clef letters and leaves dynamics itself unbuilt, and asking for tuplets builds the bar numbers.
// Page numbers are still built under their own class.
TEST(CMusicFontCacheTest, WithoutDocumentTextClassesFallBack) {
    CRecordingDeviceContext dc;
    CMusicFontCache cache;
    cache.SetDevice(&dc, 15, 15, 100);
    cache.SelectFont(kFontClassDynamics);
    EXPECT_TRUE(cache.IsBuilt(kFontClassClefLetters));
    EXPECT_FALSE(cache.IsBuilt(kFontClassDynamics));
    cache.SelectFont(kFontClassTuplets);
    EXPECT_TRUE(cache.IsBuilt(kFontClassBarNumbers));
    cache.SelectFont(kFontClassPageNumbers);
    EXPECT_TRUE(cache.IsBuilt(kFontClassPageNumbers));
    // Nothing happens without a device.
    CMusicFontCache noDevice;
    noDevice.SelectFont(kFontClassMusic);
    EXPECT_FALSE(noDevice.IsBuilt(kFontClassMusic));
}

// Each step builds the music font, calls SetDevice and then looks whether the font survived. The
// order of the steps matters, because SetDevice compares with the key that the step before left
// behind.
TEST(CMusicFontCacheTest, SetDeviceRebuildsOnlyWhenTheKeyChanges) {
    CRecordingDeviceContext dc;
    CRecordingDeviceContext other;
    CMusicFontCache cache;
    const struct {
        const char* name;
        CDeviceContext* device;
        int staff;
        int typical;
        // Compared with the truncated zoom in the key: 100.5 differs from a stored 100 and again
        // leaves 100 behind, so passing 100.5 a second time drops the fonts once more.
        double zoom;
        bool keeps;
    } steps[] = {
        {"same arguments", &dc, 15, 15, 100, true},
        {"other staff size", &dc, 16, 15, 100, false},
        {"other typical size", &dc, 16, 14, 100, false},
        {"other device", &other, 16, 14, 100, false},
        {"fractional zoom", &other, 16, 14, 100.5, false},
        {"same fractional zoom again", &other, 16, 14, 100.5, false},
        // The key holds the truncated zoom, so 100 after 100.5 matches it.
        {"whole zoom after the fraction", &other, 16, 14, 100, true},
        {"other whole zoom", &other, 16, 14, 50, false},
        {"same whole zoom", &other, 16, 14, 50, true},
    };
    cache.SetDevice(&dc, 15, 15, 100);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        cache.SelectFont(kFontClassMusic);
        cache.SetDevice(step.device, step.staff, step.typical, step.zoom);
        EXPECT_EQ(cache.IsBuilt(kFontClassMusic), step.keeps);
    }
}

TEST(CMusicFontCacheTest, WordsAndCodesThatDrawNothing) {
    CRecordingDeviceContext dc;
    CMusicFontCache cache;
    cache.SetDevice(&dc, 15, 15, 100);
    const struct {
        const char* name;
        // A lambda without captures converts to a plain function pointer, which lets each call sit
        // in the table beside its expected text.
        void (*draw)(CMusicFontCache&);
        const char* text;  // expected in the one text line, or null for nothing drawn
    } cases[] = {
        {"dynamic 2", [](CMusicFontCache& c) { c.DrawDynamicWord(0, 0, 2); }, nullptr},
        {"dynamic 16", [](CMusicFontCache& c) { c.DrawDynamicWord(0, 0, 16); }, nullptr},
        {"dynamic 12", [](CMusicFontCache& c) { c.DrawDynamicWord(0, 0, 12); }, "\"sfz\""},
        {"dynamic 15", [](CMusicFontCache& c) { c.DrawDynamicWord(0, 0, 15); }, "\"fp\""},
        {"accidental 0x10", [](CMusicFontCache& c) { c.DrawAccidentalGlyph(0, 0, 0x10, false); }, nullptr},
        {"accidental 0x80", [](CMusicFontCache& c) { c.DrawAccidentalGlyph(0, 0, 0x80, false); }, "<U+E262>"},
        {"tempo change 5", [](CMusicFontCache& c) { c.DrawTempoChangeWord(0, 0, 5); }, nullptr},
        {"tempo change 9", [](CMusicFontCache& c) { c.DrawTempoChangeWord(0, 0, 9); }, "\"rit.\""},
        {"tempo kind 8", [](CMusicFontCache& c) { c.DrawTempoKindWord(0, 0, 8); }, "\"Prestissimo\""},
        {"clef kind 3", [](CMusicFontCache& c) { c.DrawClefGlyph(3, false, 0, 0); }, nullptr},
        {"ottava below", [](CMusicFontCache& c) { c.DrawOttavaWord(0, 0, false); }, "\"8vb\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recording accumulates, so lines of an earlier case would otherwise be counted for
        // this one.
        dc.Clear();
        c.draw(cache);
        if (c.text == nullptr) {
            EXPECT_EQ(CountLines(dc, "text "), 0);
        } else {
            // The count is checked first, and fatally, because the search below runs over the
            // whole recording and could not tell one text line from several.
            ASSERT_EQ(CountLines(dc, "text "), 1);
            EXPECT_NE(dc.Text().find(c.text), std::string::npos) << dc.Text();
        }
    }
}

TEST(CMusicFontCacheTest, TimeSignatures) {
    CRecordingDeviceContext dc;
    CMusicFontCache cache;
    cache.SetDevice(&dc, 15, 15, 100);
    dc.Clear();
    // With a lower number of 0 the upper number picks a sign; otherwise both numbers are drawn as
    // digits.
    cache.DrawTimeSignatureGlyphs(100, 200, 2, 0);
    cache.DrawTimeSignatureGlyphs(200, 200, 4, 0);
    cache.DrawTimeSignatureGlyphs(300, 200, 12, 8);
    test::ExpectMatchesGolden("layout/time-signatures.txt",
                              "2/0 draws the cut-time sign, 4/0 the common-time sign, 12/8 the digits 1 2 over 8",
                              dc.Text());
}

TEST(CMusicFontCacheTest, ChordNameSplitsAtAccidentals) {
    test::CTestProperties doc;
    // The same ids give classes 16 and 18 their face in the height table.
    doc.String(8197, "Arial");
    doc.Int(8201, 100);
    CRecordingDeviceContext dc;
    CMusicFontCache cache;
    cache.SetDocument(&doc);
    cache.SetDevice(&dc, 15, 15, 1.5);
    dc.Clear();
    // Centring depends on the combined width of all five runs, so a change to the size of the
    // raised accidentals also moves the letters and digits in the golden text.
    cache.DrawChordName(500, 300, "Bb7#9", false);
    test::ExpectMatchesGolden("layout/chord-name.txt",
                              "Bb7#9: run B, flat glyph raised, run 7, sharp glyph raised, run 9, centred on x 500",
                              dc.Text());
}

TEST(CMusicFontCacheTest, SmallPercussionClefHasItsOwnGlyph) {
    CRecordingDeviceContext dc;
    CMusicFontCache cache;
    cache.SetDevice(&dc, 15, 15, 100);
    dc.Clear();
    // Both calls go into one recording, and finding both code points shows that the small clef and
    // the articulation lead to different glyphs.
    cache.DrawClefGlyph(10, true, 0, 100);
    cache.DrawArticulationGlyph(100, 100, 7, true);
    // The clef is the percussion clef at a smaller size, not the up-bow mark that shares its old number.
    const std::vector<std::string>& lines = dc.Lines();
    ASSERT_GE(lines.size(), 2U);
    EXPECT_NE(dc.Text().find("<U+E069>"), std::string::npos) << dc.Text();
    EXPECT_NE(dc.Text().find("<U+E612>"), std::string::npos) << dc.Text();
}

TEST(CMusicFontCacheTest, MetronomeMark) {
    CRecordingDeviceContext dc;
    CMusicFontCache cache;
    cache.SetDevice(&dc, 12, 12, 100);
    dc.Clear();
    // Note value 5 with one dot is the dotted eighth, and 120 is the tempo behind the equals sign.
    cache.DrawMetronomeMark(50, 100, 5, 1, 120);
    test::ExpectMatchesGolden("layout/metronome.txt",
                              "dotted eighth = 120: quarter-note character, flag, one dot, then the tempo text",
                              dc.Text());
}

TEST(CMusicFontCacheTest, HaloTextAndCodaWords) {
    test::CTestProperties doc;
    doc.String(8274, "Times New Roman");
    doc.Int(8278, 100);
    CRecordingDeviceContext dc;
    CMusicFontCache cache;
    cache.SetDocument(&doc);
    cache.SetDevice(&dc, 15, 15, 100);
    dc.Clear();
    // The last argument is the halo. With 0 the number is drawn alone; with 4 the two-digit 12
    // also gets four copies of two zeros.
    cache.DrawFretNumber(100, 200, 12, 4);
    cache.DrawFretNumber(100, 200, 7, 0);
    cache.DrawHaloText(300, 200, "E", 3);
    cache.DrawToCoda(500, 200);
    test::ExpectMatchesGolden("layout/halo-and-coda.txt",
                              "fret 12 with halo 4 (four '00'), fret 7 plain, halo text in three rows of four, "
                              "\"To Coda\" ending at x 500 then a blank and the coda sign",
                              dc.Text());
}

}  // namespace
}  // namespace corv
