#pragma once
// A JACK server of the test process's own for tests of real MIDI ports: jackd with the dummy driver (no sound card),
// started under a name of this process's own, which is made the process's default so that its clients (the
// engine's ports, a test's inputs and outputs, jack_lsp) meet that server; it ends when the process ends.

#include <sys/types.h>

#include <string>

namespace corv::test {

class CJackServer {
public:
    // `period`: frames per cycle of the dummy driver, its default when null.
    explicit CJackServer(const char* period = nullptr);
    bool IsStarted() const { return m_pid > 0; }
    // Whether the server takes clients within five seconds.
    bool WaitUntilAnswering() const;

private:
    std::string m_name;
    pid_t m_pid = 0;
};

// One server for all the tests of the process, with short periods (a message waits at most about 3 ms for the
// server's next cycle).
const CJackServer& SharedJackServer();
// Whether the server lists a connection of the port ("client:port").
bool PortIsConnected(const std::string& port);
// Whether it does within five seconds: JACK makes connections on its own thread a moment after they are asked
// for, later still on a busy machine.
bool WaitUntilConnected(const std::string& port);
// The input device number of a client's port: inputs are numbered across the ALSA sequencer's, then JACK's; -1
// when the client's port is not listed.
int InputDeviceOf(const char* client);

}  // namespace corv::test
