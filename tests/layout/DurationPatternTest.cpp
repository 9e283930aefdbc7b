/*
 * Checks a text notation for rhythms in which a code is a letter and a digit: the tests build
 * codes, count the rests at either end, compare two patterns and turn patterns into words.
 */
#include "layout/DurationPattern.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(DurationPatternTest, CodesAreValueLetterAndDots) {
    std::string text;
    // The letter is the value counted from A, in lower case for a rest, and the digit is the
    // number of dots: value 4 with one dot gives D1, a rest of value 9 gives i0.
    AppendDurationCode(text, false, 4, 1);
    AppendDurationCode(text, true, 5, 0);
    AppendDurationCode(text, false, 1, 2);
    AppendDurationCode(text, true, 9, 0);
    EXPECT_EQ(text, "D1e0A2i0");
}

TEST(DurationPatternTest, CountsRestCodesAtEitherEnd) {
    // In "D0e0e" the last e has no digit and is not counted.
    const struct {
        const char* text;
        int leading;
        int trailing;
    } cases[] = {
        {"", 0, 0},     {"e0e0D0", 2, 0}, {"D0e0e0", 0, 2}, {"e0D0e0", 1, 1},
        {"e0e1", 2, 2}, {"D0", 0, 0},     {"D0e0e", 0, 1},  {"d0", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CountLeadingRestCodes(c.text), c.leading);
        EXPECT_EQ(CountTrailingRestCodes(c.text), c.trailing);
    }
}

TEST(DurationPatternTest, NotesSortBeforeRestsThenByValueAndDots) {
    // Capitals precede small letters in ASCII, so even the last note letter, I, comes before the
    // rest letter a.
    EXPECT_TRUE(DurationPatternLess("D0", "D1"));
    EXPECT_TRUE(DurationPatternLess("I0", "a0"));
    EXPECT_TRUE(DurationPatternLess("C1", "D0"));
    EXPECT_TRUE(DurationPatternLess("D0", "D0e0"));
    EXPECT_FALSE(DurationPatternLess("D0", "D0"));
}

TEST(DurationPatternTest, DescribesDistinctCodesInOrder) {
    // Equal codes merge into a plural even when their order changes, and two dots read the same as
    // one.
    const struct {
        const char* text;
        const char* words;
    } cases[] = {
        {"", ""},
        {"C1", "half dotted note"},
        {"D0D0e0", "quarter notes and eighth rest"},
        {"e0D0D0", "quarter notes and eighth rest"},
        {"E0E0E0", "eighth notes"},
        {"F0E1e0e0", "eighth dotted note, sixteenth note and eighth rests"},
        {"A0B0G0H0I0", "double note, whole note, 32nd note, 64th note and 128th note"},
        {"f2", "sixteenth dotted rest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DescribeDurationPattern(c.text), c.words);
    }
}

}  // namespace
}  // namespace corv
