#include "platform/desktop/DefaultApplication.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxAnswer = 4096;  // one desktop file name; anything longer is not an answer

// The standard output of a program started with an argument list, or nothing when it could not run or failed.
std::optional<std::string> RunProgram(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string out;
    if (spawned == 0) {
        char buffer[512];
        ssize_t got = 0;
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0 && out.size() < kMaxAnswer)
                out.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.size() >= kMaxAnswer)
        return std::nullopt;
    return out;
}

// The folders desktop entries live in, most personal first (XDG base directories).
std::vector<fs::path> ApplicationFolders() {
    std::vector<fs::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && *dataHome == '/')
        folders.push_back(fs::path(dataHome) / "applications");
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        folders.push_back(fs::path(home) / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream dirs(dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && dir.front() == '/')
            folders.push_back(fs::path(dir) / "applications");
    return folders;
}

// The Exec key of the main group of a desktop entry; empty when there is none.
std::string ExecOf(const fs::path& entry) {
    std::ifstream in(entry);
    bool mainGroup = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            mainGroup = line == "[Desktop Entry]";
        else if (mainGroup && line.rfind("Exec", 0) == 0) {
            const std::size_t equals = line.find('=');
            // Exec[de]= and the like are not keys of their own for this lookup; only the plain key counts.
            if (equals == std::string::npos || line.find_first_not_of(' ', 4) != equals)
                continue;
            const std::size_t value = line.find_first_not_of(' ', equals + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return {};
}

}  // namespace

std::string FindDefaultApplicationCommand(const std::string& mimeType) {
    const auto answer = RunProgram({"xdg-mime", "query", "default", mimeType});
    if (!answer)
        return {};
    std::string id = *answer;
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    // The answer names a file inside the applications folders; nothing else is followed.
    if (id.empty() || id.find('/') != std::string::npos || id.find('\n') != std::string::npos || id == "." ||
        id == ".." || !id.ends_with(".desktop"))
        return {};
    for (const fs::path& folder : ApplicationFolders()) {
        std::error_code error;
        if (fs::is_regular_file(folder / id, error))
            return ExecOf(folder / id);
    }
    return {};
}

std::vector<std::string> ExecArguments(const std::string& execLine, const std::string& path) {
    // Split into words: blanks separate, double quotes group, and inside quotes a backslash escapes one of
    // " ` $ \.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < execLine.size(); ++i) {
        const char c = execLine[i];
        if (quoted) {
            if (c == '\\' && i + 1 < execLine.size() &&
                std::string_view("\"`$\\").find(execLine[i + 1]) != std::string_view::npos)
                word += execLine[++i];
            else if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            if (c == '"')
                quoted = true;
            else
                word += c;
        }
    }
    if (quoted)
        return {};
    if (inWord)
        words.push_back(std::move(word));
    // Field codes.
    std::vector<std::string> arguments;
    bool fileGiven = false;
    for (const std::string& each : words) {
        if (each == "%f" || each == "%F" || each == "%u" || each == "%U") {
            arguments.push_back(path);
            fileGiven = true;
            continue;
        }
        std::string expanded;
        bool dropped = false;
        for (std::size_t i = 0; i < each.size(); ++i) {
            if (each[i] != '%' || i + 1 >= each.size()) {
                expanded += each[i];
                continue;
            }
            const char code = each[++i];
            if (code == '1') {
                // The placeholder of a registered open command ("%1", also written "%1%"): the file is passed as
                // an argument of its own at the end instead.
                if (i + 1 < each.size() && each[i + 1] == '%')
                    ++i;
                dropped = true;
            } else if (code == '%') {
                expanded += '%';
            } else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
                expanded += path;
                fileGiven = true;
            } else {
                dropped = true;  // %i %c %k and the deprecated codes name nothing we have
            }
        }
        if (!expanded.empty() || !dropped)
            arguments.push_back(std::move(expanded));
    }
    if (arguments.empty())
        return {};
    if (!fileGiven)
        arguments.push_back(path);
    return arguments;
}

bool StartApplication(const std::string& execLine, const std::string& path) {
    const std::vector<std::string> arguments = ExecArguments(execLine, path);
    if (arguments.empty())
        return false;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    // The program runs on its own; only its exit status is collected, so that it leaves no zombie behind.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace corv
