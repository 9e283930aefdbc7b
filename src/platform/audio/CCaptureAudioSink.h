#pragma once
// An audio sink that keeps what it is asked to play, for tests: every sound started, and how often it was stopped.

#include <vector>

#include "platform/audio/IAudioSink.h"

namespace corv {

class CCaptureAudioSink : public IAudioSink {
public:
    bool Play(const TWaveSound& sound) override {
        m_played.push_back(sound);
        return true;
    }
    void Stop() override { ++m_stops; }

    const std::vector<TWaveSound>& Played() const { return m_played; }
    int Stops() const { return m_stops; }

private:
    std::vector<TWaveSound> m_played;
    int m_stops = 0;
};

}  // namespace corv
