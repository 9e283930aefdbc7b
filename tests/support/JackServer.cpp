#include "support/JackServer.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace corv::test {

namespace fs = std::filesystem;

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
    // The program's wave output plays at 44100 Hz, and a JACK stream must run at the server's rate.
    std::vector<char*> argv = {const_cast<char*>(setpriv),
                               const_cast<char*>("--pdeathsig"),
                               const_cast<char*>("TERM"),
                               const_cast<char*>(jackd),
                               const_cast<char*>("--no-realtime"),
                               const_cast<char*>("-n"),
                               m_name.data(),
                               const_cast<char*>("-d"),
                               const_cast<char*>("dummy"),
                               const_cast<char*>("-r"),
                               const_cast<char*>("44100")};
    if (period) {
        argv.push_back(const_cast<char*>("-p"));
        argv.push_back(const_cast<char*>(period));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const bool guarded = fs::exists(setpriv);
    if (posix_spawn(&m_pid, guarded ? setpriv : jackd, &actions, nullptr, guarded ? argv.data() : argv.data() + 3,
                    environ) != 0)
        m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
}

bool CJackServer::WaitUntilAnswering() const {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (std::system("jack_lsp >/dev/null 2>&1") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

const CJackServer& SharedJackServer() {
    static const CJackServer* server = new CJackServer("128");
    return *server;
}

std::string SharedJackServerUnavailable() {
    const CJackServer& server = SharedJackServer();
    if (!server.IsStarted())
        return "jackd is not installed";
    if (!server.WaitUntilAnswering())
        return "the JACK server did not start";
    return {};
}

bool JackPortIsConnected(const std::string& port) {
    FILE* listing = ::popen("jack_lsp -c 2>/dev/null", "r");
    if (!listing)
        return false;
    bool inPort = false;
    bool connected = false;
    char line[512];
    while (std::fgets(line, sizeof line, listing)) {
        const std::string text(line);
        if (!text.empty() && text[0] != ' ')
            inPort = text.find(port) != std::string::npos;
        else if (inPort && text.find_first_not_of(" \n") != std::string::npos)
            connected = true;
    }
    ::pclose(listing);
    return connected;
}

bool WaitUntilConnected(const std::string& port) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (JackPortIsConnected(port))
            return true;
    }
    return false;
}

}  // namespace corv::test
