/*
 * Checks a block of page templates: four standard slots filled from paper and orientation, plus a
 * list of per-page entries. The layout kind decides which of them a page number gets, so many
 * tests build a block, set the kind and ask for the templates of several pages. Others adjust,
 * extend or scale the entries, where positions and truncation matter. The last part covers the
 * stored form. A golden hex file pins the bytes of the current layout, a handwritten block covers
 * an older one, and damaged copies of the golden bytes must either load into something usable or
 * leave the block as it was.
 */
#include "layout/CPageTemplateList.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "support/DamageHarness.h"

namespace corv {
namespace {

// Sets size and margins alone, so name, paper and orientation keep their construction values.
// Margins are listed as top, bottom, left, right.
CPageTemplate Page(std::int32_t width, std::int32_t height, TPageMargins margins) {
    CPageTemplate t;
    t.SetSize(width, height);
    t.SetMargins(margins);
    return t;
}

TEST(CPageTemplateListTest, InitDefaultsSetsTheStandardSlotsOfThePaper) {
    // Every paper's centred and header slots share their margins; the two side slots widen one margin each, and
    // which slot widens which side depends on the paper.
    const TPageMargins centered{6858, 6858, 6858, 6858};
    const TPageMargins header{22860, 6858, 6858, 6858};
    const TPageMargins wideRight{6858, 6858, 6858, 13716};
    const TPageMargins wideLeft{6858, 6858, 13716, 6858};
    const struct {
        const char* name;
        std::int32_t paper, orientation;
        std::int32_t width, height;
        TPageMargins slot2, slot3;
    } cases[] = {
        {"Letter portrait", kPaperLetter, kPortrait, 77724, 100584, wideRight, wideLeft},
        {"A4 portrait", kPaperA4, kPortrait, 75600, 106920, wideRight, wideLeft},
        {"Legal portrait", kPaperLegal, kPortrait, 77724, 128016, wideLeft, wideRight},
        {"Letter landscape", kPaperLetter, kLandscape, 100584, 77724, wideRight, wideLeft},
        {"A4 landscape", kPaperA4, kLandscape, 106920, 75600, wideRight, wideLeft},
        {"Legal landscape", kPaperLegal, kLandscape, 128016, 77724, wideLeft, wideRight},
    };
    // Indexed by slot. A name does not say which margin is wide: "Default Left" has the wide right
    // margin on Letter and A4, but the wide left margin on Legal.
    const char* names[] = {"Default Centered", "Default Header Page", "Default Left", "Default Right"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CPageTemplateList block(c.paper, c.orientation);
        EXPECT_EQ(block.GetLayoutKind(), kLayoutLooseLeaf);
        EXPECT_EQ(block.GetPaperKind(), c.paper);
        EXPECT_EQ(block.GetOrientation(), c.orientation);
        const TPageMargins margins[] = {centered, header, c.slot2, c.slot3};
        for (int slot = 0; slot < kRoleSlotCount; ++slot) {
            SCOPED_TRACE(slot);
            const CPageTemplate& t = block.GetTemplate(slot);
            EXPECT_EQ(t.GetWidth(), c.width);
            EXPECT_EQ(t.GetHeight(), c.height);
            EXPECT_EQ(t.GetMargins(), margins[slot]);
            EXPECT_EQ(t.GetName(), names[slot]);
            EXPECT_EQ(t.GetPaperKind(), c.paper);
            EXPECT_EQ(t.GetOrientation(), c.orientation);
            // Filling the slots from the paper leaves their role unset; SetTemplate is what
            // records a role.
            EXPECT_EQ(t.GetPageRole(), kRoleNone);
        }
        // A new block is loose-leaf, and that kind gives slot 0 to whatever page is asked for.
        for (int page : {0, 1, 2, 9})
            EXPECT_EQ(block.GetTemplateForPage(page), block.GetTemplate(0)) << page;
    }
}

// A custom paper, an unset orientation or unknown codes have no standard templates. The block
// still remembers the paper code it was given, while all four slots stay as a new template is.
TEST(CPageTemplateListTest, OtherPreferencesKeepTheConstructionDefaults) {
    for (auto [paper, orientation] :
         {std::pair{kPaperCustom, kPortrait}, std::pair{kPaperLetter, kOrientationUnset}, std::pair{-1, -1}}) {
        SCOPED_TRACE(testing::Message() << paper << "/" << orientation);
        const CPageTemplateList block(paper, orientation);
        EXPECT_EQ(block.GetPaperKind(), paper);
        for (int slot = 0; slot < kRoleSlotCount; ++slot)
            EXPECT_EQ(block.GetTemplate(slot), CPageTemplate());
    }
}

// A block with distinct slots and three per-page entries, for the template lookups.
CPageTemplateList LookupBlock() {
    CPageTemplateList block(kPaperLetter, kPortrait);
    for (int i = 0; i < 3; ++i)
        block.AddRecognizedPage(Page(80000 + i, 100000, {1000, 1000, 1000, 1000}));
    return block;
}

// Pages count from 0. In recognition order a page past the end gets the last entry: page 7 of
// three gets entry 2. Facing gives even pages the left slot and odd pages the right one; a header
// page takes page 0 and swaps that parity for the rest. An unknown kind such as 6 yields a newly
// constructed template.
TEST(CPageTemplateListTest, TemplateForPageFollowsTheLayoutKind) {
    const CPageTemplateList base = LookupBlock();
    const CPageTemplate& plain = base.GetTemplate(kRolePlain);
    const CPageTemplate& header = base.GetTemplate(kRoleHeader);
    const CPageTemplate& left = base.GetTemplate(kRoleLeft);
    const CPageTemplate& right = base.GetTemplate(kRoleRight);
    const struct {
        std::int32_t kind;
        int page;
        CPageTemplate expected;
    } cases[] = {
        {kLayoutFromRecognition, 0, base.GetPages()[0]},
        {kLayoutFromRecognition, 2, base.GetPages()[2]},
        {kLayoutFromRecognition, 7, base.GetPages()[2]},
        {kLayoutLooseLeaf, 0, plain},
        {kLayoutLooseLeaf, 5, plain},
        {kLayoutLooseLeafWithHeader, 0, header},
        {kLayoutLooseLeafWithHeader, 1, plain},
        {kLayoutFacing, 0, left},
        {kLayoutFacing, 1, right},
        {kLayoutFacing, 4, left},
        {kLayoutFacingWithHeader, 0, header},
        {kLayoutFacingWithHeader, 1, left},
        {kLayoutFacingWithHeader, 2, right},
        {kLayoutFacingWithHeader, 3, left},
        {6, 0, CPageTemplate()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " page " << c.page);
        // Works on a copy because the references taken above point into base.
        CPageTemplateList block = base;
        block.SetLayoutKind(c.kind);
        EXPECT_EQ(block.GetTemplateForPage(c.page), c.expected);
    }
}

TEST(CPageTemplateListTest, CenterOnPageRefitsTheEntryToTheBlocksPaper) {
    CPageTemplateList block(kPaperA4, kPortrait);
    // A recognised page slightly smaller than A4 with its content off centre, and a margin dragged by 100.
    block.AddRecognizedPage(Page(70000, 100000, {2000, 8000, 1000, 9000}));
    block.SetLayoutKind(kLayoutCenterOnPage);
    // The adjust calls return the number of entries, here 1, and not the new adjustment.
    EXPECT_EQ(block.AdjustLeft(0, 100), 1);
    // Page 3 is past the end of the list, so it gets the single entry.
    const CPageTemplate t = block.GetTemplateForPage(3);
    EXPECT_EQ(t.GetWidth(), 75600);
    EXPECT_EQ(t.GetHeight(), 106920);
    // Content 60000 x 90000 centred: (75600 - 60000) / 2 and (106920 - 90000) / 2, then the adjustment.
    EXPECT_EQ(t.GetMargins(), (TPageMargins{8460, 8460, 7900, 7800}));
    EXPECT_EQ(t.GetPaperKind(), kPaperA4);
    EXPECT_EQ(t.GetOrientation(), kPortrait);
    // Only this kind applies the adjustments.
    block.SetLayoutKind(kLayoutFromRecognition);
    // The entry itself still holds its recognised left margin of 1000, so centring and adjustment
    // are worked out at lookup and not stored.
    EXPECT_EQ(block.GetTemplateForPage(0).GetMargins().left, 1000);

    block.SetPaper(kPaperLegal, kLandscape);
    block.SetLayoutKind(kLayoutCenterOnPage);
    const CPageTemplate turned = block.GetTemplateForPage(0);
    EXPECT_EQ(turned.GetWidth(), 128016);
    EXPECT_EQ(turned.GetHeight(), 77724);
    // Refitting starts from the same stored entry: (77724 - 90000) / 2 = -6138 for top and bottom,
    // and (128016 - 60000) / 2 = 34008 at the sides, with the left 100 more. Content taller than
    // the paper gives negative margins, which are kept.
    EXPECT_EQ(turned.GetMargins(), (TPageMargins{-6138, -6138, 34108, 34008}));
}

// Signed overflow is undefined in C++, so sums over such lengths have to wrap explicitly. Little
// is compared here: the calls mainly have to run, which a build with an undefined-behaviour
// sanitizer tests most strictly. The width is still the paper's own, whatever the entry holds.
TEST(CPageTemplateListTest, ExtremeLengthsWrapInsteadOfOverflowing) {
    CPageTemplateList block(kPaperLegal, kLandscape);
    CPageTemplate hostile = Page(INT32_MAX, INT32_MIN, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    hostile.Adjustments() = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    block.AddRecognizedPage(hostile);
    block.SetLayoutKind(kLayoutCenterOnPage);
    EXPECT_EQ(block.GetTemplateForPage(0).GetWidth(), 128016);
    EXPECT_EQ(block.AdjustTop(0, INT32_MAX), 1);
    hostile.Scale(INT32_MAX);
}

// These two kinds read the per-page list, so with no entries they need another source for every
// page number.
TEST(CPageTemplateListTest, EmptyListFallsBackToSlotZero) {
    for (std::int32_t kind : {kLayoutFromRecognition, kLayoutCenterOnPage}) {
        SCOPED_TRACE(kind);
        CPageTemplateList block(kPaperLetter, kPortrait);
        block.SetLayoutKind(kind);
        for (int page : {0, 1, 5})
            EXPECT_EQ(block.GetTemplateForPage(page), block.GetTemplate(kRolePlain));
    }
}

// The counter stands for page 0, 1, 2 and so on, so under this kind the calls return header, left,
// right. A reset starts again with the header.
TEST(CPageTemplateListTest, PageCounterHandsOutPagesInTurn) {
    CPageTemplateList block = LookupBlock();
    block.SetLayoutKind(kLayoutFacingWithHeader);
    block.ResetPageCounter();
    EXPECT_EQ(block.NextPageTemplate(), block.GetTemplate(kRoleHeader));
    EXPECT_EQ(block.NextPageTemplate(), block.GetTemplate(kRoleLeft));
    EXPECT_EQ(block.NextPageTemplate(), block.GetTemplate(kRoleRight));
    block.ResetPageCounter();
    EXPECT_EQ(block.NextPageTemplate(), block.GetTemplate(kRoleHeader));
}

// The slot number replaces the role that the incoming template carries.
TEST(CPageTemplateListTest, SlotsRecordTheirRole) {
    CPageTemplateList block;
    CPageTemplate t;
    t.SetPageRole(kRoleNone);
    block.SetTemplate(kRoleRight, t);
    EXPECT_EQ(block.GetTemplate(kRoleRight).GetPageRole(), kRoleRight);
}

TEST(CPageTemplateListTest, RecognizedPagesAreNumberedAndAdjustmentsExtendTheList) {
    CPageTemplateList block;
    // With an empty list there is no entry to copy, so the call returns 0 and adds nothing.
    EXPECT_EQ(block.AdjustLeft(5, 100), 0);
    EXPECT_TRUE(block.GetPages().empty());

    block.AddRecognizedPage(Page(1, 2, {}));
    block.AddRecognizedPage(Page(3, 4, {}));
    EXPECT_EQ(block.GetPages()[1].GetName(), "Recognized page 2");
    // Index 5 in a list of two extends it to six. The new entries are copies of the last one, name
    // included, and the adjustment goes to entry 5 alone.
    EXPECT_EQ(block.AdjustLeft(5, 100), 6);
    ASSERT_EQ(block.GetPages().size(), 6u);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(block.GetPages()[i], block.GetPages()[1]) << i;
    EXPECT_EQ(block.GetPages()[5].GetAdjustments().left, 100);
    EXPECT_EQ(block.GetPages()[5].GetWidth(), 3);
    EXPECT_EQ(block.AdjustTop(0, -7), 6);
    EXPECT_EQ(block.AdjustBottom(0, 8), 6);
    EXPECT_EQ(block.AdjustRight(0, 9), 6);
    EXPECT_EQ(block.GetPages()[0].GetAdjustments(), (TPageMargins{-7, 8, 0, 9}));
    // A negative index is refused with 0, the same answer as for an empty list.
    EXPECT_EQ(block.AdjustRight(-1, 9), 0);

    block.AddRecognizedPage(Page(5, 6, {}));
    // The number in the name is the position in the list, copies included: six entries are there
    // already, so this is page 7.
    EXPECT_EQ(block.GetPages()[6].GetName(), "Recognized page 7");
    // Appending a block to itself has to cope with a source that grows during the copy; 7 entries
    // must become 14.
    block.AppendList(block);
    EXPECT_EQ(block.GetPages().size(), 14u);
    block.ScaleAll(50);
    // Entry 13 is the copy of the last page, whose width of 5 at 50 % truncates to 2. Scaling
    // reaches the slots as well and turns their paper to custom.
    EXPECT_EQ(block.GetPages()[13].GetWidth(), 2);
    EXPECT_EQ(block.GetTemplate(0).GetPaperKind(), kPaperCustom);
}

// The golden block: four slots (one with adjustments and a role) and two per-page entries, as hex text.
CPageTemplateList GoldenBlock() {
    CPageTemplateList block(kPaperA4, kLandscape);
    block.SetLayoutKind(kLayoutFacing);
    CPageTemplate header = block.GetTemplate(kRoleHeader);
    // Four different values with mixed signs reveal swapped fields and lost sign bits.
    header.Adjustments() = {-1, 2, -3, 4};
    block.SetTemplate(kRoleHeader, header);
    block.AddRecognizedPage(Page(77724, 100584, {300, 400, 500, 600}));
    block.AddRecognizedPage(Page(75600, 106920, {1, 2, 3, 4}));
    return block;
}

// Writes 16 bytes to a line and ends the last line too, so both sides of a comparison break at the
// same places and a failure shows where they differ.
std::string ToHex(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Two digits and the terminating zero need three characters.
    char cell[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, "%02X", bytes[i]);
        text += cell;
        text += (i % 16 == 15 || i + 1 == bytes.size()) ? '\n' : ' ';
    }
    return text;
}

// Any whitespace separates the bytes, so line breaks do not matter; a cell that does not start
// with a hex number makes stoul throw.
std::vector<std::uint8_t> FromHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string cell;
    while (in >> cell)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(cell, nullptr, 16)));
    return bytes;
}

