#pragma once
// The software-instrument player as the tests open it: the "VST plugins" device over a plug-in list the test
// chooses, a null wave output and an engine clock that stands still (blocks are rendered by hand). The device is
// closed and its set-up dropped when the rig goes.

#include <string>

#include "playback/CNativeSoundsPlayer.h"
#include "playback/CNullWaveOut.h"

namespace corv::test {

// A test plug-in built beside the playback tests (CORV_TEST_PLUGINS of the including target).
inline std::string TestPluginPath(const std::string& name) {
    return std::string(CORV_TEST_PLUGINS) + "/" + name + ".so";
}

class CStillEngineClock : public IEngineClock {
public:
    std::uint32_t NowMs() const override { return 1000; }
};

class CPlayerRig {
public:
    CPlayerRig() { Use(""); }
    ~CPlayerRig() {
        if (CNativeSoundsPlayer* player = CurrentNativeSoundsPlayer())
            CustomMidiOutClose(player);
        SetNativeSoundsSetup({});
    }
    CPlayerRig(const CPlayerRig&) = delete;
    CPlayerRig& operator=(const CPlayerRig&) = delete;

    // The plug-in list the device opens on.
    void Use(const std::string& list) {
        m_list = list;
        SetNativeSoundsSetup({[this] { return m_list; }, &m_output, &m_clock, true});
    }
    // Opens the device on `list`; the player, or null when it did not open.
    CNativeSoundsPlayer* Open(const std::string& list) {
        Use(list);
        void* handle = nullptr;
        return CustomMidiOutOpen(&handle, 0) == 0 ? CurrentNativeSoundsPlayer() : nullptr;
    }
    // The stored list, as the set-up dialog reads and writes it.
    std::string& List() { return m_list; }

private:
    std::string m_list;
    CNullWaveOut m_output;
    CStillEngineClock m_clock;
};

}  // namespace corv::test
