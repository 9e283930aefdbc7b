/*
 * Tests the conversions between Windows-1252, Shift-JIS and UTF-8 on exact byte strings. Known
 * characters must survive both directions, characters the target lacks become a replacement, and
 * an unknown code changes nothing.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(CodePageTest, ConvertsBetweenCodesBothWays) {
    const struct {
        const char* name;
        std::string native;  // the text in `code`
        int code;
        std::string utf8;
    } cases[] = {
        {"ascii", "Allegro", kTextCodeWindows1252, "Allegro"},
        {"e acute", "\xE9", kTextCodeWindows1252, "\xC3\xA9"},
        {"euro and quotes", "\x80\x93\x84", kTextCodeWindows1252, "\xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9E"},
        {"undefined 1252 bytes keep their value", "\x81\x8D\x8F\x90\x9D", kTextCodeWindows1252,
         "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"hiragana a", "\x82\xA0", kTextCodeShiftJis, "\xE3\x81\x82"},
        {"half-width katakana", "\xB1", kTextCodeShiftJis, "\xEF\xBD\xB1"},
        {"utf-8 is copied", "\xC3\xA9t\xC3\xA9", kTextCodeUtf8, "\xC3\xA9t\xC3\xA9"},
    };
    // Each case is checked both ways, so its two texts must be exact inverses. Byte 0x80 is the
    // euro sign, U+20AC, hence E2 82 AC; byte 0x81 has no character and becomes U+0081, hence C2
    // 81.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string utf8;
        ConvertToUtf8(c.native, c.code, utf8);
        EXPECT_EQ(utf8, c.utf8);
        std::string back;
        ConvertFromUtf8(c.utf8, c.code, back);
        EXPECT_EQ(back, c.native);
    }
}

TEST(CodePageTest, EveryWindows1252ByteRoundTrips) {
    // Starts at 1; NUL is covered by the last test.
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        std::string utf8, back;
        ConvertToUtf8(one, kTextCodeWindows1252, utf8);
        ConvertFromUtf8(utf8, kTextCodeWindows1252, back);
        EXPECT_EQ(back, one) << "byte " << b;
    }
}

TEST(CodePageTest, ConversionNeverFails) {
    // The literal with FF is split in two because a hex escape would take the following b as
    // another digit.
    const struct {
        const char* name;
        std::string text;
        int from;
        int to;
        std::string expected;
    } cases[] = {
        {"character 1252 lacks", "\xE3\x81\x82", kTextCodeUtf8, kTextCodeWindows1252, "?"},
        {"character 932 lacks", "\xC3\xA9", kTextCodeUtf8, kTextCodeShiftJis, "?"},
        {"kana to 1252 through utf-8", "x\x82\xA0y", kTextCodeShiftJis, kTextCodeWindows1252, "x?y"},
        {"stray byte in utf-8",
         "a\xFF"
         "b",
         kTextCodeUtf8, kTextCodeWindows1252, "a?b"},
        {"cut-off 932 lead byte", "a\x82", kTextCodeShiftJis, kTextCodeUtf8, "a\xEF\xBF\xBD"},
        {"1252 to 932 keeps ascii", "Coda", kTextCodeWindows1252, kTextCodeShiftJis, "Coda"},
    };
    // The replacement depends on the target: "?" in the two code pages, U+FFFD (EF BF BD) in
    // UTF-8. It counts characters, not bytes: the two-byte kana between x and y gives one "?".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        ConvertStringCode(c.text, c.from, out, c.to);
        EXPECT_EQ(out, c.expected);
    }
}

// The output is neither cleared nor partly written, so a caller's earlier text stays.
TEST(CodePageTest, UnknownCodeLeavesOutputUnchanged) {
    std::string out = "kept";
    ConvertToUtf8("x", 7, out);
    EXPECT_EQ(out, "kept");
    ConvertFromUtf8("x", 0, out);
    EXPECT_EQ(out, "kept");
}

TEST(CodePageTest, CodePageResultEndsAtFirstNul) {
    // The explicit length 5 keeps the NUL and "cd" in the input; without it the string itself
    // would stop at "ab" and the test would prove nothing.
    EXPECT_EQ(ConvertCodePage(std::string("ab\0cd", 5), kCodePageWindows1252, kCodePageUtf8), "ab");
}

}  // namespace
}  // namespace corv
