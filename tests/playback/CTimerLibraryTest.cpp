/*
 * Checks how commands are packed into 32-bit words and how the binding behaves when its library is
 * missing, refuses to initialise or lacks exports. The packing is tested as plain arithmetic; the
 * loading tests use a folder that does not exist or a fake library, which takes its initialisation
 * answer from an environment variable and records the words it receives. That variable and the
 * recorded words outlast a single test, so tests clear the one and count from the current size of
 * the other.
 */
#include "playback/CTimerLibrary.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/TimerAbi.h"
#include "playback/TimerWords.h"
#include "playback/VirtualPlayer.h"

namespace corv {
namespace {

// The command is in the top byte, the layout below it varies. A division sits from bit 10 up, a
// pair takes two 12-bit fields (0x39 and 0x12 give 039 and 012), and a single value is shifted by
// 8, so 3 becomes 0x300.
TEST(TimerWordsTest, ThePackingTable) {
    EXPECT_EQ(MakeChannelKey(3, 9), 0x39u);
    const std::uint32_t volume = MakePortCommand(0x83, 1, 0xFFFF);
    EXPECT_EQ(volume >> 24, 0x83u);
    EXPECT_EQ(volume >> 16 & 0xFF, 1u);
    EXPECT_EQ(volume & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(MakeDivisionCommand(120) >> 10 & 0x3FFF, 120u);
    EXPECT_EQ(MakeDivisionCommand(120) >> 24, 0x88u);
    // The transposition of every channel: the first value -1 becomes 0xFFF.
    EXPECT_EQ(MakeKeyPairCommand(0x82, -1, -2), 0x82FFFFFEu);
    EXPECT_EQ(MakeKeyPairCommand(0x9C, 0x39, 0x12), 0x9C039012u);
    EXPECT_EQ(MakeChannelCommand(0x81, 2, 5, 0x80), 0x81025080u);
    EXPECT_EQ(MakePortMessage(0x89, 500000), 0x8907A120u);
    EXPECT_EQ(MakeValueCommand(0x8A, 3), 0x8A000300u);
    EXPECT_EQ(MakeJumpWord(480), 0x960001E0u);
}

TEST(CTimerLibraryTest, AMissingLibrarySaysSoOnceAndEverythingElseDoesNothing) {
    CTimerLibrary library;
    std::vector<std::string> messages;
    auto show = [&messages](const std::string& text) { messages.push_back(text); };
    // Loaded twice on purpose: both calls fail, but the object reports it only the first time.
    EXPECT_FALSE(library.Load("/nonexistent/folder", nullptr, show));
    EXPECT_FALSE(library.Load("/nonexistent/folder", nullptr, show));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Failed to load midi library (libcorvtimer.so). Playback and recording will not be "
              "possible.");
    EXPECT_EQ(library.StartTimer(1, 2000, 500, -1, 0, nullptr, 1, 0, 1), 0u);
    EXPECT_EQ(library.AllocCircularBuffer(4096), 0u);
    EXPECT_EQ(library.IsBufFull(1), 1u) << "feeders see a full buffer and put nothing";
    EXPECT_FALSE(library.StartEcho(2, 1));
    EXPECT_FALSE(library.StopEcho());
    library.MidiMessage(0x90, 1);
    EXPECT_EQ(messages.size(), 1u);
}

TEST(CTimerLibraryTest, ALibraryThatDoesNotInitialiseIsFreedSilently) {
    // Both answers are refused, so a non-zero result alone does not count as success. Each pass
    // uses a new object, so an earlier report cannot hide a message.
    for (const char* answer : {"0", "2"}) {
        setenv("CORV_FAKE_TIMER_INIT", answer, 1);
        CTimerLibrary library;
        int messages = 0;
        EXPECT_FALSE(library.Load(CORV_FAKE_TIMER_FOLDER, nullptr, [&](const std::string&) { ++messages; })) << answer;
        EXPECT_EQ(messages, 0) << answer;
        EXPECT_FALSE(library.IsLoaded());
    }
    // Cleared so that later tests in this process can load the fake.
    unsetenv("CORV_FAKE_TIMER_INIT");
}

TEST(CTimerLibraryTest, UnboundExportsDoNothingAndCommandsGoThroughMidiMessage) {
    unsetenv("CORV_FAKE_TIMER_INIT");
    CTimerLibrary library;
    ASSERT_TRUE(library.Load(CORV_FAKE_TIMER_FOLDER, nullptr, nullptr));
    EXPECT_EQ(library.IsBufFull(7), 1u);
    EXPECT_EQ(library.StartTimer(1, 2000, 500, -1, 0, nullptr, 1, 0, 1), 0u);
    EXPECT_EQ(library.MidiOutGetNumDevs(), 0u);
    // Only words sent after this point are compared, whatever was recorded earlier.
    const std::size_t before = test::FakeTimerWords().size();
    // One option call sends two words, first 0x91 with the option, then 0x92 with its value.
    library.SendOptionWord(6, 2);
    library.SendRecordTarget(255, 255);
    const std::vector<std::uint32_t> words = test::FakeTimerWords();
    ASSERT_EQ(words.size(), before + 3);
    EXPECT_EQ(words[before], 0x91000600u);
    EXPECT_EQ(words[before + 1], 0x92000200u);
    EXPECT_EQ(words[before + 2], 0x977FF000u) << "no target: port 0x7F and channel 0xF under 0x97";
}

// The answer is 8 with or without a place for the volume, and no library needs to be loaded.
TEST(CTimerLibraryTest, TheCustomDevicesVolumeProcedureIsNotSupported) {
    std::uint32_t volume = 0x1234;
    EXPECT_EQ(CTimerLibrary::CustomMidiOutVolume(0, &volume), 8u);
    EXPECT_EQ(CTimerLibrary::CustomMidiOutVolume(0, nullptr), 8u);
}

}  // namespace
}  // namespace corv
