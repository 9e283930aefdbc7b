#pragma once
// What the program's command line asks for at start-up, and the path a second copy hands to the first.

#include <string>
#include <string_view>
#include <vector>

namespace corv {

enum class EStartCommand {
    None,       // nothing given: no document is created
    Recognize,  // exactly "-r"
    Scan,       // exactly "-s"
    OpenFile,   // anything else names a file
};

struct TStartCommand {
    EStartCommand kind = EStartCommand::None;
    std::string path;
};

// The arguments after the program name. A lone "-r" or "-s" is the switch; with more arguments the first that
// does not start with '-' is the file to open.
TStartCommand ParseStartCommandLine(const std::vector<std::string>& arguments);

// Removes one leading and one trailing double quote.
std::string StripHandOverQuotes(std::string_view text);

}  // namespace corv
