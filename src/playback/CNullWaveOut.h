#pragma once
// A wave output without a sound card: every written buffer is taken at once and handed back as played on the
// output's own thread, so recording to a WAVE file works on a machine with no audio device. It counts as one
// device.

#include "platform/CQueuedWaveOut.h"

namespace corv {

class CNullWaveOut : public CQueuedWaveOut {
public:
    CNullWaveOut() = default;
    ~CNullWaveOut() override;

    std::uint32_t DeviceCount() const override { return 1; }
    bool Caps(std::uint32_t device, TWaveOutCaps& caps) const override;
    bool Open(std::uint32_t device, const TWaveFormat& format, TCallback callback) override;
    bool Write(TWaveHeader& header) override;
};

}  // namespace corv
