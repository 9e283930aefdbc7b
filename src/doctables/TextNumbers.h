#pragma once
// Decimal numbers in the text library files ("instemp.def", "SysTempl.dat").

#include <optional>
#include <string_view>

namespace corv {

// The number at the start of the text, the way the C library's atoi reads it: leading blanks skipped, an
// optional sign, digits up to the first non-digit; 0 when there are none. Values beyond int are clamped.
int LeadingInt(std::string_view text);

// The whole token as a decimal integer (optional sign, digits only, within int); nothing otherwise.
std::optional<int> ParseIntToken(std::string_view token);

}  // namespace corv
