#pragma once
// The staff-system layout record: one system template's values for one page orientation, copied out of the
// template table so that a new score or part can be laid out from it. In memory only; the new-document dialog,
// the score-format dialog and score creation each fill their own.

#include <array>
#include <cstdint>
#include <span>

namespace corv {

struct SystemTemplateLayout {
    static constexpr int kMaxStaves = 100;

    struct TStaff {
        std::uint8_t lineSpacing = 100;  // a: template value 1 (portrait) or 2 (landscape)
        std::uint8_t staffNumber = 0;    // b: template value 3
        std::int16_t distance = 200;     // c: template value 4 (portrait) or 5 (landscape)
        std::uint16_t flags = 0;         // d: low 16 bits of template value 6
        std::int32_t firstValue = 1;     // e: template value 7
        std::int32_t secondValue = 0;    // f: template value 8
        bool operator==(const TStaff&) const = default;
    };

    std::int16_t systemsPerPage = 0;     // header value 1 (portrait) or 2 (landscape)
    std::int16_t staffCount = 0;         // header value 3
    std::int16_t measuresPerSystem = 0;  // header value 4
    std::array<TStaff, kMaxStaves> staves{};
};

// One template as the template table keeps it: four header values and eight values per staff.
struct TSystemTemplateValues {
    std::array<std::int32_t, 4> header{};
    std::span<const std::array<std::int32_t, 8>> staves;
};

// Staff count 1 and measures per system 3; nothing else is touched.
void InitStaffLayout(SystemTemplateLayout& layout);

// Fills the record from the template for the orientation: the header, each staff the template has (at most
// 100, and no more than the template really holds), and the defaults (100, 0, 200, 0, 1, 0) for every entry
// after them. The staff count is the number of staves copied. Always true.
bool GetSystemTemplateLayout(SystemTemplateLayout& layout, const TSystemTemplateValues& values, bool landscape);

}  // namespace corv
