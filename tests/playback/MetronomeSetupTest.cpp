// The words the playback object sends the timer library before a recording: the option word of the clicks,
// where and how the clicks sound, the count-in and the option word of the external timer, read from the
// application's settings.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "playback/CMidiPlayback.h"
#include "playback/CTimerLibrary.h"
#include "playback/VirtualPlayer.h"
#include "properties/IPropertiesOwner.h"

namespace corv {
namespace {

// The application's recording settings at their defaults.
class CRecordingSettings : public IPropertiesOwner {
public:
    CRecordingSettings() {
        NewSettingsSet(false);
        for (const auto& [id, on] :
             {std::pair{1429, true}, {1430, false}, {1431, true}, {1432, true}, {1433, true}, {1440, false}})
            AddBool(id, false, on);
        for (const auto& [id, value] :
             {std::pair{1434, 42}, {1435, 42}, {1436, 120}, {1437, 90}, {1438, 0}, {1439, 9}, {1441, 2}})
            AddInt(id, false, value);
    }
};

class MetronomeSetupTest : public testing::Test {
protected:
    MetronomeSetupTest() {
        unsetenv("CORV_FAKE_TIMER_INIT");
        m_library.Load(CORV_FAKE_TIMER_FOLDER, nullptr, nullptr);
    }

    // The words one set-up sends.
    std::vector<std::uint32_t> SetupWords() {
        const std::size_t before = test::FakeTimerWords().size();
        m_playback.SendMetronomeSetup();
        const std::vector<std::uint32_t> all = test::FakeTimerWords();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    CTimerLibrary m_library;
    CRecordingSettings m_settings;
    CMidiPlayback m_playback{m_library, &m_settings};
};

TEST_F(MetronomeSetupTest, TheWordsGoOutInOrderWithTheSettings) {
    ASSERT_TRUE(m_library.IsLoaded());
    const std::vector<std::uint32_t> expected = {
        0x91000600u, 0x92000600u,  // the clicks' switches: accent and other clicks on
        0x8A000000u, 0x8B000900u, 0x8E002A00u, 0x8C007800u, 0x8F002A00u, 0x8D005A00u,
        0x90000200u,               // two bars of count-in
        0x91000100u, 0x92000600u,  // the external timer off
    };
    EXPECT_EQ(SetupWords(), expected);
}

TEST_F(MetronomeSetupTest, OptionBitsAndCountInFollowTheSwitches) {
    ASSERT_TRUE(m_library.IsLoaded());
    // Without the metronome the click bits are clear, whatever the click switches say.
    m_settings.SetSettingBool(1431, false);
    m_settings.SetSettingBool(1430, true);
    std::vector<std::uint32_t> words = SetupWords();
    ASSERT_EQ(words.size(), 11u);
    EXPECT_EQ(words[1], 0x92000100u);
    EXPECT_EQ(words[10], 0x92000100u);
    EXPECT_EQ(m_playback.GetRecordOptionBits(), 1u);
    // Synchro start: no count-in.
    m_settings.SetSettingBool(1440, true);
    words = SetupWords();
    EXPECT_EQ(words[8], 0x90000000u);
    EXPECT_EQ(m_playback.GetCountInMeasures(0), 0);
    m_settings.SetSettingBool(1440, false);
    EXPECT_EQ(m_playback.GetCountInMeasures(0), 2);
    EXPECT_EQ(m_playback.GetCountInMeasures(2), 0) << "step recording counts no bars in";
}

}  // namespace
}  // namespace corv
