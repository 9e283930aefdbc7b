#pragma once
// Text in memory is UTF-8; drawing and measuring work on code points (one glyph, one caret position each).

#include <string>
#include <string_view>

namespace corv {

// The code points of UTF-8 text; a broken sequence yields U+FFFD for its first byte and decoding goes on.
std::u32string DecodeUtf8(std::string_view text);

// One code point as UTF-8.
std::string EncodeUtf8(char32_t code);

}  // namespace corv
