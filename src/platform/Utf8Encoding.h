#pragma once
// Writing one code point as UTF-8, for the code page conversions and the drawing code alike.

#include <string>

namespace corv {

// Appends the one to four bytes of `code`. The caller hands a code point (at most U+10FFFF); nothing is checked.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace corv
