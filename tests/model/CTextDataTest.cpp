// Score texts: a new text has one empty line to type into, the line edits of the in-place editor, and the
// record block with its 16-bit limits.

#include "model/CTextData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"

namespace corv {
namespace {

TEST(CTextDataTest, ANewTextHasOneEmptyLine) {
    const CTextData text;
    EXPECT_EQ(text.LineCount(), 1);
    EXPECT_EQ(text.GetLine(0), "");
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(CTextData({}, 0).IsEmpty());
    // Emptiness depends on characters, not on the number of lines: no lines at all counts as
    // empty, while one character on a later line does not.
    EXPECT_FALSE(CTextData({"", "x"}, 0).IsEmpty());
}

TEST(CTextDataTest, LinesSplitJoinAndTakeCharacters) {
    CTextData text({"Allegro", "ma non troppo"}, 2);
    ASSERT_TRUE(text.SplitLine(3, 0));
    EXPECT_EQ(text.GetLines(), (std::vector<std::string>{"All", "egro", "ma non troppo"}));
    ASSERT_TRUE(text.JoinLines(0));
    EXPECT_EQ(text.GetLines(), (std::vector<std::string>{"Allegro", "ma non troppo"}));

    EXPECT_TRUE(text.InsertChar(0, 1, '('));
    // An insertion place past the end is pulled back to the end, so 99 appends; DeleteChar refuses
    // such a place instead, as 50 shows below.
    EXPECT_TRUE(text.InsertChar(99, 1, ')'));
    EXPECT_EQ(text.GetLine(1), "(ma non troppo)");
    EXPECT_TRUE(text.DeleteChar(0, 1));
    EXPECT_EQ(text.GetLine(1), "ma non troppo)");

    // Lines and places outside the text change nothing.
    const CTextData before = text;
    EXPECT_FALSE(text.InsertChar(0, 2, 'x'));
    EXPECT_FALSE(text.DeleteChar(50, 0));
    EXPECT_FALSE(text.DeleteChar(-1, 0));
    EXPECT_FALSE(text.SplitLine(0, -1));
    EXPECT_FALSE(text.JoinLines(1));
    EXPECT_EQ(text, before);
}

TEST(CTextDataTest, EditsStopAtTheRecordsLimits) {
    // The first line is exactly full, so one more character or the one-byte second line would
    // exceed the limit.
    CTextData text({std::string(CTextData::kMaxLineBytes, 'a'), "b"}, 0);
    EXPECT_FALSE(text.InsertChar(0, 0, 'x'));
    EXPECT_FALSE(text.JoinLines(0));
    EXPECT_EQ(text.GetLine(0).size(), CTextData::kMaxLineBytes);
}

TEST(CTextDataTest, BlocksRoundTripIncludingNoLines) {
    for (const CTextData& text : {CTextData({"Più mosso", "", "a tempo"}, 3), CTextData({}, 1), CTextData()}) {
        CDizWriteStream out;
        text.Write(out);
        CDizReadStream in(out);
        // Starts with other lines and another second value, so the comparison fails unless Read
        // replaces both.
        CTextData read({"old"}, 9);
        read.Read(in);
        EXPECT_FALSE(in.IsDamaged());
        EXPECT_EQ(read, text);
    }
}

}  // namespace
}  // namespace corv
