// The software-instrument player as the "VST plugins" MIDI output device: the device count from the plug-in list's
// lines, the capabilities record, one open at a time, short messages into the engine's queue, the host answers a
// plug-in gets from the player, and the start-up order the sine instrument logs.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "playback/CNativeSoundsPlayer.h"
#include "playback/CTimerLibrary.h"
#include "playback/MidiDeviceSelection.h"
#include "playback/PlayerRig.h"
#include "playback/VirtualPlayer.h"

namespace corv {
namespace {

using test::TestPluginPath;

// The device set-up with a plug-in list the test chooses.
class CNativeSoundsPlayerTest : public ::testing::Test {
protected:
    // Replaces the plug-in list; tests call it before an open because the list decides both the
    // device count and what the open loads.
    void Use(const std::string& list) { m_rig.Use(list); }

private:
    // gtest builds the fixture anew for each test, so a list set in one test does not come from
    // this member in the next.
    test::CPlayerRig m_rig;
};

// Counting and opening read the list differently. The count looks only at whether the first line
// is non-empty and ended by a line feed, so an unloadable plug-in still gives 1. The open has to
// load what is listed, and one bad line fails it as a whole: a good sine followed by the bad-magic
// plug-in counts 1 but opens with 68.
TEST_F(CNativeSoundsPlayerTest, TheDeviceIsListedOnlyForACompleteFirstLine) {
    const std::string sine = TestPluginPath("sine");
    struct TCase {
        std::string list;
        std::uint32_t devices;
        std::uint32_t open;
    };
    // A leading empty line gives 0 devices even with a good plug-in on the second line, and two
    // good lines still give 1, since the whole chain is one device.
    const TCase cases[] = {
        {"", 0, 68},
        {sine, 0, 68},  // no line feed: no line
        {"\n" + sine + "\n", 0, 68},
        {sine + "\n", 1, 0},
        {sine + "\n" + TestPluginPath("sine-one-output") + "\n", 1, 0},
        {sine + "\n" + TestPluginPath("sine-bad-magic") + "\n", 1, 68},
        {TestPluginPath("sine-no-entry") + "\n", 1, 68},
        {"sine.so\n", 1, 68},  // relative: never looked up
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.list);
        Use(c.list);
        EXPECT_EQ(CustomMidiOutGetNumDevs(), c.devices);
        void* handle = nullptr;
        EXPECT_EQ(CustomMidiOutOpen(&handle, 0), c.open);
        EXPECT_EQ(handle != nullptr, c.open == 0);
        // The handle is the player's own address, so after a failed open both sides are null and
        // after a good one both are the same pointer.
        EXPECT_EQ(CurrentNativeSoundsPlayer(), handle);
        // Closed before the next case: only one open is allowed at a time, so a player left open
        // here would make the following open answer 4 instead of the expected code.
        if (handle) {
            EXPECT_EQ(CustomMidiOutClose(handle), 0u);
        }
        EXPECT_EQ(CurrentNativeSoundsPlayer(), nullptr);
    }
}

// The size argument is compared before anything is written. 48 is refused with 11 and a null
// record is refused the same way even with the right size, 52.
TEST_F(CNativeSoundsPlayerTest, TheCapabilitiesRecordNeedsItsOwnSize) {
    TMidiOutCaps caps;
    // A marker that no good answer contains; finding it intact after the refused call shows the
    // record was not partly filled.
    caps.voices = 0xABAB;
    EXPECT_EQ(CustomMidiOutGetDevCapsA(0, &caps, 48), 11u);
    EXPECT_EQ(caps.voices, 0xABAB);
    EXPECT_EQ(CustomMidiOutGetDevCapsA(0, nullptr, 52), 11u);
    ASSERT_EQ(CustomMidiOutGetDevCapsA(0, &caps, 52), 0u);
    EXPECT_STREQ(caps.name, "VST plugins");
    EXPECT_EQ(caps.technology, 7);
    EXPECT_EQ(caps.voices, 16);
    EXPECT_EQ(caps.notes, 1);
    EXPECT_EQ(caps.channelMask, 0xFFFF);
    EXPECT_EQ(caps.support, 0u);
}

// Goes through the refusals around one good open: device 1 gives 2, as index 0 is the only device,
// a null place for the handle gives 11, and a second open while the first lasts gives 4. A refused
// open must leave both the caller's handle and the current player as they were.
TEST_F(CNativeSoundsPlayerTest, OneOpenAtATimeAndMessagesGoToTheQueue) {
    Use(TestPluginPath("sine") + "\n");
    void* handle = nullptr;
    EXPECT_EQ(CustomMidiOutOpen(&handle, 1), 2u);
    EXPECT_EQ(CustomMidiOutOpen(nullptr, 0), 11u);
    ASSERT_EQ(CustomMidiOutOpen(&handle, 0), 0u);
    void* second = nullptr;
    EXPECT_EQ(CustomMidiOutOpen(&second, 0), 4u);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(CurrentNativeSoundsPlayer(), handle);

    std::uint32_t volume = 0;
    EXPECT_EQ(CustomMidiOutVolume(handle, &volume), 8u);
    // The packed word holds the status in its low byte, then key 0x3C and velocity 0x64. A message
    // takes two queue entries, itself and its time, so 1000 messages fill 2000 entries. The exact
    // limit is seen only while no block is rendered, because rendering empties the queue.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(CustomMidiOutShortMsg(handle, 0x643C90), 0u) << i;
    // The message past the limit is refused with 67 and adds nothing, which the entry count after
    // the reset confirms.
    EXPECT_EQ(CustomMidiOutShortMsg(handle, 0x643C90), 67u);
    EXPECT_EQ(CustomMidiOutReset(handle), 0u);
    EXPECT_EQ(CurrentNativeSoundsPlayer()->Engine().QueuedEntries(), 2000);  // a reset keeps what is queued
    EXPECT_EQ(CustomMidiOutShortMsg(nullptr, 0x90), 5u);

    EXPECT_EQ(CustomMidiOutClose(handle), 0u);
    // A handle that has been closed is answered with 5, the same code as a null one, so a repeated
    // close does no second teardown.
    EXPECT_EQ(CustomMidiOutClose(handle), 5u);
}

TEST_F(CNativeSoundsPlayerTest, ThePluginStartsInOrderAndHearsThePlayersAnswers) {
    // Loading a library that is already in the process gives the same copy, so this handle reaches
    // the log and host callback of the very plug-in the player starts. It also keeps the library
    // mapped after the player closes, which the last look at the log depends on; it is therefore
    // released last.
    void* probe = ::dlopen(TestPluginPath("sine").c_str(), RTLD_NOW);
    ASSERT_NE(probe, nullptr);
    const auto log = reinterpret_cast<const char* (*)()>(::dlsym(probe, "SineLog"));
    using TAsk = vst::TIntPtr (*)(std::int32_t, std::int32_t, vst::TIntPtr, void*, float);
    const auto ask = reinterpret_cast<TAsk>(::dlsym(probe, "SineAskHost"));
    ASSERT_TRUE(log && ask);

    Use(TestPluginPath("sine") + "\n");
    void* handle = nullptr;
    ASSERT_EQ(CustomMidiOutOpen(&handle, 0), 0u);
    // The plug-in first hears a block of 11025 frames, a quarter of a second at 44100, and later
    // 4410, a tenth. The change comes between a suspend and a resume, so the block size never
    // changes while the plug-in is running.
    EXPECT_EQ(std::string(log()), "version 2400\nopen\nrate 44100\nblock 11025\nresume\nsuspend\nblock 4410\nresume\n");

    char vendor[256] = {};
    char product[256] = {};
    char events[] = "sendVstEvents";
    char offline[] = "offline";
    // The request goes from the plug-in's side through the host callback; text answers are written
    // into the caller's buffer and the return value 1 says that they were.
    EXPECT_EQ(ask(vst::kHostGetVendorString, 0, 0, vendor, 0.0f), 1);
    EXPECT_STREQ(vendor, "Tarquel Corporation");
    EXPECT_EQ(ask(vst::kHostGetProductString, 0, 0, product, 0.0f), 1);
    EXPECT_STREQ(product, "Corvanelle Studio");
    EXPECT_EQ(ask(vst::kHostGetVendorVersion, 0, 0, nullptr, 0.0f), 1033);
    EXPECT_EQ(ask(vst::kHostPinConnected, 0, 0, nullptr, 0.0f), 1);
    // The question is a string passed through a plain void pointer, which is why the texts are
    // writable arrays and not literals. A known ability gives 1, an unsupported one 0.
    EXPECT_EQ(ask(vst::kHostCanDo, 0, 0, events, 0.0f), 1);
    EXPECT_EQ(ask(vst::kHostCanDo, 0, 0, offline, 0.0f), 0);
    // The time answer is a pointer carried in an integer. It is the engine's own record and not a
    // copy, so it is read here while the player is still open.
    const auto* time = reinterpret_cast<const TVstTimeInfo*>(ask(vst::kHostGetTime, 0, 0, nullptr, 0.0f));
    ASSERT_EQ(time, &CurrentNativeSoundsPlayer()->Engine().TimeInfo());
    EXPECT_EQ(time->sampleRate, 44100.0);
    EXPECT_EQ(time->tempo, 120.0);

    EXPECT_EQ(CustomMidiOutClose(handle), 0u);
    // Start-up also logs a resume followed by a suspend, but there a block line comes next; the
    // close line after them is what ties this match to the shutdown.
    EXPECT_NE(std::string(log()).find("resume\nsuspend\nclose\n"), std::string::npos) << log();
    ::dlclose(probe);
}

TEST_F(CNativeSoundsPlayerTest, OpenEditorsAreIdled) {
    void* probe = ::dlopen(TestPluginPath("sine-editor").c_str(), RTLD_NOW);
    ASSERT_NE(probe, nullptr);
    const auto log = reinterpret_cast<const char* (*)()>(::dlsym(probe, "SineLog"));
    Use(TestPluginPath("sine-editor") + "\n");
    void* handle = nullptr;
    ASSERT_EQ(CustomMidiOutOpen(&handle, 0), 0u);
    CNativeSoundsPlayer& player = *CurrentNativeSoundsPlayer();
    // The return value tells whether any editor was there to idle: false while none is open, true
    // once the plug-in's editor has been opened.
    EXPECT_FALSE(player.IdleEditors());
    int window = 0;
    ASSERT_TRUE(player.Plugins()[0]->Effect().EditOpen(&window));
    EXPECT_TRUE(player.IdleEditors());
    EXPECT_EQ(CustomMidiOutClose(handle), 0u);
    // Closing the device with an editor still open suspends the plug-in first, then closes the
    // editor, and only then the plug-in itself.
    EXPECT_NE(std::string(log()).find("edit open\nedit idle\nsuspend\nedit close\nclose\n"), std::string::npos)
        << log();
    ::dlclose(probe);
}

// Through the timer library on its virtual clock: the player is listed as the output "VST plugins", enabling that
// port opens the player (its plug-ins start), a note sent to the port reaches the engine's queue, and freeing the
// library closes the device again.
TEST_F(CNativeSoundsPlayerTest, TheTimerLibraryOpensThePlayerAsTheVstDeviceAndFeedsIt) {
    Use(TestPluginPath("sine") + "\n");
    {
        // The inner scope ends the engine's life before the last check, which needs the library
        // already freed.
        test::CVirtualPlayer engine;
        ASSERT_TRUE(engine.IsLoaded());
        const std::vector<std::string> outputs = ListMidiOutputNames(engine.Library());
        const auto at = std::find(outputs.begin(), outputs.end(), "VST plugins");
        ASSERT_NE(at, outputs.end());
        // The position in the list is the port number. Enabling takes it as a bit, the message
        // carries it in the top byte: port 2 would be mask 4 and word 0x02643C90.
        const auto port = static_cast<std::uint32_t>(at - outputs.begin());
        EXPECT_EQ(CurrentNativeSoundsPlayer(), nullptr) << "listing the device does not open it";
        engine.Library().EnableSound(1u << port);
        ASSERT_NE(CurrentNativeSoundsPlayer(), nullptr);
        engine.Library().MidiMessage(port << 24 | 0x643C90u, static_cast<std::int32_t>(1u << port));
        engine.Advance(1);
        EXPECT_EQ(CurrentNativeSoundsPlayer()->Engine().QueuedEntries(), 2) << "one message and its time";
    }
    EXPECT_EQ(CurrentNativeSoundsPlayer(), nullptr) << "the library closed its device when it was freed";
}

// A third-party instrument: Debian's Kars (dpf-plugins-vst) starts in our host and a note played to it renders
// audible sound in the engine's output; the note's release fades it again.
TEST_F(CNativeSoundsPlayerTest, ADebianInstrumentSoundsANoteThroughTheHost) {
    const std::string kars = "/usr/lib/vst/Kars-vst.so";
    // The plug-in is an optional system package, so its absence skips the test and does not fail
    // it.
    if (::access(kars.c_str(), R_OK) != 0)
        GTEST_SKIP() << "dpf-plugins-vst is not installed";
    Use(kars + "\n");
    void* handle = nullptr;
    ASSERT_EQ(CustomMidiOutOpen(&handle, 0), 0u);
    CPlayerEngine& engine = CurrentNativeSoundsPlayer()->Engine();
    // Renders the given number of blocks and returns the highest absolute sample of both channels.
    // A block is 882 frames, 20 ms at 44100, so 250 blocks are five seconds. Calling it moves the
    // instrument on in time, which is why one call below is made only for that and its result
    // dropped.
    const auto loudest = [&engine](int blocks) {
        float peak = 0.0f;
        for (int block = 0; block < blocks; ++block) {
            engine.RenderBlock(882, 1000);
            for (std::size_t i = 0; i < 882; ++i)
                peak = std::max({peak, std::abs(engine.Left()[i]), std::abs(engine.Right()[i])});
        }
        return peak;
    };
    EXPECT_EQ(loudest(5), 0.0f) << "silence before the note";
    ASSERT_TRUE(CurrentNativeSoundsPlayer()->QueueShortMessage(0x7F3C90));  // note on, middle C, full velocity
    const float sounding = loudest(10);
    std::cout << "Kars, middle C: peak " << sounding << "\n";
    EXPECT_GT(sounding, 0.01f);
    // An infinite peak would pass the comparison above, so it needs a check of its own.
    EXPECT_TRUE(std::isfinite(sounding));
    ASSERT_TRUE(CurrentNativeSoundsPlayer()->QueueShortMessage(0x003C80));  // note off
    loudest(250);                                                           // five seconds of release
    // Measured against the peak of the sounding note, not a fixed level, so it holds whatever the
    // instrument's loudness.
    EXPECT_LT(loudest(5), sounding / 10) << "the note fades after its release";
    EXPECT_EQ(CustomMidiOutClose(handle), 0u);
}

}  // namespace
}  // namespace corv
