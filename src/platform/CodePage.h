#pragma once
// Conversion of text between the character codes that documents store (Windows-1252, code page 932, UTF-8)
// and the UTF-8 the program keeps in memory. Conversion never fails: bytes that are not valid in the source
// become U+FFFD, and characters the target lacks become '?', so a damaged text still reads as text.

#include <string>
#include <string_view>

namespace corv {

// Character codes stored in front of document texts.
constexpr int kTextCodeWindows1252 = 1;
constexpr int kTextCodeShiftJis = 2;  // code page 932
constexpr int kTextCodeUtf8 = 3;

// Code page numbers as documents and settings name them.
constexpr int kCodePageWindows1252 = 1252;
constexpr int kCodePageShiftJis = 932;
constexpr int kCodePageUtf8 = 65001;

// Converts text from one code page to another (1252, 932 or 65001). The result ends at the first NUL, as a
// C string would. An unknown code page is treated as Windows-1252.
std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage);

// Text in character code 1, 2 or 3 to UTF-8. Any other code leaves `out` unchanged.
void ConvertToUtf8(std::string_view text, int code, std::string& out);

// UTF-8 text to character code 1, 2 or 3. Any other code leaves `out` unchanged.
void ConvertFromUtf8(std::string_view text, int code, std::string& out);

// Text in character code `fromCode` to `toCode`, through UTF-8 when neither side is UTF-8.
void ConvertStringCode(std::string_view text, int fromCode, std::string& out, int toCode);

}  // namespace corv
