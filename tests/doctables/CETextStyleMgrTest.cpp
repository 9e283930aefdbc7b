/*
 * Tests the array of text styles that a document carries. A new array starts with five fixed
 * styles at indices 0 to 4, and later styles are appended, so the first added one gets index 5;
 * most expected indices below follow from that. The tests cover lookup by equality and by name,
 * merging two arrays through an index map, and the stream layouts with and without a code byte
 * before each string. SetSize(0) is used where the fixed styles would blur which ones came from
 * elsewhere.
 */
#include "doctables/CETextStyleMgr.h"

#include <gtest/gtest.h>

#include <string>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "doctables/TableTestSupport.h"
#include "platform/CodePage.h"

namespace corv {
namespace {

// Weight, italic and the other fields keep their initial values, so styles made here differ only
// in what the arguments say.
tagETextStyle MakeStyle(const std::string& name, std::int32_t height, std::uint32_t colour = 0) {
    tagETextStyle style;
    style.SetName(name);
    style.SetFaceName("Arial");
    style.lfHeight = height;
    style.lfCharSet = 1;
    style.colour = colour;
    return style;
}

TEST(CETextStyleMgrTest, NewArrayHoldsTheFiveFixedStyles) {
    const CETextStyleMgr styles;
    ASSERT_EQ(styles.GetSize(), 5);
    // The position in this table is the style index. The leading blanks in some names belong to
    // the name and are compared too.
    const struct {
        const char* name;
        std::int32_t height;
        std::int32_t weight;
        std::uint8_t italic;
        std::uint32_t colour;
    } expected[] = {
        {"Default", -16, 0, 0, 0},     {"Lyric", -13, 0, 0, 0xFF0000},  {" Title", -32, 700, 1, 0},
        {" Composer", -18, 700, 1, 0}, {" Part names", -12, 700, 1, 0},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].name);
        const tagETextStyle& s = styles.GetAt(i);
        EXPECT_EQ(s.GetName(), expected[i].name);
        EXPECT_EQ(s.GetFaceName(), "Times New Roman");
        EXPECT_EQ(s.lfCharSet, 1);
        EXPECT_EQ(s.lfHeight, expected[i].height);
        EXPECT_EQ(s.lfWeight, expected[i].weight);
        EXPECT_EQ(s.lfItalic, expected[i].italic);
        EXPECT_EQ(s.colour, expected[i].colour);
        EXPECT_EQ(s.flags, 0);
    }
}

TEST(CETextStyleMgrTest, EqualityIgnoresWeightAndStrikeOutButNotNameCase) {
    CETextStyleMgr styles;
    const int index = styles.Add(MakeStyle("Verse", -14));

    tagETextStyle bolder = MakeStyle("Verse", -14);
    bolder.lfWeight = 700;
    bolder.lfStrikeOut = 1;
    EXPECT_EQ(styles.FindEqual(bolder), index);

    tagETextStyle otherCase = MakeStyle("verse", -14);
    EXPECT_EQ(styles.FindEqual(otherCase), -1);
    // Underline does take part in the comparison, unlike weight and strike-out.
    tagETextStyle underlined = MakeStyle("Verse", -14);
    underlined.lfUnderline = 1;
    EXPECT_EQ(styles.FindEqual(underlined), -1);

    CETextStyleMgr other;
    // Without the fixed styles, index 0 of the source is the bolder style and index 1 the
    // lower-case one.
    other.SetSize(0);
    other.Add(bolder);
    other.Add(otherCase);
    const int before = styles.GetSize();
    // The bolder style counts as equal to "Verse", so its index is returned and nothing is added.
    EXPECT_EQ(styles.FindOrAddStyle(other, 0), index);
    // "verse" has no equal, so it is appended and gets the old size as its index.
    EXPECT_EQ(styles.FindOrAddStyle(other, 1), before);
    EXPECT_EQ(styles.GetSize(), before + 1);
    EXPECT_EQ(styles.FindByName("verse"), before);
    EXPECT_EQ(styles.FindByName("VERSE"), -1);
}

