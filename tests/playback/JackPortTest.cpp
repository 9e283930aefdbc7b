// A real MIDI port: the test starts its own JACK server (dummy driver, no sound card), opens an RtMidi input on
// it, and plays a three-note piece to it through the device list. The words arrive in order.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <rtmidi/RtMidi.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "doctables/CMidiInstrument.h"
#include "midi/CMidiNote.h"
#include "midi/MidiTestModel.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiPlayback.h"
#include "playback/CTimerLibrary.h"
#include "playback/VirtualPlayer.h"

extern char** environ;

namespace corv {
namespace {

namespace fs = std::filesystem;

// jackd with the dummy driver, stopped by its process id.
class CJackServer {
public:
    CJackServer() {
        const char* jackd = "/usr/bin/jackd";
        if (!fs::exists(jackd))
            return;
        char* argv[] = {const_cast<char*>(jackd), const_cast<char*>("--no-realtime"), const_cast<char*>("-d"),
                        const_cast<char*>("dummy"), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_pid, jackd, &actions, nullptr, argv, environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CJackServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool IsStarted() const { return m_pid > 0; }

private:
    pid_t m_pid = 0;
};

TEST(JackPortTest, ThreeNotesArriveInOrderAtARealPort) {
    CJackServer server;
    if (!server.IsStarted())
        GTEST_SKIP() << "jackd is not installed";
    // The input of "another program" on the JACK server, once the server answers.
    std::unique_ptr<RtMidiIn> input;
    for (int attempt = 0; attempt < 50 && !input; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        try {
            auto candidate = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "corvtest");
            candidate->openVirtualPort("listen");
            input = std::move(candidate);
        } catch (const RtMidiError&) {
        }
    }
    if (!input)
        GTEST_SKIP() << "the JACK server did not start";

    test::CVirtualPlayer player;
    ASSERT_TRUE(player.IsLoaded());
    CTimerLibrary& library = player.Library();
    std::string portName;
    int port = -1;
    for (std::uint32_t device = 0; device < library.MidiOutGetNumDevs(); ++device) {
        TMidiOutCaps caps;
        ASSERT_EQ(library.MidiOutGetDevCapsA(device, caps), 0u);
        const std::string name(caps.name, strnlen(caps.name, sizeof caps.name));
        if (name.find("corvtest") != std::string::npos) {
            portName = name;
            port = static_cast<int>(device) + 1;
        }
    }
    ASSERT_GT(port, 0) << "the device list shows the JACK client's port";
    player.Playback().OpenDevices({portName});
    ASSERT_NE(player.Playback().DeviceManager()->OutputMask() & (1u << port), 0u);
    // Enabling the port connects it to the input; JACK makes the connection on its own thread a moment later.
    library.EnableSound(player.Playback().DeviceManager()->OutputMask());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    test::CMidiTestModel model(1, 1);
    CMidiInstrument* instrument = model.Document().m_instruments.CreateInstrument();
    instrument->SetFixedChannel(true);
    instrument->SetPort(static_cast<std::uint32_t>(port));
    instrument->SetChannel(2);
    for (int i = 0; i < 3; ++i) {
        auto* note = new CMidiNote(model.Midi().NewObjectId(), 60 + 2 * i, 90, 120 * i, 60);
        note->SetInstrument(instrument);
        model.Measure(0).AddEvent(note);
    }
    player.PlayToEnd(model.Midi(), 5000);
    player.Playback().OnModelDestroyed(model.Midi());

    std::vector<std::string> notes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (notes.size() < 6 && std::chrono::steady_clock::now() < deadline) {
        std::vector<unsigned char> message;
        input->getMessage(&message);
        if (message.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const unsigned kind = message[0] & 0xF0u;
        if (message.size() == 3 && (kind == 0x80 || kind == 0x90))
            notes.push_back(std::string(kind == 0x90 && message[2] ? "on " : "off ") + std::to_string(message[1]) +
                            " ch" + std::to_string(message[0] & 0x0F));
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"on 60 ch2", "off 60 ch2", "on 62 ch2", "off 62 ch2", "on 64 ch2",
                                               "off 64 ch2"}));
}

}  // namespace
}  // namespace corv
