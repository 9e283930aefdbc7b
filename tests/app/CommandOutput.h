#pragma once
// What a command a test runs writes to its standard output: the checkers and converters that read back the files
// the program wrote (pdfinfo, midicsv, tiffinfo and the like).

#include <cstdio>
#include <string>

namespace corv::test {

// The command runs through the shell; empty when it cannot be started.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, read);
        ::pclose(pipe);
    }
    return out;
}

}  // namespace corv::test