TEST(CETextStyleMgrTest, RecognitionStylesStartAfterTheFixedOnes) {
    CETextStyleMgr styles;
    // Style 4 ("Part names") has height -12 and italic, but recognition never reuses a fixed style.
    EXPECT_EQ(styles.FindRecognitionStyle(12, true), -1);

    // The size 24 appears in the name and, negated, as the height. Face, colour, weight and flags
    // come from style 0.
    const int added = styles.AddRecognitionStyle(24, true);
    EXPECT_EQ(added, 5);
    const tagETextStyle& s = styles.GetAt(added);
    EXPECT_EQ(s.GetName(), "Recognition 24");
    EXPECT_EQ(s.lfHeight, -24);
    EXPECT_EQ(s.lfItalic, 1);
    const tagETextStyle& base = styles.GetAt(0);
    EXPECT_EQ(s.GetFaceName(), base.GetFaceName());
    EXPECT_EQ(s.colour, base.colour);
    EXPECT_EQ(s.lfWeight, base.lfWeight);
    EXPECT_EQ(s.flags, base.flags);

    EXPECT_EQ(styles.FindRecognitionStyle(24, true), 5);
    EXPECT_EQ(styles.FindRecognitionStyle(24, false), -1);
    // Upright and italic text of one size need separate styles, so this adds a second one at index
    // 6.
    EXPECT_EQ(styles.AddRecognitionStyle(24, false), 6);
}

TEST(CETextStyleMgrTest, MergeMapsEqualStylesToTheirFirstOccurrence) {
    CETextStyleMgr target;
    target.Add(MakeStyle("Chorus", -20));
    // Merging an equal array must add nothing, so the size stays at five fixed styles plus
    // "Chorus", and every index maps to itself.
    const CETextStyleMgr same = target;
    std::map<int, int> map;
    target.MergeStyles(same, map);
    EXPECT_EQ(target.GetSize(), 6);
    for (const auto& [from, to] : map)
        EXPECT_EQ(from, to);

    CETextStyleMgr twice = target;
    twice.Add(MakeStyle("Chorus", -20));
    twice.Add(MakeStyle("Coda", -20));
    // The map is emptied so that entries of the first merge cannot pass for results of the second.
    map.clear();
    target.MergeStyles(twice, map);
    // In the source, 5 and 6 are both "Chorus" and 7 is "Coda". The duplicate maps to the existing
    // style 5, while "Coda" is new and lands at 6, the old size of the target.
    EXPECT_EQ(map[6], 5);
    EXPECT_EQ(map[7], 6);
    EXPECT_EQ(target.GetSize(), 7);
}

TEST(CETextStyleMgrTest, BodyRoundTripsByteForByteAndReadsOnlyItsOwnBytes) {
    CETextStyleMgr styles;
    tagETextStyle longName = MakeStyle(std::string(63, 'x'), -15, 0x123456);
    // Negative flags and the less common font fields make sure that the whole record passes
    // through the stream.
    longName.flags = -7;
    longName.lfWidth = 3;
    longName.lfPitchAndFamily = 0x22;
    styles.Add(longName);
    styles.Add(MakeStyle("Caf\xC3\xA9 \xE2\x82\xAC", -11));  // é and € are Windows-1252 characters

    CDizWriteStream out;
    styles.Write(out);
    out.WriteBE(0xCAFE, 2);  // what the header writes next must stay unread
    const auto bytes = test::BytesOf(out);

    CDizReadStream in(bytes);
    in.SetVersion(kDizVersion);
    CETextStyleMgr read;
    // Emptied first, so that the seven styles found afterwards can only come from the stream.
    read.SetSize(0);
    ASSERT_TRUE(read.Read(in));
    EXPECT_EQ(in.ReadBE(2), 0xCAFEu);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(read == styles);
    EXPECT_EQ(read.GetAt(5).GetName(), std::string(63, 'x'));
    EXPECT_EQ(read.GetAt(6).GetName(), "Caf\xC3\xA9 \xE2\x82\xAC");
    // The written bytes also show differences that a style comparison may pass over; FindEqual,
    // for one, ignores the weight.
    EXPECT_EQ(test::BodyOf(read), test::BodyOf(styles));

    // Names go out as their Windows-1252 bytes under code 1: count, then code, length, bytes.
    EXPECT_EQ(bytes[4], kTextCodeWindows1252);
    EXPECT_EQ(bytes[6], 7);  // "Default"
}

