#pragma once
// What a score asks of the MIDI model that is its twin: to build itself from the score, and to take the ports'
// volumes the score keeps. The MIDI model implements it; the score reaches it through their sync link.

#include <cstdint>

namespace corv {

class CScore;

class IScoreMidi {
public:
    virtual ~IScoreMidi() = default;
    // Links the model to the score (none: lets the old score go) and makes every MIDI twin again from it.
    virtual void BuildFromScore(CScore* score) = 0;
    virtual void SetPortVolumeLeft(std::uint32_t value, int port) = 0;
    virtual void SetPortVolumeRight(std::uint32_t value, int port) = 0;
};

}  // namespace corv
