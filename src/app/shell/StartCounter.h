#pragma once
// The start counter kept in the settings: the About box is due on the first start and, with a congratulation,
// on every thousandth.

#include <cstdint>
#include <string>

namespace corv {

struct TStartCountOutcome {
    std::int32_t newCount = 0;
    bool aboutDue = false;
    std::string congratulation;  // empty unless the new count is a multiple of 1000
};

TStartCountOutcome AdvanceStartCount(std::int32_t storedCount);

}  // namespace corv
