#pragma once
// Free functions many layers share: text in Windows-1252, the least common multiple, unit conversion and the
// paper sizes of the page-type choices. None keeps state.

#include <cstdint>
#include <string>
#include <string_view>

namespace corv {

// UTF-8 text to Windows-1252; characters the code page lacks become '?'.
std::string Utf8ToWindows1252(std::string_view text);

// a x b / gcd(a, b) for positive numbers; 0 when either is 0. Signs are ignored; a result past the range of int
// is capped at its largest value.
int GetLeastCommonMultiple(int a, int b);

// Units of ConvertUnits.
enum EUnit : int { kUnitPixels = 0, kUnitInches = 1, kUnitMetres = 2 };

// Converts between pixels, inches and metres; `resolution` is in dots per unit of the physical side. The image
// code also turns densities in dots per metre into dots per inch with (1 -> 2) and back with (2 -> 1). Pairs not
// listed (metres to pixels) and a zero resolution give 0.
double ConvertUnits(double value, int fromUnit, int toUnit, double resolution);
// Pixels to inches at `resolution` dots per inch (the document's recognition measures its pages so).
double ConvertUnitsAtResolution(int value, double resolution);

// Width and height in inches of page type 0 Letter, 1 A4, 2 Legal, 3 Letter; 0 for any other index.
double GetPaperSizeWidth(int index);
double GetPaperSizeHeight(int index);

}  // namespace corv
