// Text symbols: a new text, the records on both sides of the hidden-flag version, and style changes.

#include "symbols/CTextChunk.h"

#include <gtest/gtest.h>

#include "support/CDizFixtureWriter.h"
#include "symbols/SymbolRecordTestSupport.h"

namespace corv {
namespace {

TEST(CTextChunkTest, ANewTextIsOneEmptyLineUnmeasured) {
    // A width or height of -1 marks a text that has not been measured yet, which keeps it apart
    // from a measured size of 0.
    const CTextChunk text(1);
    EXPECT_EQ(text.GetTextData().LineCount(), 1);
    EXPECT_EQ(text.GetMeasuredWidth(), -1);
    EXPECT_EQ(text.GetMeasuredHeight(), -1);
    EXPECT_EQ(text.GetPitch(), CTextChunk::kTextStaffPosition);
    EXPECT_EQ(text.GetToolCommand(), 16529);
}

TEST(CTextChunkTest, RecordsRoundTripWithAnyLineCount) {
    // The line lists cover no line at all, an empty line between two filled ones, and a character
    // outside ASCII.
    const struct {
        int version;
        std::vector<std::string> lines;
    } cases[] = {{581, {"Coda"}}, {582, {}}, {583, {"dolce", "", "espressivo"}}, {585, {"é"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        test::CDizFixtureWriter file(c.version);
        // The hidden byte is 1 but is written only from 582. The record has no second copy, so the
        // 581 text loads as visible.
        file.BeginRecord("text", 3).BE(2, 4).BE(0x400, 4).BE(0x8801000, 4).BESince(582, 1, 1);
        file.BE(2, 2).BE(static_cast<std::uint32_t>(c.lines.size()), 2);
        for (const std::string& line : c.lines)
            file.Text(line);
        auto text = test::ExpectStableRoundTrip<CTextChunk>(file.EndRecord().Result(), 3);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetTextData(), CTextData(c.lines, 2));
        EXPECT_EQ(text->IsHidden(), c.version >= 582);
    }
}

TEST(CTextChunkTest, StylesChangeAndAreResetWhenRemoved) {
    CTextChunk text(1);
    text.SetTextData(CTextData({"rit."}, 0));
    ASSERT_TRUE(text.SetStyleWithUndo(nullptr, 4));
    EXPECT_EQ(text.GetTextData().StyleIndex(), 4);
    // Resetting style 3 while the text uses 4 changes nothing and still returns true: having
    // nothing to do is not a failure. Only the matching index puts the text back to style 0.
    ASSERT_TRUE(text.ResetStyleIfUsed(nullptr, 3));
    EXPECT_EQ(text.GetTextData().StyleIndex(), 4);
    ASSERT_TRUE(text.ResetStyleIfUsed(nullptr, 4));
    EXPECT_EQ(text.GetTextData(), CTextData({"rit."}, 0));
}

}  // namespace
}  // namespace corv
