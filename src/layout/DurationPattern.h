#pragma once
// Duration pattern texts: a run of notes and rests written as two characters per symbol, so runs can be
// compared, counted and named. The first character is the note value ('A' + value code - 1 for a note or
// chord, 'a' + value code - 1 for a rest; value codes 1 double whole to 9 1/128), the second '0' + dots:
// a dotted quarter note is "D1", an eighth rest "e0". Tuplets build them for the symbols they cover, and the
// editor names them when it offers to apply a tuplet to similar groups.

#include <string>
#include <string_view>

namespace corv {

// Appends the two characters of one symbol.
void AppendDurationCode(std::string& text, bool isRest, int valueCode, int dots);

// The number of rest codes (lower-case first character) at the start of the text, up to the first other code.
int CountLeadingRestCodes(std::string_view text);
// The same from the end of the text backwards.
int CountTrailingRestCodes(std::string_view text);

// Byte-wise order of pattern texts: note codes before rest codes, each by value code and then dots.
bool DurationPatternLess(std::string_view a, std::string_view b);

// The distinct codes in words, in DurationPatternLess order and without counts: "D0D0e0" reads
// "quarter notes and eighth rest", "C1" "half dotted note". The words come from the string table.
std::string DescribeDurationPattern(std::string_view text);

}  // namespace corv
