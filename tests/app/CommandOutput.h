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

// The value of the line "`name`: value" of a command's output (pdfinfo's, for one), after the spaces that follow
// the colon; empty when no line has the name.
inline std::string OutputField(const std::string& output, const std::string& name) {
    const auto at = output.find(name + ":");
    if (at == std::string::npos)
        return {};
    const auto start = output.find_first_not_of(' ', at + name.size() + 1);
    return output.substr(start, output.find('\n', start) - start);
}

}  // namespace corv::test
