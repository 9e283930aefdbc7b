/*
 * Refuses a MIDI read by filling in an error text for the caller, without calling the tell
 * callback.
 */
#include "app/main/CUnavailableInterchange.h"

#include "app/shell/ShellStrings.h"
#include "base/StringTable.h"

namespace corv {

bool CUnavailableInterchange::ReadMidi(CCorvanelle4Doc&, const std::string&, std::string& error, std::uint32_t&) {
    error = std::string(GetString(kStrFormatUnavailable));
    return false;
}

}  // namespace corv
