// A real MIDI port: the test starts its own JACK server (dummy driver, no sound card), opens an RtMidi input on
// it, and plays a three-note piece to it through the device list. The words arrive in order.

#include <gtest/gtest.h>

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidiNote.h"
#include "midi/MidiTestModel.h"
#include "midi/MidiUndoTestSupport.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/CMidiRecorder.h"
#include "playback/CTimerLibrary.h"
#include "playback/JackInputs.h"
#include "playback/MidiDeviceSelection.h"
#include "playback/VirtualPlayer.h"
#include "properties/CIniSettingsStore.h"
#include "support/JackServer.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

TEST(JackPortTest, ThreeNotesArriveInOrderAtARealPort) {
#if defined(__SANITIZE_THREAD__)
    // Under the thread checker the first note-on is lost about one run in three, after the server has listed the
    // connection; the ASan build runs this test at full speed, where it has not been seen.
    GTEST_SKIP() << "the real-port test runs in the ASan build: under the thread checker its first note is lost";
#endif
    if (const std::string why = test::SharedJackServerUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    // The input of "another program" on the JACK server.
    auto input = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "corvtest");
    input->openVirtualPort("listen");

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
    // Enabling the port connects it to the input; JACK makes the connection on its own thread a moment later,
    // later still on a busy machine: the notes are played once the server lists the connection.
    library.EnableSound(player.Playback().DeviceManager()->OutputMask());
    ASSERT_TRUE(test::WaitUntilConnected("corvtest:listen"))
        << "the JACK server never connected our port to the test's input";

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
    // The virtual clock is let run no faster than the real one here: the port hands its words to the server one
    // process cycle at a time, and a burst of a whole playback inside one cycle loses words on a busy machine.
    ASSERT_TRUE(player.Playback().StartPlayback(model.Midi(), false));
    for (int elapsed = 0; player.Playback().IsPlaying() && elapsed < 5000; ++elapsed) {
        player.Advance(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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

// Real input: a second JACK client plays a phrase into the input the recording reads; the recorded track holds
// the phrase's notes in order, each within 20 ms of when it was played on the engine's clock.
TEST(JackPortTest, APhrasePlayedIntoAnInputIsRecordedInTime) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the real-port tests run in the ASan build";
#endif
    if (const std::string why = test::SharedJackServerUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    // The other program: a client whose output plays the phrase.
    auto player = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "corvphrase");
    player->openVirtualPort("phrase");
    const int device = test::InputDeviceOf("corvphrase");
    ASSERT_GE(device, 0) << "the phrase's port is listed as an input";
    ASSERT_LT(device, 32);

    test::CVirtualPlayer engine;
    ASSERT_TRUE(engine.IsLoaded());
    test::CMidiTestModel model(4, 1);
    test::CMidiEditDocument document(model.Midi());
    COperationHistory history;
    history.SetDocument(&document);
    COperationRecorder recorder(&document, &history, &model.Document().m_counter);
    CMidiPlayController* controller = engine.Playback().GetPlayController(model.Midi());
    CMidiRecorder::TEnvironment environment;
    environment.document = &document;
    environment.documentRecorder = &recorder;
    auto midiRecorder = std::make_unique<CMidiRecorder>(*controller, engine.Library(), environment);
    midiRecorder->SetSingleTarget(model.Track());
    controller->SetRecorder(std::move(midiRecorder));
    engine.Playback().SetController(controller);
    engine.Playback().DeviceManager()->SetInputMask(1u << device);
    // The controller lets the model go whatever the test's end.
    struct TForget {
        CMidiPlayback& playback;
        CMidi& midi;
        ~TForget() { playback.OnModelDestroyed(midi); }
    } forget{engine.Playback(), model.Midi()};
    // Echo to the internal synthesizer shows when each message of the phrase has been taken in.
    ASSERT_TRUE(engine.Library().StartEcho(1u << device, 1u));
    ASSERT_TRUE(engine.Playback().Record(CMidiRecorder::kKindMidi));
    // The input's connection is made on the server's thread: the phrase starts once the server lists it.
    ASSERT_TRUE(test::WaitUntilConnected("corvphrase:phrase"))
        << "the recording's input never connected to the phrase's port";
    // A listed connection may still drop the first message: a controller is played until one is recorded.
    auto recordedControls = [&model] {
        int count = 0;
        for (int m = 0; m < model.Track().GetMeasureCount(); ++m) {
            for (CMidiTrackEvent* event : model.Track().GetMeasure(m)->GetEvents())
                count += event->GetStatusByte() == 0xB0 ? 1 : 0;
        }
        return count;
    };
    int warmUp = 0;
    for (int attempt = 0; attempt < 100 && recordedControls() == 0; ++attempt) {
        std::vector<unsigned char> volume = {0xB0, 7, 100};
        player->sendMessage(&volume);
        for (int step = 0; step < 20; ++step, ++warmUp) {
            engine.Advance(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_GT(recordedControls(), 0) << "nothing played into the input was recorded";

    struct TPlayed {
        int at;  // milliseconds
        std::vector<unsigned char> message;
    };
    const std::vector<TPlayed> phrase = {{100, {0x90, 60, 100}}, {300, {0x80, 60, 0}},  {400, {0x90, 62, 90}},
                                         {600, {0x80, 62, 0}},   {700, {0x90, 64, 80}}, {1000, {0x80, 64, 0}}};
    // The server hands a message over on its own time, later still on a busy machine: the engine's clock stands
    // still until the message's echo comes back. The input echoes and records a message under one lock, so the
    // echo proves the recording took it in at the moment it was played.
    engine.TakeWords();
    auto playUntilEchoed = [&](std::vector<unsigned char> message) {
        const std::uint32_t sent = message[0] | static_cast<std::uint32_t>(message[1]) << 8;
        player->sendMessage(&message);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine.Advance(0);
            for (const TCapturedWord& captured : engine.TakeWords())
                if ((captured.word & 0xFFFFu) == sent)
                    return true;
        }
        return false;
    };
    std::size_t next = 0;
    for (int elapsed = 0; elapsed < 1100; ++elapsed) {
        for (; next < phrase.size() && phrase[next].at <= elapsed; ++next)
            ASSERT_TRUE(playUntilEchoed(phrase[next].message)) << "message " << next << " never came through";
        engine.Advance(1);
    }
    engine.Advance(1);
    engine.Playback().Stop();
    engine.Library().StopEcho();

    std::vector<CMidiNote*> notes;
    for (int m = 0; m < model.Track().GetMeasureCount(); ++m) {
        for (CMidiTrackEvent* event : model.Track().GetMeasure(m)->GetEvents()) {
            if (auto* note = dynamic_cast<CMidiNote*>(event))
                notes.push_back(note);
        }
    }
    ASSERT_EQ(notes.size(), 3u);
    // 120 ticks a quarter at 120 beats a minute: 4.17 ms a tick.
    const double msPerTick = 500.0 / model.Midi().GetDivision();
    const int keys[] = {60, 62, 64};
    const double starts[] = {100, 400, 700};
    const double lengths[] = {200, 200, 300};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notes[static_cast<std::size_t>(i)]->GetKey(), keys[i]);
        EXPECT_NEAR(notes[static_cast<std::size_t>(i)]->GetTime() * msPerTick, warmUp + starts[i], 20.0);
        EXPECT_NEAR(notes[static_cast<std::size_t>(i)]->GetTieChainLength(0) * msPerTick, lengths[i], 20.0);
    }
}

// Echo: while it runs, what another program plays into the selected input sounds at once on the output ports
// given (the internal synthesizer here, whose words the virtual clock captures), before and after a recording
// on the same input; once echo is stopped, input is no longer played.
TEST(JackPortTest, EchoPlaysTheInputOnTheOutputsUntilItStops) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the real-port tests run in the ASan build";
#endif
    if (const std::string why = test::SharedJackServerUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    auto keyboard = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "corvkeys");
    keyboard->openVirtualPort("keys");
    const int device = test::InputDeviceOf("corvkeys");
    ASSERT_GE(device, 0) << "the keyboard's port is listed as an input";
    ASSERT_LT(device, 32);

    test::CVirtualPlayer engine;
    ASSERT_TRUE(engine.IsLoaded());
    CTimerLibrary& library = engine.Library();
    engine.TakeWords();
    // The words echoed so far, as "status key value", the port in front when it is not the synthesizer's.
    auto echoed = [&engine] {
        std::vector<std::string> words;
        for (const TCapturedWord& captured : engine.TakeWords()) {
            char text[32];
            std::snprintf(text, sizeof text, "%X %u %u", captured.word & 0xFFu, captured.word >> 8 & 0x7Fu,
                          captured.word >> 16 & 0x7Fu);
            words.push_back((captured.word >> 24 ? std::to_string(captured.word >> 24) + ":" : "") + text);
        }
        return words;
    };
    // Plays the messages and waits up to a second for `expected` words to come out.
    auto play = [&](std::vector<std::vector<unsigned char>> messages, std::size_t expected) {
        for (std::vector<unsigned char>& message : messages)
            keyboard->sendMessage(&message);
        std::vector<std::string> words;
        for (int waited = 0; waited < 1000 && words.size() < expected; waited += 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const std::vector<std::string> more = echoed();
            words.insert(words.end(), more.begin(), more.end());
        }
        return words;
    };

    ASSERT_TRUE(library.StartEcho(1u << device, 1u));
    ASSERT_TRUE(test::WaitUntilConnected("corvkeys:keys")) << "echo never connected the input";
    // A listed connection may still drop the first message: a controller is played until one comes out.
    std::vector<std::string> warmUp;
    for (int attempt = 0; attempt < 50 && warmUp.empty(); ++attempt)
        warmUp = play({{0xB3, 7, 100}}, 1);
    ASSERT_EQ(warmUp.size(), 1u) << "nothing played into the input was echoed";
    EXPECT_EQ(warmUp[0], "B3 7 100");

    EXPECT_EQ(play({{0x93, 60, 90}, {0x83, 60, 0}}, 2), (std::vector<std::string>{"93 60 90", "83 60 0"}));
    // A recording on the same input leaves echo running when it ends.
    const std::uint32_t recordBuffer = library.AllocCircularBuffer(4096);
    const std::uint32_t playBuffer = library.AllocCircularBuffer(4096);
    ASSERT_NE(library.StartRecord(1, nullptr, playBuffer, recordBuffer, 0, -1, 0, 1u << device), 0u);
    library.StopRecord();
    library.StopTimer();
    library.FreeCircularBuffer(recordBuffer);
    library.FreeCircularBuffer(playBuffer);
    engine.TakeWords();
    EXPECT_EQ(play({{0x93, 62, 80}}, 1), (std::vector<std::string>{"93 62 80"}));

    ASSERT_TRUE(library.StopEcho());
    std::vector<unsigned char> off = {0x83, 62, 0};
    keyboard->sendMessage(&off);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(echoed().empty()) << "input is echoed after echo stopped";
}

// The device choice with real ports: the list the device dialog shows holds a JACK client's port; the choice is
// stored by name, and after another client's port has come before it in the list the stored name still selects
// that port, not the one now at its old place.
TEST(JackPortTest, TheStoredDeviceChoiceFollowsItsPortByNameWhenAnotherComesBeforeIt) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the real-port tests run in the ASan build";
#endif
    if (const std::string why = test::SharedJackServerUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    // A first client holds the server's first free port place, the chosen one the next. When the first leaves, a
    // newcomer takes its place and is listed before the chosen port.
    auto first = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "corvfirst");
    first->openVirtualPort("in");
    auto chosen = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "corvchosen");
    chosen->openVirtualPort("in");
    auto indexOf = [](const std::vector<std::string>& names, const char* client) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i].find(client) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    };

    test::CTempFolder folder;
    CIniSettingsStore store(folder / "Corvanelle.ini");
    std::string storedName;
    {
        test::CVirtualPlayer player;
        ASSERT_TRUE(player.IsLoaded());
        const std::vector<std::string> outputs = ListMidiOutputNames(player.Library());
        const int port = indexOf(outputs, "corvchosen");
        ASSERT_GT(port, 0) << "the device list shows the JACK client's port";
        storedName = outputs[static_cast<std::size_t>(port)];
        ASSERT_TRUE(StoreMidiDeviceSelection(store, std::string(), SelectionNames(1u << port, outputs)));
    }
    EXPECT_EQ(store.ReadText("Midi Devs", "OutDevNames").value_or(""), storedName + "\n");

    first.reset();
    auto newcomer = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "corvnewcomer");
    newcomer->openVirtualPort("in");

    test::CVirtualPlayer player;
    ASSERT_TRUE(player.IsLoaded());
    const std::vector<std::string> outputs = ListMidiOutputNames(player.Library());
    const int port = indexOf(outputs, "corvchosen");
    const int before = indexOf(outputs, "corvnewcomer");
    ASSERT_GT(port, 0);
    ASSERT_GT(before, 0) << "the newcomer's port is listed";
    EXPECT_LT(before, port) << "the newcomer comes before the chosen port";
    const std::uint32_t mask = LoadMidiOutputDeviceSelection(store, outputs);
    EXPECT_EQ(mask, 1u << port);
    player.Playback().DeviceManager()->SetOutputMask(mask);
    EXPECT_EQ(player.Playback().DeviceManager()->EnabledOutputNames(), std::vector<std::string>{storedName});
}

}  // namespace
}  // namespace corv
