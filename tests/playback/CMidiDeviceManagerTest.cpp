#include "playback/CMidiDeviceManager.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "playback/CTimerLibrary.h"
#include "playback/TimerWords.h"
#include "playback/VirtualPlayer.h"

namespace corv {
namespace {

// A manager over the stand-in library (port 0 only), which keeps the words it is sent.
class CMidiDeviceManagerTest : public testing::Test {
protected:
    CMidiDeviceManagerTest() {
        unsetenv("CORV_FAKE_TIMER_INIT");
        m_library.Load(CORV_FAKE_TIMER_FOLDER, nullptr, nullptr);
        m_midi.SetInstrumentList(&m_list);
    }
    // Members go in reverse order of declaration, so m_midi is destroyed before m_list; taking the
    // list away first means the CMidi destructor does not run with the fixture's list still set.
    ~CMidiDeviceManagerTest() override { m_midi.SetInstrumentList(nullptr); }

    CMidiInstrument* Used(bool drum = false, int program = 0) {
        CMidiInstrument* instrument = m_list.CreateInstrument();
        instrument->SetPercussion(drum);
        instrument->SetProgram(static_cast<std::uint8_t>(program));
        instrument->AddUse();
        return instrument;
    }
    // The command is the top byte of a captured word. The count runs over the whole capture, so a
    // test takes it before and after a step and compares the two.
    int CountCommand(std::uint32_t command) const {
        int count = 0;
        for (std::uint32_t word : test::FakeTimerWords())
            count += (word >> 24) == command ? 1 : 0;
        return count;
    }

