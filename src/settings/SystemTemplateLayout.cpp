/*
 * Copies one system template, for one page orientation, into a fixed-size layout record. The
 * header gives the counts, and the staves are narrowed to the record's field widths one by one.
 */
#include "settings/SystemTemplateLayout.h"

#include <algorithm>

namespace corv {

void InitStaffLayout(SystemTemplateLayout& layout) {
    layout.staffCount = 1;
    layout.measuresPerSystem = 3;
}

bool GetSystemTemplateLayout(SystemTemplateLayout& layout, const TSystemTemplateValues& values, bool landscape) {
    layout.systemsPerPage = static_cast<std::int16_t>(values.header[landscape ? 1 : 0]);
    // A count the template cannot back (negative, past its staves or past the record) is cut to what is there.
    const int count = std::clamp<std::int64_t>(
        values.header[2], 0,
        std::min<std::int64_t>(static_cast<std::int64_t>(values.staves.size()), SystemTemplateLayout::kMaxStaves));
    layout.staffCount = static_cast<std::int16_t>(count);
    layout.measuresPerSystem = static_cast<std::int16_t>(values.header[3]);
    // Runs over the whole array rather than over the copied staves only, so that a record filled
    // before from a larger template keeps nothing of it. With 3 staves in the template, entries 0
    // to 2 are copied and entries 3 to 99 go back to their defaults.
    for (int i = 0; i < SystemTemplateLayout::kMaxStaves; ++i) {
        auto& staff = layout.staves[static_cast<std::size_t>(i)];
        if (i >= count) {
            staff = SystemTemplateLayout::TStaff{};
            continue;
        }
        const auto& v = values.staves[static_cast<std::size_t>(i)];
        staff.lineSpacing = static_cast<std::uint8_t>(v[landscape ? 1 : 0]);
        staff.staffNumber = static_cast<std::uint8_t>(v[2]);
        staff.distance = static_cast<std::int16_t>(v[landscape ? 4 : 3]);
        staff.flags = static_cast<std::uint16_t>(v[5]);
        staff.firstValue = v[6];
        staff.secondValue = v[7];
    }
    return true;
}

}  // namespace corv