TEST(CETextStyleMgrTest, ReadingCutsLongNamesAndConvertsOtherCodes) {
    CDizWriteStream out;
    out.WriteBE(1, 4);
    const std::string longName(70, 'n');
    // The 70 bytes exceed what a style can hold. The reader keeps 63 but must step over all 70, or
    // the numbers that follow would be misread.
    out.WriteStringBytes(longName.data(), longName.size(), kTextCodeUtf8);
    // Five 32-bit values from -10 to -14: the first is the height and the last the weight, as
    // checked below.
    for (int i = 0; i < 5; ++i)
        out.WriteBE(static_cast<std::uint32_t>(-10 - i), 4);
    for (int i = 0; i < 8; ++i)
        out.WriteBE(1, 1);
    out.WriteString("Gar\xC3\xA7on", kTextCodeUtf8);  // stored as UTF-8, kept as Windows-1252
    out.WriteBE(0xFF, 4);
    out.WriteBE(0, 4);

    CETextStyleMgr styles;
    ASSERT_EQ(test::ReadBody(styles, test::BytesOf(out)), test::ReadVerdict::Loaded);
    ASSERT_EQ(styles.GetSize(), 1);
    EXPECT_EQ(styles.GetAt(0).GetName(), std::string(63, 'n'));
    // In UTF-8 the ç takes two bytes, C3 A7; the raw field holds the single Windows-1252 byte E7.
    EXPECT_EQ(std::string(styles.GetAt(0).lfFaceName), "Gar\xE7on");
    EXPECT_EQ(styles.GetAt(0).lfHeight, -10);
    EXPECT_EQ(styles.GetAt(0).lfWeight, -14);
}

TEST(CETextStyleMgrTest, StreamsBeforeCodedTextHaveNoCodeBytes) {
    CDizWriteStream out;
    out.WriteBE(1, 4);
    // The two-byte length comes first and the characters follow directly, with no code byte.
    out.WriteBE(3, 2);
    for (char c : std::string("Old"))
        out.WriteBE(static_cast<std::uint8_t>(c), 1);
    // Five four-byte numbers and eight single bytes, 28 zero bytes in all.
    for (int i = 0; i < 5 * 4 + 8; ++i)
        out.WriteBE(0, 1);
    out.WriteBE(0, 2);  // empty face name
    out.WriteBE(0x00FF00, 4);
    out.WriteBE(0, 4);

    CETextStyleMgr styles;
    // The version passed here selects the layout; read as a current stream, the same bytes would
    // have the length taken for a code.
    ASSERT_EQ(test::ReadBody(styles, test::BytesOf(out), 582), test::ReadVerdict::Loaded);
    EXPECT_EQ(styles.GetAt(0).GetName(), "Old");
    EXPECT_EQ(styles.GetAt(0).colour, 0x00FF00u);
}

TEST(CETextStyleMgrTest, ACountTheBytesCannotHoldIsRefusedAndKeepsTheStyles) {
    CDizWriteStream out;
    // The count claims over two billion styles, but only one short string follows.
    out.WriteBE(0x7FFFFFFF, 4);
    out.WriteString("x", kTextCodeWindows1252);
    CETextStyleMgr styles;
    styles.Add(MakeStyle("Mine", -9));
    const CETextStyleMgr before = styles;
    EXPECT_EQ(test::ReadBody(styles, test::BytesOf(out)), test::ReadVerdict::Refused);
    // The copy taken before the read shows that a refusal leaves the old styles in place, "Mine"
    // included.
    EXPECT_TRUE(styles == before);
}

TEST(CETextStyleMgrTest, DamagedBodiesAreRefusedAndNeverReadOutside) {
    CETextStyleMgr styles;
    styles.Add(MakeStyle("Refrain", -14, 0x0000FF));
    // The body holds the five fixed styles and "Refrain", so damage can hit any of six records or
    // the count.
    test::RunDamageHarnessOverBody(test::BodyOf(styles), [] { return CETextStyleMgr(); });
}

}  // namespace
}  // namespace corv
