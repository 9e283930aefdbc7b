/*
 * Presents a silent two-channel output, reached as device 0 or the wave mapper, on top of the
 * queue in CQueuedWaveOut. Open checks the device and format before it begins; Write queues a
 * buffer and then consumes it straight away.
 */
#include "playback/CNullWaveOut.h"

#include <cstring>
#include <utility>

namespace corv {

CNullWaveOut::~CNullWaveOut() {
    CloseForDestruction();
}

bool CNullWaveOut::Caps(std::uint32_t device, TWaveOutCaps& caps) const {
    if (device != 0 && device != kWaveMapper)
        return false;
    caps = TWaveOutCaps{};
    std::strncpy(caps.name, "No sound output", sizeof(caps.name) - 1);
    caps.channels = 2;
    return true;
}

bool CNullWaveOut::Open(std::uint32_t device, const TWaveFormat& format, TCallback callback) {
    if ((device != 0 && device != kWaveMapper) || format.channels == 0 || format.blockAlign == 0)
        return false;
    if (!BeginOpen(std::move(callback), format.blockAlign))
        return false;
    FinishOpen();
    return true;
}

bool CNullWaveOut::Write(TWaveHeader& header) {
    // A buffer the queue refuses ends here, and nothing is consumed.
    if (!CQueuedWaveOut::Write(header))
        return false;
    ConsumeAll();
    return true;
}

}  // namespace corv
