// Outside tools, sound files and the scripted user interface of the CD writer's tests.

#include "cdwriter/CdWriterTestTools.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

// POSIX leaves the declaration of this variable to the program; the child gets the same
// environment through it.
extern char** environ;

namespace corv::cdwriter::test {

// Starts the program directly, collects what it prints until the pipe closes, then waits for it.
// The exit code stays -1 when the pipe or the start fails or a signal ends the program.
SToolRun RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output streams go into one pipe, so error messages appear in the text among the normal
    // output.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The array points into the caller's strings, which outlive the call; the cast only fits the C
    // signature, which does not change them.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // Looks the program up in PATH. Failure comes back as an error number, not through errno.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // The parent's write end is closed by now; while it stayed open, the read loop would never see
    // the end of the output.
    SToolRun run;
    char buffer[4096];
    // Reads to the end before waiting: a child with more output than the pipe holds would block on
    // writing and never exit.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    // Without a child there is nothing to wait for.
    if (spawned != 0)
        return run;
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Throws when sox fails, so a test stops there and does not go on with a missing sound file.
void MakeTone(const std::filesystem::path& file, double seconds, int rate, int channels,
              const std::vector<std::string>& extra) {
    std::vector<std::string> arguments{"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels)};
    // sox writes 32-bit samples by default; CD tracks come as 16-bit WAVE and FLAC files.
    const std::string extension = file.extension().string();
    // Any extra options switch this default off, so a caller that passes some must include the
    // sample size it needs.
    if (extra.empty() && (extension == ".wav" || extension == ".flac"))
        arguments.insert(arguments.end(), {"-b", "16"});
    // sox applies format options to the file named after them, so they have to come before the
    // output file.
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {file.string(), "synth", std::to_string(seconds), "sine", "440", "vol", "0.5"});
    const SToolRun run = RunTool(arguments);
    if (run.exitCode != 0)
        throw std::runtime_error("sox failed: " + run.output);
}

void WriteSmallMidi(const std::filesystem::path& file) {
    // Format 0, 96 ticks a quarter, four quarter notes C4 E4 G4 C5 on channel 1.
    std::vector<unsigned char> track;
    // Each note is a note-on at delta 0 and a note-off 0x60 = 96 ticks later, one quarter. With no
    // tempo event the MIDI default of 120 beats a minute holds, so four notes last two seconds.
    for (const unsigned char key : {60, 64, 67, 72}) {
        track.insert(track.end(), {0x00, 0x90, key, 0x64});
        track.insert(track.end(), {0x60, 0x80, key, 0x40});
    }
    // The end-of-track event, which a track must have.
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<unsigned char> bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<std::uint32_t>(track.size());
    // MIDI lengths are big-endian: eight events of 4 bytes and the end event make 36, stored as 00
    // 00 00 24.
    bytes.insert(bytes.end(), {static_cast<unsigned char>(size >> 24), static_cast<unsigned char>(size >> 16),
                               static_cast<unsigned char>(size >> 8), static_cast<unsigned char>(size)});
    bytes.insert(bytes.end(), track.begin(), track.end());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Scripted answers are used up from the front, one a question; after the last one the answer is
// Yes again.
bool CScriptedUi::QuestionBox(const std::string& text) {
    log.push_back("question: " + text);
    if (yesNo.empty())
        return true;
    const bool answer = yesNo.front();
    yesNo.pop_front();
    return answer;
}

SMessageAnswer CScriptedUi::MessageDialog(const std::string& text, bool question, bool withCheckBox) {
    log.push_back(std::string(question ? "ask: " : "dialog: ") + text + (withCheckBox ? " [check box]" : ""));
    // Called before the queue is looked at, so the hook can still add the answer to this very
    // dialog.
    if (onDialog)
        onDialog(text);
    if (dialogs.empty())
        return {};
    const SMessageAnswer answer = dialogs.front();
    dialogs.pop_front();
    return answer;
}

std::optional<std::string> CScriptedUi::AskWaveFileName(const std::string& suggested) {
    log.push_back("save as: " + suggested);
    if (waveNames.empty())
        return suggested;
    // An entry without a value is passed on as it is, which differs from an empty queue, where the
    // suggestion is accepted.
    const auto answer = waveNames.front();
    waveNames.pop_front();
    return answer;
}

// The same files are returned at each call; unlike the queued answers they are not used up.
std::vector<std::string> CScriptedUi::AskOpenFiles(const std::string& start) {
    log.push_back("open files in: " + start);
    return openFiles;
}

std::optional<std::string> CScriptedUi::AskFolder(const std::string& title, const std::string& start) {
    log.push_back("folder: " + title + " in " + start);
    return folder;
}

std::optional<int> CScriptedUi::AskSpeed(int speed) {
    log.push_back("speed from: " + std::to_string(speed));
    return chosenSpeed;
}

bool CScriptedUi::Showed(const std::string& prefix) const {
    return std::any_of(log.begin(), log.end(), [&prefix](const std::string& line) { return line.starts_with(prefix); });
}

}  // namespace corv::cdwriter::test
