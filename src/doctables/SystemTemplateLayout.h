#pragma once
// The staff-system layout record (TSystemTemplateLayout, beside the template table) filled from a template
// given as plain values, the form the score-format dialog and tests hand in. One record and one rule for every
// user: the page's orientation picks the portrait or the landscape values.

#include <array>
#include <cstdint>
#include <span>

#include "doctables/CSystemTemplateTable.h"

namespace corv {

bool operator==(const TSystemTemplateLayout::TStaff& a, const TSystemTemplateLayout::TStaff& b);

// One template as plain values: four header values (systems in portrait and landscape, staff count, measures
// per system) and eight values per staff (line spacing in portrait and landscape, staff number, distance in
// portrait and landscape, flag word, the two further values).
struct TSystemTemplateValues {
    std::array<std::int32_t, 4> header{};
    std::span<const std::array<std::int32_t, 8>> staves;
};

// Staff count 1 and measures per system 3; nothing else is touched.
void InitStaffLayout(TSystemTemplateLayout& layout);

// Fills the record from the template for the orientation: the header, each staff the template has (at most
// 100, and no more than the template really holds), and the defaults (100, 0, 200, 0, 1, 0) for every entry
// after them. The staff count is the number of staves copied. Always true.
bool GetSystemTemplateLayout(TSystemTemplateLayout& layout, const TSystemTemplateValues& values, bool landscape);

}  // namespace corv
