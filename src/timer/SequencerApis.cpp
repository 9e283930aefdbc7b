/*
 * Finds which MIDI backends are present by looking for their device node and shared memory
 * entries, without opening any of them.
 */
#include "timer/SequencerApis.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace corv {

std::vector<RtMidi::Api> AvailableSequencerApis() {
    std::vector<RtMidi::Api> apis;
    std::error_code ignored;
    if (std::filesystem::exists("/dev/snd/seq", ignored))
        apis.push_back(RtMidi::LINUX_ALSA);
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    // For user 1000 with the variable unset or empty this gives jack_default_1000_, so another
    // user's server does not match.
    const std::string prefix =
        std::string("jack_") + (server && *server ? server : "default") + "_" + std::to_string(getuid()) + "_";
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            apis.push_back(RtMidi::UNIX_JACK);
            break;
        }
    }
    return apis;
}

}  // namespace corv
