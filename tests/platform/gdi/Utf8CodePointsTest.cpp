/*
 * Checks UTF-8 conversion in both directions, and that malformed input is replaced instead of
 * refused or dropped.
 */
#include "platform/gdi/Utf8CodePoints.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(Utf8CodePointsTest, RoundTripsEveryLength) {
    // These take one, two, three, three and four bytes.
    for (char32_t code : {U'a', U'\u00FC', U'\u20AC', U'\uE0A4', U'\U0001D11E'}) {
        SCOPED_TRACE(static_cast<unsigned>(code));
        EXPECT_EQ(DecodeUtf8(EncodeUtf8(code)), std::u32string(1, code));
    }
}

TEST(Utf8CodePointsTest, BrokenSequencesBecomeReplacementCharacters) {
    // Each byte that fits no sequence gives one U+FFFD, so E2 82 at the end gives two. Decoding
    // goes on at the very next byte, which is why the b after C3 survives.
    const struct {
        const char* name;
        std::string text;
        std::u32string expected;
    } cases[] = {
        {"lone continuation byte",
         "a\x80"
         "b",
         U"a\uFFFDb"},
        {"truncated at the end", "a\xE2\x82", U"a\uFFFD\uFFFD"},
        {"lead byte without continuation",
         "\xC3"
         "b",
         U"\uFFFDb"},
        {"invalid lead byte", "\xFF", U"\uFFFD"},
        {"empty", "", U""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeUtf8(c.text), c.expected);
    }
}

}  // namespace
}  // namespace corv
