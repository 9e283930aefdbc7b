#pragma once
// A JACK server with the dummy driver (no sound card) for tests of real ports: jackd under a server name of this
// process's own, which ends when the process ends. The name is made this process's default, so its clients (the
// program's ports, the test's own clients, jack_lsp) meet that server, while tests running beside it never see a
// JACK server and keep to their own outputs.

#include <sys/types.h>

#include <string>

namespace corv::test {

class CJackServer {
public:
    // `period`: frames per cycle of the dummy driver, its default when null.
    explicit CJackServer(const char* period = nullptr);
    bool IsStarted() const { return m_pid > 0; }
    // Whether the server takes clients within five seconds. It is asked by jack_lsp in a process of its own: a
    // client of this process opened while the server is still starting can leave libjack's thread behind on a
    // half-made client, which then crashes the test.
    bool WaitUntilAnswering() const;

private:
    std::string m_name;
    pid_t m_pid = 0;
};

// One server for all the tests of the process, stopped with it: a port whose server has gone crashes libjack when
// it is closed, so the server outlives every client. Short periods: a message waits at most about 3 ms for the
// server's next cycle.
const CJackServer& SharedJackServer();
// Why the shared server cannot serve a test ("jackd is not installed", "the JACK server did not start"); empty when
// it answers. A test skips itself with the reason.
std::string SharedJackServerUnavailable();

// Whether the server lists a connection of `port` ("jack_lsp -c" prints each port, then its connections indented
// below it).
bool JackPortIsConnected(const std::string& port);
// Whether it does within five seconds: JACK makes connections on its own thread a moment after they are asked
// for, later still on a busy machine.
bool WaitUntilConnected(const std::string& port);

}  // namespace corv::test
