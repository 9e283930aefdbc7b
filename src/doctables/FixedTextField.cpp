/*
 * Reads and writes fixed-size text fields: the byte functions find the end of the text and cut
 * what is too long, and the UTF-8 ones add the conversion around them.
 */
#include "doctables/FixedTextField.h"

#include <algorithm>
#include <cstring>

#include "platform/CodePage.h"

namespace corv {

std::string_view FieldText(const char* field, std::size_t fieldSize) {
    const char* end = static_cast<const char*>(std::memchr(field, 0, fieldSize));
    return {field, end ? static_cast<std::size_t>(end - field) : fieldSize};
}

void SetFieldText(char* field, std::size_t fieldSize, std::string_view windows1252) {
    if (fieldSize == 0)
        return;
    // The field is cleared before the copy, so the source must not lie inside it. "Piano" in a
    // 4-byte field becomes "Pia" and a NUL.
    std::memset(field, 0, fieldSize);
    const std::size_t kept = std::min(windows1252.size(), fieldSize - 1);
    std::memcpy(field, windows1252.data(), kept);
}

std::string FieldTextUtf8(const char* field, std::size_t fieldSize) {
    std::string utf8;
    ConvertToUtf8(FieldText(field, fieldSize), kTextCodeWindows1252, utf8);
    return utf8;
}

void SetFieldTextUtf8(char* field, std::size_t fieldSize, std::string_view utf8) {
    std::string windows1252;
    ConvertFromUtf8(utf8, kTextCodeWindows1252, windows1252);
    SetFieldText(field, fieldSize, windows1252);
}

}  // namespace corv
