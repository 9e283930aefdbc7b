#pragma once
// The device numbers the program gives the inputs of a test's own JACK clients (the server: support/JackServer.h).

namespace corv::test {

// The input device number of a client's port: inputs are numbered across the ALSA sequencer's, then JACK's; -1
// when the client's port is not listed.
int InputDeviceOf(const char* client);

}  // namespace corv::test
