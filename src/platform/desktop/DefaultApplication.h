#pragma once
// The desktop's default application for a file type, as the desktop's own tools (xdg-utils) answer it. The
// score is handed to the external notation program this way; the program is later started with an argument
// list, never through a shell.

#include <string>
#include <vector>

namespace corv {

// The command line of the default application's desktop entry (its Exec key, with its field codes such as %f
// left in), or empty when the desktop names none, the tool is missing or the entry cannot be read.
std::string FindDefaultApplicationCommand(const std::string& mimeType);

// The argument list a desktop entry's Exec line gives for one file: the line split as the desktop entry format
// quotes it, %f %F %u %U replaced by `path` as one argument (added at the end when the line has none), %% by %,
// and the other field codes dropped, among them the "%1" (or "%1%") of a registered open command. Empty when
// the line is empty or its quoting is broken.
std::vector<std::string> ExecArguments(const std::string& execLine, const std::string& path);

// Starts the program of `execLine` on `path` with that argument list, never through a shell, so nothing in the
// file's name is run; does not wait for it. False when it could not be started.
bool StartApplication(const std::string& execLine, const std::string& path);

}  // namespace corv
