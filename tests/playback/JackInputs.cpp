/*
 * Finds a JACK client's input number by adding the position of the first JACK port whose name
 * contains the client's to the count of ALSA inputs.
 */
#include "playback/JackInputs.h"

#include <rtmidi/RtMidi.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace corv::test {

int InputDeviceOf(const char* client) {
    int first = 0;
    std::error_code ignored;
    // Without the sequencer device no ALSA client is created and JACK's numbers start at 0.
    if (std::filesystem::exists("/dev/snd/seq", ignored)) {
        RtMidiIn alsa(RtMidi::LINUX_ALSA, "corvcount");
        first = static_cast<int>(alsa.getPortCount());
    }
    RtMidiIn jack(RtMidi::UNIX_JACK, "corvcount");
    for (unsigned i = 0; i < jack.getPortCount(); ++i) {
        if (jack.getPortName(i).find(client) != std::string::npos)
            return first + static_cast<int>(i);
    }
    return -1;
}

}  // namespace corv::test
