/*
 * Checks the small text and number rules around program start: the command taken from the
 * arguments, the quotes removed from a handed-over path, the start count with its messages, and
 * the frame title. The functions are called with plain values and compared by result, so no window
 * or settings are needed.
 */
#include "app/shell/CommandLine.h"
#include "app/shell/FrameTitle.h"
#include "app/shell/StartCounter.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// A file name wins over a switch before it, and an unknown switch is neither a command nor a file.
// Each argument is one whole name, so blanks inside it do not split it.
TEST(CommandLineTest, SwitchesFilesAndEmptyLines) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        EStartCommand kind;
        std::string path;
    } cases[] = {
        {"recognize", {"-r"}, EStartCommand::Recognize, ""},
        {"scan", {"-s"}, EStartCommand::Scan, ""},
        {"file", {"/home/u/Song.diz"}, EStartCommand::OpenFile, "/home/u/Song.diz"},
        {"empty", {}, EStartCommand::None, ""},
        {"switch then file", {"-r", "a.diz"}, EStartCommand::OpenFile, "a.diz"},
        {"unknown switch alone", {"-x"}, EStartCommand::None, ""},
        {"name with blanks", {"my song.diz"}, EStartCommand::OpenFile, "my song.diz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TStartCommand command = ParseStartCommandLine(c.arguments);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.path, c.path);
    }
}

TEST(CommandLineTest, HandOverLosesOneQuoteAtEachEnd) {
    EXPECT_EQ(StripHandOverQuotes("\"/tmp/a b.diz\""), "/tmp/a b.diz");
    EXPECT_EQ(StripHandOverQuotes("\"\"x\"\""), "\"x\"");
    EXPECT_EQ(StripHandOverQuotes("plain"), "plain");
    // A lone quote is both the first and the last character, yet it must be removed only once.
    EXPECT_EQ(StripHandOverQuotes("\""), "");
    EXPECT_EQ(StripHandOverQuotes(""), "");
}

// The about box is due when the count goes from 0 to 1 and at each full thousand shown. The
// largest 32-bit count stays as it is, since adding one would overflow.
TEST(StartCounterTest, AboutBoxOnFirstStartAndCongratulationEveryThousand) {
    const struct {
        std::int32_t stored;
        std::int32_t newCount;
        bool about;
        std::string congratulation;
    } cases[] = {
        {0, 1, true, ""},
        {1, 2, false, ""},
        {999, 1000, true, "1000!\nCongratulations!"},
        {1999, 2000, true, "2000!\nCongratulations!"},
        {1000, 1001, false, ""},
        {2147483647, 2147483647, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const TStartCountOutcome outcome = AdvanceStartCount(c.stored);
        EXPECT_EQ(outcome.newCount, c.newCount);
        EXPECT_EQ(outcome.aboutDue, c.about);
        EXPECT_EQ(outcome.congratulation, c.congratulation);
    }
}

TEST(FrameTitleTest, DocumentTitleWindowNumberAndSuffix) {
    EXPECT_EQ(ComposeFrameTitle("Song", 2, FrameTitleSuffix("suffix")), "Song:2 : suffix");
    EXPECT_EQ(ComposeFrameTitle("Song", 0, FrameTitleSuffix("")), "Song");
    EXPECT_EQ(FrameTitleSuffix(""), "");
    // Two characters remain below the limit but ":12" needs three, so the number is dropped whole
    // instead of being cut to a misleading ":1".
    const std::string longTitle(kMaxFrameTitle - 2, 'a');
    EXPECT_EQ(ComposeFrameTitle(longTitle, 12, ""), longTitle) << "a number that does not fit is left out";
}

}  // namespace
}  // namespace corv
