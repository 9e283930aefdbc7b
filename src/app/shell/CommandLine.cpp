/*
 * Turns the arguments into one start action and strips quotes from a text; a switch counts only as
 * the sole argument, so "-r song" opens song.
 */
#include "app/shell/CommandLine.h"

namespace corv {

TStartCommand ParseStartCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1 && arguments[0] == "-r")
        return {EStartCommand::Recognize, {}};
    if (arguments.size() == 1 && arguments[0] == "-s")
        return {EStartCommand::Scan, {}};
    for (const std::string& argument : arguments)
        if (!argument.empty() && argument[0] != '-')
            return {EStartCommand::OpenFile, argument};
    return {};
}

std::string StripHandOverQuotes(std::string_view text) {
    if (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    // Emptiness is tested again because a lone quote is already gone.
    if (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    return std::string(text);
}

}  // namespace corv
