#include "app/shell/StartCounter.h"

#include "app/shell/ShellStrings.h"
#include "base/StringTable.h"

#include <limits>

namespace corv {

TStartCountOutcome AdvanceStartCount(std::int32_t storedCount) {
    TStartCountOutcome outcome;
    outcome.aboutDue = storedCount == 0;
    // The count stops at the largest value instead of wrapping to a negative number.
    outcome.newCount = storedCount == std::numeric_limits<std::int32_t>::max() ? storedCount : storedCount + 1;
    if (outcome.newCount > 0 && outcome.newCount % 1000 == 0) {
        std::string text(GetString(kStrCongratulations));
        const auto at = text.find("%1");
        if (at != std::string::npos)
            text.replace(at, 2, std::to_string(outcome.newCount));
        outcome.congratulation = std::move(text);
        outcome.aboutDue = true;
    }
    return outcome;
}

}  // namespace corv