    CTimerLibrary m_library;
    std::int32_t m_ids = 0;
    CInstrumentList m_list{&m_ids};
    CMidi m_midi;
};

TEST_F(CMidiDeviceManagerTest, WithoutASavedSelectionOnlyPortZeroPlays) {
    CMidiDeviceManager devices(m_library, {});
    // Port 0 is bit 0 of the mask, so 1 means port 0 and no other.
    EXPECT_EQ(devices.OutputMask(), 1u);
    ASSERT_EQ(devices.OutputPorts().size(), 1u);
    EXPECT_STREQ(devices.OutputPorts()[0].Caps().name, "MIDI Mapper");
    EXPECT_EQ(devices.OutputPorts()[0].Caps().voices, 16);
    EXPECT_TRUE(devices.OutputPorts()[0].IsDrumChannel(9));
    // The pair is melodic channels first, drum channels second: 16 less channel 9 leaves 15 and 1.
    EXPECT_EQ(devices.CountChannels(), (std::pair<int, int>{15, 1}));
}

TEST_F(CMidiDeviceManagerTest, MelodicInstrumentsGetChannelsInOrderUntilTheyRunOut) {
    CMidiDeviceManager devices(m_library, {});
    std::vector<CMidiInstrument*> instruments;
    for (int i = 0; i < 4; ++i)
        instruments.push_back(Used(false, i));
    CMidiInstrument* drums = Used(true);
    ASSERT_TRUE(devices.AllocateChannels(m_midi));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(instruments[static_cast<std::size_t>(i)]->GetChannel(), i);
    EXPECT_EQ(drums->GetChannel(), 9);

    // Sixteen melodic instruments do not fit the 15 melodic channels: they are grouped by program, and none
    // takes the drum channel. Two of one program share; sixteen programs leave one without a channel.
    for (int i = 4; i < 15; ++i)
        instruments.push_back(Used(false, i));
    // The sixteenth instrument repeats program 3, so 16 instruments need only 15 channels: 0 to 8
    // and 10 to 15.
    instruments.push_back(Used(false, 3));
    EXPECT_TRUE(devices.AllocateChannels(m_midi));
    EXPECT_EQ(instruments[15]->GetChannel(), instruments[3]->GetChannel());
    for (CMidiInstrument* instrument : instruments)
        EXPECT_NE(instrument->GetChannel(), 9);
    // Program 99 ends the sharing: now sixteen different programs compete for 15 channels, and the
    // call reports that by returning false.
    instruments[15]->SetProgram(99);
    EXPECT_FALSE(devices.AllocateChannels(m_midi));
}

TEST_F(CMidiDeviceManagerTest, ASharedChannelIsFreedByTheSecondRelease) {
    CMidiDeviceManager devices(m_library, {});
    CMidiInstrument* first = Used(false, 5);
    CMidiInstrument* second = Used(false, 5);
    for (CMidiInstrument* instrument : {first, second}) {
        // Both are pinned to channel 4, so UseInstrument puts them on the same channel instead of
        // choosing one for each.
        instrument->SetFixedChannel(true);
        instrument->SetChannel(4);
        devices.UseInstrument(instrument);
    }
    EXPECT_EQ(devices.InstrumentsOn(0, 4), 2);
    EXPECT_EQ(devices.Port(0)->Slot(4).program, 5);
    devices.ReleaseInstrument(first);
    EXPECT_EQ(devices.Port(0)->Slot(4).program, 5) << "the second still plays there";
    devices.ReleaseInstrument(second);
    EXPECT_EQ(devices.Port(0)->Slot(4).program, TChannelSlot::kFree);
    EXPECT_FALSE(devices.IsInUse(second));
}

TEST_F(CMidiDeviceManagerTest, AMoveIsAnnouncedOnlyWhenTheChannelReallyChanges) {
    CMidiDeviceManager devices(m_library, {});
    CMidiInstrument* instrument = Used(false, 1);
    devices.UseInstrument(instrument);
    // Taken after UseInstrument, so words sent while the instrument was first placed are not
    // counted as a move.
    const int before = CountCommand(0x9C);
    EXPECT_TRUE(devices.AssignChannel(instrument, 0, instrument->GetChannel()));
    EXPECT_EQ(CountCommand(0x9C), before);
    EXPECT_TRUE(devices.AssignChannel(instrument, 0, 6));
    EXPECT_EQ(CountCommand(0x9C), before + 1);
    EXPECT_EQ(instrument->GetChannel(), 6);
    EXPECT_EQ(devices.InstrumentsOn(0, 6), 1);
    EXPECT_FALSE(devices.AssignChannel(instrument, 3, 0)) << "no such port";
    // Channels run from 0 to 15, so 16 is the first one refused.
    EXPECT_FALSE(devices.AssignChannel(instrument, 0, 16));
    EXPECT_TRUE(devices.AssignChannel(instrument, 0, 9));
    EXPECT_TRUE(instrument->IsPercussion()) << "the drum channel makes it percussion";
}

// Pan, volume, transposition and program land, masked to their field, in the slot of the instrument's channel,
// and only for an instrument the manager has in use; the channel's instruments then take the slot's program.
TEST_F(CMidiDeviceManagerTest, ChannelValuesGoToTheSlotOfAnInstrumentInUseOnly) {
    using TSet = void (*)(CMidiDeviceManager&, int, CMidiInstrument*);
    using TGet = int (*)(const TChannelSlot&);
    // Each row sends value through one setter and expects stored in the slot. Pan, volume and
    // program keep seven bits: 200 becomes 200 - 128 = 72, 130 becomes 2 and 133 becomes 5.
    // Transposition is signed, so -3 comes back as -3.
    const struct {
        const char* name;
        TSet set;
        TGet get;
        int value;
        int stored;
    } rows[] = {
        {"pan", [](CMidiDeviceManager& d, int v, CMidiInstrument* i) { d.SetChannelPan(v, i); },
         [](const TChannelSlot& slot) { return int{slot.pan}; }, 200, 72},
        {"volume", [](CMidiDeviceManager& d, int v, CMidiInstrument* i) { d.SetChannelVolume(v, i); },
         [](const TChannelSlot& slot) { return int{slot.volume}; }, 130, 2},
        {"transposition", [](CMidiDeviceManager& d, int v, CMidiInstrument* i) { d.SetChannelTransposition(v, i); },
         [](const TChannelSlot& slot) { return int{slot.transposition}; }, -3, -3},
        {"program", [](CMidiDeviceManager& d, int v, CMidiInstrument* i) { d.ProgramChanged(v, i, nullptr); },
         [](const TChannelSlot& slot) { return int{slot.program}; }, 133, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CMidiDeviceManager devices(m_library, {});
        CMidiInstrument* playing = Used(false, 1);
        CMidiInstrument* idle = Used(false, 2);
        for (const auto& [instrument, channel] : {std::pair{playing, 4}, std::pair{idle, 5}}) {
            instrument->SetFixedChannel(true);
            instrument->SetChannel(static_cast<std::uint8_t>(channel));
        }
        devices.UseInstrument(playing);
        // Read before the setters run: slot 5 belongs to the idle instrument and must keep just
        // this value. The null instrument passed in the same loop must leave both slots alone too.
        const int idleBefore = row.get(devices.Port(0)->Slot(5));
        for (CMidiInstrument* instrument : {playing, idle, static_cast<CMidiInstrument*>(nullptr)})
            row.set(devices, row.value, instrument);
        EXPECT_EQ(row.get(devices.Port(0)->Slot(4)), row.stored);
        EXPECT_EQ(row.get(devices.Port(0)->Slot(5)), idleBefore) << "an instrument not in use";
        EXPECT_EQ(playing->GetCurrentProgram(), devices.Port(0)->Slot(4).program);
    }
}

}  // namespace
}  // namespace corv