const char* const kGoldenPath = CORV_TEST_DATA_DIR "/layout/PageTemplateBlock.hex";
// The leading # makes GoldenBytes skip this line when it reads the file back.
const char* const kGoldenComment =
    "# A page-template block of version 585: Facing, A4 landscape, four slots, two per-page entries.\n";

// A missing file gives an empty result and no error, which is why the callers assert that the
// bytes are not empty before using them.
std::vector<std::uint8_t> GoldenBytes() {
    std::ifstream file(kGoldenPath);
    std::string line, hex;
    while (std::getline(file, line)) {
        if (!line.empty() && line[0] != '#')
            hex += line + "\n";
    }
    return FromHex(hex);
}

TEST(CPageTemplateListTest, BlockMatchesTheGoldenBytesAndRoundTrips) {
    CDizWriteStream out;
    GoldenBlock().Write(out);
    // With this variable set, the file is rewritten before it is read, so the first comparison
    // then passes by construction. The temporary stream closes at the end of the statement, which
    // puts the text on disk before GoldenBytes opens it.
    if (std::getenv("CORV_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(kGoldenPath) << kGoldenComment << ToHex(out.Bytes());
    }
    const std::vector<std::uint8_t> golden = GoldenBytes();
    ASSERT_FALSE(golden.empty()) << kGoldenPath;
    EXPECT_EQ(ToHex(out.Bytes()), ToHex(golden));

    CDizReadStream in(golden);
    // The version selects the record layout, so it has to be set before Read.
    in.SetVersion(585);
    CPageTemplateList back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_TRUE(in.AtEnd());
    const CPageTemplateList expected = GoldenBlock();
    EXPECT_EQ(back.GetLayoutKind(), kLayoutFacing);
    EXPECT_EQ(back.GetPaperKind(), kPaperA4);
    EXPECT_EQ(back.GetOrientation(), kLandscape);
    for (int slot = 0; slot < kRoleSlotCount; ++slot) {
        EXPECT_EQ(back.GetTemplate(slot), expected.GetTemplate(slot)) << slot;
        // Equality of templates ignores the role, so it needs a check of its own.
        EXPECT_EQ(back.GetTemplate(slot).GetPageRole(), expected.GetTemplate(slot).GetPageRole()) << slot;
    }
    EXPECT_EQ(back.GetPages(), expected.GetPages());
    CDizWriteStream again;
    back.Write(again);
    EXPECT_EQ(ToHex(again.Bytes()), ToHex(golden));
}

// Each of the five records gets its own right margin, name letter and role from the loop counter,
// so a read that slips by one record shows up at once.
TEST(CPageTemplateListTest, OldBlockReadsNarrowMarginsThroughTheGate) {
    // Version 517: three 16-bit settings, four slot records and one entry with 16-bit margins, strings
    // without code byte, nothing after the page role.
    CDizWriteStream out;
    // The three settings are layout kind 2, paper 0 and orientation 1, which come back as loose
    // leaf with header, Letter and landscape.
    out.WriteBE(2, 2);
    out.WriteBE(0, 2);
    out.WriteBE(1, 2);
    for (int record = 0; record < 5; ++record) {
        if (record == 4)
            out.WriteBE(1, 4);  // the entry count, between the slots and the entry
        out.WriteBE(77724, 4);
        out.WriteBE(100584, 4);
        // 65000 does not fit a signed 16-bit number; it must come back as 65000 and not as -536.
        for (std::uint32_t margin : {6858u, 6858u, 65000u, static_cast<std::uint32_t>(record)})
            out.WriteBE(margin, 2);
        out.WriteBE(0, 1);
        out.WriteBE(1, 1);
        // The length of the name in two bytes, followed by its single character: "A" to "D" for
        // the slots and "E" for the entry.
        out.WriteBE(1, 2);
        out.WriteBE('A' + record, 1);
        out.WriteBE(static_cast<std::uint32_t>(record), 1);
    }
    CDizReadStream in(std::vector<std::uint8_t>(out.Bytes().begin(), out.Bytes().end()));
    in.SetVersion(517);
    CPageTemplateList block;
    ASSERT_TRUE(block.Read(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(block.GetLayoutKind(), kLayoutLooseLeafWithHeader);
    EXPECT_EQ(block.GetOrientation(), kLandscape);
    EXPECT_EQ(block.GetTemplate(3).GetMargins(), (TPageMargins{6858, 6858, 65000, 3}));
    EXPECT_EQ(block.GetTemplate(3).GetName(), "D");
    ASSERT_EQ(block.GetPages().size(), 1u);
    EXPECT_EQ(block.GetPages()[0].GetName(), "E");
    // The role is taken over as stored, even though 4 is past the last slot number.
    EXPECT_EQ(block.GetPages()[0].GetPageRole(), 4);
    EXPECT_EQ(block.GetPages()[0].GetAdjustments(), TPageMargins{});
}

TEST(CPageTemplateListTest, DamagedBlocksAreRefusedAndLeaveTheBlock) {
    const std::vector<std::uint8_t> golden = GoldenBytes();
    ASSERT_FALSE(golden.empty());
    // Reads one byte sequence into a new block and reports the outcome; both helpers below use it.
    // A refused read must leave the block as it was, which the comparison with the earlier copy
    // checks.
    const auto read = [](std::span<const std::uint8_t> bytes) {
        CDizReadStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        in.SetVersion(585);
        // Legal portrait differs from the A4 landscape of the golden bytes, so slots taken over
        // from a refused block would be noticed.
        CPageTemplateList block(kPaperLegal, kPortrait);
        const CPageTemplateList before = block;
        if (block.Read(in)) {
            // Whatever values a corrupted block holds, handing out pages must stay well defined.
            for (std::int32_t kind = 0; kind <= kLayoutCenterOnPage; ++kind) {
                block.SetLayoutKind(kind);
                for (int page = 0; page < 3; ++page)
                    block.GetTemplateForPage(page).GetSizeText(true);
            }
            return test::ReadVerdict::Loaded;
        }
        EXPECT_EQ(block.GetPages(), before.GetPages());
        EXPECT_EQ(block.GetLayoutKind(), before.GetLayoutKind());
        EXPECT_EQ(block.GetTemplate(2), before.GetTemplate(2));
        return test::ReadVerdict::Refused;
    };
    test::ExpectTruncationsRefused(golden, read);
    test::RunSingleByteCorruptions(golden, read);

    // A count of four billion entries is refused before anything is allocated.
    std::vector<std::uint8_t> huge = golden;
    CDizWriteStream slotsOnly;
    CPageTemplateList(kPaperA4, kLandscape).Write(slotsOnly);
    // A block without entries ends with its 4-byte count, so the count starts 4 bytes before the
    // end. The golden bytes have it at the same place because paper and orientation match, which
    // gives the slots the same names and lengths; a slot name of another length in GoldenBlock
    // would break this.
    const std::size_t countAt = static_cast<std::size_t>(slotsOnly.Size()) - 4;
    for (std::size_t i = 0; i < 4; ++i)
        huge[countAt + i] = 0xFF;
    EXPECT_EQ(read(huge), test::ReadVerdict::Refused);
}

}  // namespace
}  // namespace corv
