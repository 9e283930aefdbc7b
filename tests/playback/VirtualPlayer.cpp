/*
 * Runs playback without waiting for real time: the clock moves only when a caller advances it, and
 * each step is followed by a message pump. Captured words and audio are then drained from the
 * library. The playback refers to the library, so the library is made first and destroyed last.
 */
#include "playback/VirtualPlayer.h"

#include <dlfcn.h>

#include "playback/CMidiPlayback.h"
#include "playback/CTimerLibrary.h"

namespace corv::test {

std::string TimerLibraryFolder() {
    return CORV_TIMER_FOLDER;
}

std::vector<std::uint32_t> FakeTimerWords() {
    std::vector<std::uint32_t> words;
#ifdef CORV_FAKE_TIMER_FOLDER
    const std::string path = std::string(CORV_FAKE_TIMER_FOLDER) + "/" + CTimerLibrary::kFileName;
    // RTLD_NOLOAD finds the library only if the process already has it; otherwise the list stays
    // empty. A found handle still adds a reference, which dlclose gives back.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return words;
    auto count = reinterpret_cast<std::uint32_t (*)()>(dlsym(handle, "FakeWordCount"));
    auto word = reinterpret_cast<std::uint32_t (*)(std::uint32_t)>(dlsym(handle, "FakeWord"));
    for (std::uint32_t i = 0; i < count(); ++i)
        words.push_back(word(i));
    dlclose(handle);
#endif
    return words;
}

CVirtualPlayer::CVirtualPlayer(IPropertiesOwner* settings) : m_library(std::make_unique<CTimerLibrary>()) {
    m_playback = std::make_unique<CMidiPlayback>(*m_library, settings);
    if (m_playback->LoadTimerLibrary(TimerLibraryFolder(), nullptr))
        m_library->UseVirtualClock(true);
    m_playback->OpenDevices({});
}

CVirtualPlayer::~CVirtualPlayer() {
    m_playback.reset();
    if (m_library->IsLoaded())
        m_library->UseVirtualClock(false);
    m_library.reset();
}

bool CVirtualPlayer::IsLoaded() const {
    return m_library->IsLoaded();
}

// Pumps once more than it steps: Advance(3) pumps four times, first for messages already waiting.
void CVirtualPlayer::Advance(int milliseconds) {
    m_playback->PumpMessages();
    for (int i = 0; i < milliseconds; ++i) {
        m_library->AdvanceClock(1000);
        m_playback->PumpMessages();
    }
}

// Returns 0 if the start is refused. At `limit` it returns without stopping the playback.
int CVirtualPlayer::PlayToEnd(CMidi& model, int limit) {
    if (!m_playback->StartPlayback(model, false))
        return 0;
    int elapsed = 0;
    while (m_playback->IsPlaying() && elapsed < limit) {
        Advance(1);
        ++elapsed;
    }
    return elapsed;
}

std::vector<TCapturedWord> CVirtualPlayer::TakeWords() {
    std::vector<TCapturedWord> words;
    TCapturedWord chunk[256];
    // A count of zero ends the loop, so more than 256 waiting words take several rounds.
    while (const std::uint32_t count = m_library->TakeCapturedWords(chunk, 256))
        words.insert(words.end(), chunk, chunk + count);
    return words;
}

std::vector<float> CVirtualPlayer::TakeAudio() {
    std::vector<float> samples;
    std::vector<float> chunk(2 * 4096);
    // A frame is two floats, so 100 frames append 200 samples.
    while (const std::uint32_t frames = m_library->TakeAudio(chunk.data(), 4096))
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + 2 * frames);
    return samples;
}

}  // namespace corv::test
