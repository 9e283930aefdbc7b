/*
 * Gives a new score's settings their default title, cut to the length limit, and resets the
 * per-staff tables.
 */
#include "settings/NewScoreSettings.h"

#include "base/StringTable.h"

namespace corv {
namespace {

constexpr int kStrUntitled = 24613;

}  // namespace

NewScoreSettings::NewScoreSettings() : title(GetString(kStrUntitled).substr(0, kMaxTitleLength)) {}

void NewScoreSettings::ResetTables() {
    firstStaffValues.fill(1);
    secondStaffValues.fill(0);
}

}  // namespace corv
