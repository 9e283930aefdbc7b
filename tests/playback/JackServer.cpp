#include "playback/JackServer.h"

#include <fcntl.h>
#include <rtmidi/RtMidi.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace corv::test {

namespace fs = std::filesystem;

// The tests running beside this process never see its server and keep to their own outputs.
CJackServer::CJackServer(const char* period) : m_name("corvtest-" + std::to_string(::getpid())) {
    const char* jackd = "/usr/bin/jackd";
    if (!fs::exists(jackd))
        return;
    ::setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
    // A client that finds no server must fail, not start a server of its own beside ours.
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    // setpriv stops the server with the test process, when a test ends without reaching the destructor: a
    // server left behind keeps its slot in JACK's table of servers, and with eight of them no server starts.
    const char* setpriv = "/usr/bin/setpriv";
    char* argv[] = {const_cast<char*>(setpriv),
                    const_cast<char*>("--pdeathsig"),
                    const_cast<char*>("TERM"),
                    const_cast<char*>(jackd),
                    const_cast<char*>("--no-realtime"),
                    const_cast<char*>("-n"),
                    m_name.data(),
                    const_cast<char*>("-d"),
                    const_cast<char*>("dummy"),
                    const_cast<char*>(period ? "-p" : nullptr),
                    const_cast<char*>(period),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const bool guarded = fs::exists(setpriv);
    if (posix_spawn(&m_pid, guarded ? setpriv : jackd, &actions, nullptr, guarded ? argv : argv + 3, environ) != 0)
        m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
}

// The server is asked by jack_lsp in a process of its own: a client of this process opened while the server is
// still starting can leave libjack's thread behind on a half-made client, which then crashes the test.
bool CJackServer::WaitUntilAnswering() const {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (std::system("jack_lsp >/dev/null 2>&1") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// One server for all the tests of the process, stopped with it: the timer engine keeps its output ports open
// across tests, and a port whose server has gone crashes libjack when it is closed.
// Short periods: a message waits at most about 3 ms for the server's next cycle.
const CJackServer& SharedJackServer() {
    static const CJackServer* server = new CJackServer("128");
    return *server;
}

bool PortIsConnected(const std::string& port) {
    FILE* listing = ::popen("jack_lsp -c 2>/dev/null", "r");
    if (!listing)
        return false;
    bool inListen = false;
    bool connected = false;
    char line[512];
    while (std::fgets(line, sizeof line, listing)) {
        const std::string text(line);
        if (!text.empty() && text[0] != ' ')
            inListen = text.find(port) != std::string::npos;
        else if (inListen && text.find_first_not_of(" \n") != std::string::npos)
            connected = true;
    }
    ::pclose(listing);
    return connected;
}

bool WaitUntilConnected(const std::string& port) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (PortIsConnected(port))
            return true;
    }
    return false;
}

// The input device number of a client's port: inputs are numbered across the ALSA sequencer's, then JACK's; -1
// when the client's port is not listed.
int InputDeviceOf(const char* client) {
    int first = 0;
    std::error_code ignored;
    if (fs::exists("/dev/snd/seq", ignored)) {
        RtMidiIn alsa(RtMidi::LINUX_ALSA, "corvcount");
        first = static_cast<int>(alsa.getPortCount());
    }
    RtMidiIn jack(RtMidi::UNIX_JACK, "corvcount");
    for (unsigned i = 0; i < jack.getPortCount(); ++i) {
        if (jack.getPortName(i).find(client) != std::string::npos)
            return first + static_cast<int>(i);
    }
    return -1;
}

}  // namespace corv::test
