/*
 * Checks a single page template: its size, margins, adjustments, paper, orientation, name and
 * role, the ways of changing them, and its stored forms. The first tests work in memory and fix
 * the arithmetic, which counts 9144 units to the inch or 360 to the millimetre and truncates
 * toward zero. The later ones write records field by field in the layout of several versions and
 * read them back, checking that the stream is used up. Values set before a call show which fields
 * it leaves alone, and the role is always compared separately, since equality ignores it.
 */
#include "layout/CPageTemplate.h"

#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"

namespace corv {
namespace {

// Pairs any size with any codes, even ones that do not belong together, which the text checks rely
// on.
CPageTemplate Custom(std::int32_t width, std::int32_t height, std::int32_t paperKind, std::int32_t orientation) {
    CPageTemplate t;
    t.SetSize(width, height);
    t.SetName("Score");
    // SetPaper turns the size for orientations 0 and 1; set the size again so only the codes change.
    t.SetPaper(paperKind, orientation);
    t.SetSize(width, height);
    return t;
}

TEST(CPageTemplateTest, NewTemplateIsLetterWithHalfInchMargins) {
    const CPageTemplate t;
    EXPECT_EQ(t.GetWidth(), 77724);
    EXPECT_EQ(t.GetHeight(), 100584);
    EXPECT_EQ(t.GetMargins(), (TPageMargins{4572, 4572, 4572, 4572}));
    EXPECT_EQ(t.GetAdjustments(), TPageMargins{});
    EXPECT_EQ(t.GetPaperKind(), kPaperUnset);
    EXPECT_EQ(t.GetOrientation(), kOrientationUnset);
    EXPECT_EQ(t.GetName(), "");
    EXPECT_EQ(t.GetPageRole(), kRoleNone);
}

// Names compare with case, so "P" and "p" differ, and a change to one adjustment is enough to make
// two templates unequal.
TEST(CPageTemplateTest, EqualityIgnoresOnlyThePageRole) {
    CPageTemplate a;
    a.SetName("P");
    CPageTemplate b = a;
    b.SetPageRole(kRoleHeader);
    EXPECT_EQ(a, b);
    b.SetName("p");
    EXPECT_FALSE(a == b);
    b = a;
    b.Adjustments().right = 1;
    EXPECT_FALSE(a == b);
}

// The sampled rows follow one scheme: 12 for landscape, plus 4 times the paper (A4, Letter,
// Legal), plus 0 to 3 for header, centred, left, right. Row 23 is 12 + 2 * 4 + 3, Legal landscape
// right. Header comes before centred here, while the slots of a template list start with the
// centred page.
TEST(CPageTemplateTest, StandardRowsSetSizeMarginsPaperAndName) {
    const struct {
        int row;
        std::int32_t width, height;
        TPageMargins margins;
        std::int32_t paperKind, orientation;
        const char* name;
    } cases[] = {
        {0, 75600, 106920, {22860, 6858, 6858, 6858}, kPaperA4, kPortrait, "Default Header Page"},
        {2, 75600, 106920, {6858, 6858, 6858, 13716}, kPaperA4, kPortrait, "Default Left"},
        {5, 77724, 100584, {6858, 6858, 6858, 6858}, kPaperLetter, kPortrait, "Default Centered"},
        {10, 77724, 128016, {6858, 6858, 13716, 6858}, kPaperLegal, kPortrait, "Default Left"},
        {11, 77724, 128016, {6858, 6858, 6858, 13716}, kPaperLegal, kPortrait, "Default Right"},
        {15, 106920, 75600, {6858, 6858, 13716, 6858}, kPaperA4, kLandscape, "Default Right"},
        {16, 100584, 77724, {22860, 6858, 6858, 6858}, kPaperLetter, kLandscape, "Default Header Page"},
        {23, 128016, 77724, {6858, 6858, 6858, 13716}, kPaperLegal, kLandscape, "Default Right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        CPageTemplate t;
        // Set beforehand to show that a standard row replaces neither the adjustments nor the
        // role.
        t.Adjustments().top = 7;
        t.SetPageRole(kRoleLeft);
        ASSERT_TRUE(t.SetStandard(c.row));
        EXPECT_EQ(t.GetWidth(), c.width);
        EXPECT_EQ(t.GetHeight(), c.height);
        EXPECT_EQ(t.GetMargins(), c.margins);
        EXPECT_EQ(t.GetPaperKind(), c.paperKind);
        EXPECT_EQ(t.GetOrientation(), c.orientation);
        EXPECT_EQ(t.GetName(), c.name);
        EXPECT_EQ(t.GetAdjustments().top, 7);
        EXPECT_EQ(t.GetPageRole(), kRoleLeft);
    }
    CPageTemplate t;
    // Rows run from 0 to 23. A number outside that range is refused, and the template stays as
    // constructed.
    EXPECT_FALSE(t.SetStandard(24));
    EXPECT_FALSE(t.SetStandard(-1));
    EXPECT_EQ(t, CPageTemplate());
}

// Resizing keeps the content size and splits the remaining space evenly, so unequal margins become
// equal. The content is 77724 - 6858 - 13716 = 57150 wide, and (100584 - 57150) / 2 = 21717 for
// each side.
TEST(CPageTemplateTest, SetWidthAndHeightCentreTheContent) {
    CPageTemplate t;
    t.SetMargins({1000, 3000, 6858, 13716});
    t.SetWidth(100584);
    EXPECT_EQ(t.GetWidth(), 100584);
    EXPECT_EQ(t.GetMargins().left, 21717);
    EXPECT_EQ(t.GetMargins().right, 21717);
    EXPECT_EQ(t.GetWidth() - t.GetMargins().left - t.GetMargins().right, 77724 - 6858 - 13716);

    // Content 96584 in 75600: the margins go negative and truncate toward zero.
    t.SetHeight(75601);
    EXPECT_EQ(t.GetMargins().top, -10491);
    EXPECT_EQ(t.GetMargins().bottom, -10491);
}

// A template of 1000 x 2000 shows whether the paper has replaced the size. Custom paper in
// portrait takes the Letter size, while an unset orientation leaves the size alone even for A4.
// The margins are not recentred in any of these cases, unlike with SetWidth.
TEST(CPageTemplateTest, SetPaperTurnsTheSizeForKnownOrientationsOnly) {
    const struct {
        std::int32_t kind, orientation, width, height;
    } cases[] = {
        {kPaperA4, kPortrait, 75600, 106920},     {kPaperA4, kLandscape, 106920, 75600},
        {kPaperLegal, kPortrait, 77724, 128016},  {kPaperLetter, kLandscape, 100584, 77724},
        {kPaperCustom, kPortrait, 77724, 100584}, {kPaperA4, kOrientationUnset, 1000, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.orientation);
        CPageTemplate t;
        t.SetSize(1000, 2000);
        t.SetPaper(c.kind, c.orientation);
        EXPECT_EQ(t.GetWidth(), c.width);
        EXPECT_EQ(t.GetHeight(), c.height);
        EXPECT_EQ(t.GetMargins().left, 4572);
    }
}

TEST(CPageTemplateTest, ScaleTruncatesAndMakesThePaperCustom) {
    CPageTemplate t;
    t.SetStandard(2);
    // Small odd values expose the rounding at 50 %: -5 becomes -2 and not -3, 3 becomes 1, and 1
    // vanishes.
    t.Adjustments() = {-5, 3, 1, 0};
    t.Scale(50);
    EXPECT_EQ(t.GetWidth(), 37800);
    EXPECT_EQ(t.GetHeight(), 53460);
    EXPECT_EQ(t.GetMargins(), (TPageMargins{3429, 3429, 3429, 6858}));
    EXPECT_EQ(t.GetAdjustments(), (TPageMargins{-2, 1, 0, 0}));
    EXPECT_EQ(t.GetPaperKind(), kPaperCustom);
    EXPECT_EQ(t.GetOrientation(), kPortrait);
}

// Pixels become units as pixels * 9144 / resolution, so 2550 at 300 gives 77724. Resolution 0
// would divide by zero; it is refused and the earlier size remains.
TEST(CPageTemplateTest, SizeFromPixelsTruncatesAndRefusesResolutionZero) {
    CPageTemplate t;
    ASSERT_TRUE(t.SetSizeFromPixels(2550, 3301, 300));
    EXPECT_EQ(t.GetWidth(), 77724);
    EXPECT_EQ(t.GetHeight(), 100614);  // 3301 * 9144 / 300 = 100614.48
    EXPECT_FALSE(t.SetSizeFromPixels(2550, 3300, 0));
    EXPECT_EQ(t.GetWidth(), 77724);
}

// The description cuts millimetres to whole numbers while the size text keeps one decimal: 77724 /
// 360 = 215.9 appears as 215 in the one and 215.9 in the other. A known paper puts its name in the
// description instead of the size, whereas the size text gives both.
TEST(CPageTemplateTest, DescriptionsAndSizeTexts) {
    const struct {
        const char* name;
        CPageTemplate t;
        bool metric;
        const char* description;
        const char* sizeText;
    } cases[] = {
        {"custom Letter size in inches", Custom(77724, 100584, kPaperCustom, kPortrait), false,
         "Score (8.5 x 11.0 in., Portrait)", "8.5 x 11.0 in. (Portrait)"},
        {"custom Letter size in millimetres", Custom(77724, 100584, kPaperCustom, kLandscape), true,
         "Score (215 x 279 mm, Landscape)", "215.9 x 279.4 mm (Landscape)"},
        {"A4 portrait", Custom(75600, 106920, kPaperA4, kPortrait), true, "Score (A4, Portrait)",
         "210.0 x 297.0 mm (A4, Portrait)"},
        {"Legal, orientation unset", Custom(77724, 128016, kPaperLegal, kOrientationUnset), false, "Score (Legal)",
         "8.5 x 14.0 in. (Legal, )"},
        {"paper and orientation unset", Custom(77724, 100584, kPaperUnset, kOrientationUnset), false, "Score)",
         "8.5 x 11.0 in."},
        {"codes outside the known ranges", Custom(77724, 100584, 9, 7), false, "Score)", "8.5 x 11.0 in."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.t.GetDescription(c.metric), c.description);
        EXPECT_EQ(c.t.GetSizeText(c.metric), c.sizeText);
    }
}

// Fixtures are written field by field as the files of each version store them.
struct TFixture {
    CDizWriteStream out;
    // The conversion to unsigned keeps the bit pattern, so -5 is stored as FF FF FF FB.
    TFixture& I32(std::int32_t v) {
        out.WriteBE(static_cast<std::uint32_t>(v), 4);
        return *this;
    }
    TFixture& U16(std::uint32_t v) {
        out.WriteBE(v, 2);
        return *this;
    }
    TFixture& U8(std::uint32_t v) {
        out.WriteBE(v, 1);
        return *this;
    }
    // A string without code byte, as files before version 583 store it.
    TFixture& OldString(const std::string& text) {
        // A two-byte length comes first, then the characters. Going through unsigned char keeps a
        // byte such as E9 from being sign-extended.
        U16(static_cast<std::uint32_t>(text.size()));
        for (char c : text)
            U8(static_cast<unsigned char>(c));
        return *this;
    }
    // Returns a copy, so the bytes outlive the temporary fixture at the end of a chain.
    std::vector<std::uint8_t> Bytes() const { return {out.Bytes().begin(), out.Bytes().end()}; }
};

TEST(CPageTemplateTest, RecordsOfEachVersionReadTheirFields) {
    // Version 517 with the legacy gate: 16-bit margins and nothing after the page role.
    const std::vector<std::uint8_t> v517 = TFixture()
                                               .I32(77724)
                                               .I32(100584)
                                               .U16(6858)
                                               .U16(40000)
                                               .U16(1)
                                               .U16(2)
                                               .U8(0)
                                               .U8(1)
                                               .OldString("Caf\xE9")
                                               .U8(3)
                                               .Bytes();
    CDizReadStream in517(v517);
    in517.SetVersion(517);
    CPageTemplate t517;
    // Preset because this record holds no adjustments; the check below finds the 9s unchanged.
    t517.Adjustments() = {9, 9, 9, 9};
    ASSERT_TRUE(t517.Read(in517, true));
    EXPECT_TRUE(in517.AtEnd());
    // 40000 is above the signed 16-bit range and has to stay positive.
    EXPECT_EQ(t517.GetMargins(), (TPageMargins{6858, 40000, 1, 2}));
    EXPECT_EQ(t517.GetPaperKind(), kPaperLetter);
    EXPECT_EQ(t517.GetOrientation(), kLandscape);
    // The single byte E9 in the old string comes back as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(t517.GetName(), "Caf\xC3\xA9");
    EXPECT_EQ(t517.GetPageRole(), kRoleRight);
    EXPECT_EQ(t517.GetAdjustments(), (TPageMargins{9, 9, 9, 9}));

    // Version 577: 32-bit margins, top and bottom adjustments only; the side adjustments stay.
    const std::vector<std::uint8_t> v577 = TFixture()
                                               .I32(75600)
                                               .I32(106920)
                                               .I32(-5)
                                               .I32(6858)
                                               .I32(13716)
                                               .I32(6858)
                                               .U8(1)
                                               .U8(0)
                                               .OldString("Left")
                                               .U8(2)
                                               .I32(-100)
                                               .I32(250)
                                               .Bytes();
    CDizReadStream in577(v577);
    in577.SetVersion(577);
    CPageTemplate t577;
    ASSERT_TRUE(t577.Read(in577, true));
    EXPECT_TRUE(in577.AtEnd());
    EXPECT_EQ(t577.GetWidth(), 75600);
    EXPECT_EQ(t577.GetMargins(), (TPageMargins{-5, 6858, 13716, 6858}));
    // The two values after the role are the top and bottom adjustments, in that order.
    EXPECT_EQ(t577.GetAdjustments(), (TPageMargins{-100, 250, 0, 0}));
    EXPECT_EQ(t577.GetName(), "Left");
    EXPECT_EQ(t577.GetPageRole(), kRoleLeft);

    // Without the legacy gate a version-517 record is read with 32-bit margins and top/bottom adjustments.
    CDizReadStream ungated(v577);
    // The same bytes are read again under version 517. The second argument of Read, and not the
    // version alone, decides whether the margins take two bytes or four.
    ungated.SetVersion(517);
    CPageTemplate tUngated;
    ASSERT_TRUE(tUngated.Read(ungated, false));
    EXPECT_TRUE(ungated.AtEnd());
    EXPECT_EQ(tUngated.GetAdjustments(), (TPageMargins{-100, 250, 0, 0}));
}

// Row 14 with four different adjustments and a role puts a distinct value into most fields. The
// read stream is built straight from the write stream, so no version is set here.
TEST(CPageTemplateTest, CurrentRecordRoundTrips) {
    CPageTemplate t;
    t.SetStandard(14);
    t.Adjustments() = {-1, 2, -3, 4};
    t.SetPageRole(kRoleLeft);
    CDizWriteStream out;
    t.Write(out);
    CDizReadStream in(out);
    CPageTemplate back;
    ASSERT_TRUE(back.Read(in, true));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back, t);
    EXPECT_EQ(back.GetPageRole(), kRoleLeft);
}

TEST(CPageTemplateTest, LegacyPageRecordConvertsPixelsAtItsResolution) {
    // Eleven 16-bit words. The second is the orientation, the fourth the resolution, the sixth and
    // seventh the size in pixels, and the last four the margins. The patterns AAAA, BBBB and CCCC
    // fill the words whose values do not reach the template.
    const std::vector<std::uint8_t> record = TFixture()
                                                 .U16(0xAAAA)
                                                 .U16(1)
                                                 .U16(0xBBBB)
                                                 .U16(300)
                                                 .U16(0xCCCC)
                                                 .U16(2550)
                                                 .U16(3300)
                                                 .U16(150)
                                                 .U16(225)
                                                 .U16(300)
                                                 .U16(65535)
                                                 .Bytes();
    CDizReadStream in(record);
    in.SetVersion(511);
    CPageTemplate t;
    int resolution = 0;
    ASSERT_TRUE(t.ReadLegacy(in, resolution));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(resolution, 300);
    // Landscape is recorded without turning the size: 2550 x 3300 pixels stay upright as 77724 x
    // 100584.
    EXPECT_EQ(t.GetOrientation(), kLandscape);
    EXPECT_EQ(t.GetWidth(), 77724);
    EXPECT_EQ(t.GetHeight(), 100584);
    // Pixels truncate as in SetSizeFromPixels: 150 * 9144 / 300 = 4572, and the largest word,
    // 65535, gives 1997506.8 and so 1997506. Read as a signed number it would be -1.
    EXPECT_EQ(t.GetMargins(), (TPageMargins{4572, 6858, 9144, 1997506}));
    EXPECT_EQ(t.GetPaperKind(), kPaperUnset);
    EXPECT_EQ(t.GetName(), "");

    // The same record at resolution 0 is refused, and the template stays as it was.
    std::vector<std::uint8_t> zero = record;
    // Bytes 6 and 7 are the fourth word, the resolution.
    zero[6] = zero[7] = 0;
    CDizReadStream zeroIn(zero);
    CPageTemplate untouched;
    // A value no record can supply, so the last check shows that a refused read leaves the output
    // argument alone too.
    resolution = -1;
    EXPECT_FALSE(untouched.ReadLegacy(zeroIn, resolution));
    EXPECT_EQ(untouched, CPageTemplate());
    // The record does carry an orientation, so this shows that nothing is stored before the
    // resolution has been checked.
    EXPECT_EQ(untouched.GetOrientation(), kOrientationUnset);
    EXPECT_EQ(resolution, -1);
}

}  // namespace
}  // namespace corv
