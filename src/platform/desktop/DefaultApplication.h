#pragma once
// The desktop's default application for a file type, as the desktop's own tools (xdg-utils) answer it. The
// score is handed to the external notation program this way; the program is later started with an argument
// list, never through a shell.

#include <string>

namespace corv {

// The command line of the default application's desktop entry (its Exec key, with its field codes such as %f
// left in), or empty when the desktop names none, the tool is missing or the entry cannot be read.
std::string FindDefaultApplicationCommand(const std::string& mimeType);

}  // namespace corv
