#pragma once
// Fixed-size character fields of the table records (style names, template names): Windows-1252 bytes ending
// with a NUL, the rest of the field zero. These helpers keep every field terminated whatever is stored.

#include <cstddef>
#include <string>
#include <string_view>

namespace corv {

// The field's text: its bytes up to the first NUL, never past the field.
std::string_view FieldText(const char* field, std::size_t fieldSize);

// Stores Windows-1252 bytes, cut to fieldSize - 1 so that a NUL always follows; the rest of the field is zeroed.
void SetFieldText(char* field, std::size_t fieldSize, std::string_view windows1252);

// The same in UTF-8 on the program's side.
std::string FieldTextUtf8(const char* field, std::size_t fieldSize);
void SetFieldTextUtf8(char* field, std::size_t fieldSize, std::string_view utf8);

}  // namespace corv
