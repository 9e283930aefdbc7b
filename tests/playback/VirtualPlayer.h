#pragma once
// Playback on the timer engine's virtual clock, for tests and the play-to-wave tool: loads the engine built
// beside the tests, opens the devices (the internal synthesizer only), and moves the clock by hand in steps of
// one millisecond, handling the engine's messages after each step as the user-interface thread would.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/TimerAbi.h"

namespace corv {

class CMidi;
class CMidiPlayback;
class CTimerLibrary;
class IPropertiesOwner;

namespace test {

class CVirtualPlayer {
public:
    // `settings`: the application's settings the playback reads (recording options, metronome); none when null.
    explicit CVirtualPlayer(IPropertiesOwner* settings = nullptr);
    ~CVirtualPlayer();

    bool IsLoaded() const;
    CTimerLibrary& Library() { return *m_library; }
    CMidiPlayback& Playback() { return *m_playback; }

    void Advance(int milliseconds);
    // Starts the model and moves the clock until playback stops, at most `limit` milliseconds; answers the time.
    int PlayToEnd(CMidi& model, int limit);
    std::vector<TCapturedWord> TakeWords();
    // Interleaved stereo floats at 44100 Hz.
    std::vector<float> TakeAudio();

private:
    std::unique_ptr<CTimerLibrary> m_library;
    std::unique_ptr<CMidiPlayback> m_playback;
};

// The folder the engine was built into.
std::string TimerLibraryFolder();
// The words the stand-in timer library (FakeTimerLibrary.cpp, loaded from CORV_FAKE_TIMER_FOLDER) was sent.
std::vector<std::uint32_t> FakeTimerWords();

}  // namespace test
}  // namespace corv
