/*
 * Tests the list that owns the MIDI instruments of a document. New instruments draw their ids from
 * a counter outside the list, which the list reaches through a pointer and shares with the edit
 * recorder. The tests follow an instrument through creation, solo and mute by output, use
 * counting, and deletion with undo. CFakeDevices then replaces the playback side and logs what the
 * list sends, which shows when channels are assigned and what goes out at play start and stop.
 */
#include "doctables/CInstrumentList.h"

#include <gtest/gtest.h>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "doctables/CInstrumentTemplateTable.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace corv {
namespace {

TEST(CInstrumentListTest, PercussionInstrumentIsMadeOnceWithItsFixedSettings) {
    // The counter holds the last id given out and is raised before use, so a start value of 10
    // makes the first id 11.
    std::int32_t counter = 10;
    CInstrumentList list(&counter);
    // The percussion instrument is not there from the beginning; the first request for it creates
    // it.
    EXPECT_EQ(list.GetCount(), 0);
    CMidiInstrument* percussion = list.GetPercussionInstrument();
    ASSERT_NE(percussion, nullptr);
    EXPECT_EQ(percussion->GetName(), "Percussion");
    EXPECT_TRUE(percussion->IsPercussion());
    EXPECT_EQ(percussion->GetProgram(), 0);
    EXPECT_EQ(percussion->GetTransposition(), 0);
    EXPECT_EQ(percussion->GetId(), 11);
    EXPECT_EQ(list.GetPercussionInstrument(), percussion);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(CInstrumentListTest, IdsComeFromTheDocumentCounter) {
    std::int32_t counter = 100;
    CInstrumentList list(&counter);
    EXPECT_EQ(list.CreateInstrument()->GetId(), 101);
    // The counter goes from 101 to 102 here, so the next instrument gets 103.
    ++counter;  // an id the edit recorder handed out meanwhile
    EXPECT_EQ(list.CreateInstrument()->GetId(), 103);
    // An instrument that arrives with an id keeps it and leaves the counter alone, which is why
    // the one without an id further down gets 104.
    auto restored = std::make_unique<CMidiInstrument>(55, nullptr);
    CMidiInstrument* kept = list.AddInstrument(std::move(restored));
    EXPECT_EQ(kept->GetId(), 55) << "an instrument put back by undo keeps its id";
    EXPECT_EQ(kept->GetOwner(), &list);
    EXPECT_EQ(list.FindById(55), kept);
    EXPECT_EQ(list.AddInstrument(std::make_unique<CMidiInstrument>())->GetId(), 104);

    // Without a counter there is no source of ids, so the instrument stays at -1.
    CInstrumentList clipboard;
    EXPECT_EQ(clipboard.CreateInstrument()->GetId(), -1);
}

TEST(CInstrumentListTest, SoloAndMuteFollowPortAndChannel) {
    std::int32_t counter = 0;
    CInstrumentList list(&counter);
    CMidiInstrument* a = list.CreateInstrument();
    CMidiInstrument* b = list.CreateInstrument();
    CMidiInstrument* c = list.CreateInstrument();
    // Moving b and c to channel 3 on the same port gives them a common output, while a keeps a
    // different channel.
    b->SetChannel(3);
    c->SetChannel(3);

    b->SetSolo(true);
    EXPECT_TRUE(b->IsSolo());
    EXPECT_TRUE(c->IsSolo()) << "c shares b's output";
    EXPECT_TRUE(a->IsSilenced());
    EXPECT_FALSE(c->IsSilenced());
    a->SetSolo(false);  // not the solo output: nothing changes
    EXPECT_TRUE(b->IsSolo());
    list.SetSoloInstrument(nullptr);
    EXPECT_FALSE(b->IsSolo());
    EXPECT_FALSE(a->IsSilenced());

    CInstrumentList other(&counter);
    // An instrument of another list cannot be the solo one; the attempt leaves no solo at all.
    list.SetSoloInstrument(other.CreateInstrument());
    EXPECT_EQ(list.GetSoloInstrument(), nullptr);

    b->SetMute(true);
    EXPECT_TRUE(c->IsMuted());
    EXPECT_FALSE(a->IsMuted());
}

TEST(CInstrumentListTest, DeletingTheSoloOrPercussionInstrumentClearsTheReference) {
    std::int32_t counter = 0;
    CInstrumentList list(&counter);
    CMidiInstrument* percussion = list.GetPercussionInstrument();
    // One instrument fills both roles, so a single deletion has to clear two references that would
    // otherwise dangle.
    list.SetSoloInstrument(percussion);
    list.DeleteInstrument(percussion);
    EXPECT_EQ(list.GetSoloInstrument(), nullptr);
    // This getter only looks. GetPercussionInstrument() would create a new instrument and hide a
    // stale reference.
    EXPECT_EQ(list.GetExistingPercussionInstrument(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    // It lives on the stack and belongs to no list, so deleting it through the list would be an
    // error; the call has to ignore it.
    CMidiInstrument stranger;
    list.DeleteInstrument(&stranger);  // not listed: nothing happens
    EXPECT_NE(list.GetPercussionInstrument(), nullptr);
}

TEST(CInstrumentListTest, UseCountMarksChangesAtZero) {
    CMidiInstrument instrument;
    // Only the steps between 0 and 1 mark a change, because there the instrument starts or stops
    // being needed. Going from 1 to 2 and back leaves the mark off.
    instrument.AddUse();
    EXPECT_TRUE(instrument.IsChanged());
    instrument.SetChanged(false);
    instrument.AddUse();
    instrument.RemoveUse();
    EXPECT_FALSE(instrument.IsChanged());
    instrument.RemoveUse();
    EXPECT_TRUE(instrument.IsChanged());

    std::int32_t counter = 0;
    CInstrumentList list(&counter);
    // Without a template table the scheme is 0; with one, the list passes on the scheme of the
    // table.
    EXPECT_EQ(list.GetNamingScheme(), 0);
    CInstrumentTemplateTable templates;
    templates.SetInstrumentScheme(3);
    list.SetTemplateTable(&templates);
    EXPECT_EQ(list.GetNamingScheme(), 3);
}

TEST(CInstrumentListTest, DeleteUnusedTakesOutUnusedMidiInstrumentsAndOneUndoPutsThemBack) {
    std::int32_t counter = 0;
    CInstrumentList list(&counter);
    COperationHistory history;
    // The recorder shares the counter with the list, so ids stay unique across instruments and
    // recorded edits.
    COperationRecorder recorder(nullptr, &history, &counter);
    CMidiInstrument* percussion = list.GetPercussionInstrument();
    CMidiInstrument* used = list.CreateInstrument();
    used->AddUse();
    CMidiInstrument* unused = list.CreateInstrument();
    unused->SetChannel(3);
    CMidiInstrument* ofStaff = list.CreateInstrument();
    // A voice number ties the instrument to a staff, which protects it from removal although its
    // use count is 0.
    ofStaff->SetVoice(0);
    CMidiInstrument* solo = list.CreateInstrument();
    list.SetSoloInstrument(solo);
    // The ids are noted now because the instruments are about to leave the list.
    const std::int32_t unusedId = unused->GetId();
    const std::int32_t soloId = solo->GetId();

    recorder.Begin(0);  // the recording's own transaction
    list.DeleteUnusedWithUndo(recorder);
    ASSERT_TRUE(recorder.End());
    // Of five instruments, the unused one and the solo one go; percussion, the used one and the
    // one of the staff remain.
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(list.Contains(percussion)) << "kept even though nothing plays through it";
    EXPECT_TRUE(list.Contains(used));
    EXPECT_TRUE(list.Contains(ofStaff)) << "its staff still points at it";
    EXPECT_EQ(list.FindById(unusedId), nullptr);
    EXPECT_EQ(list.GetSoloInstrument(), nullptr);
    // Two instruments were removed, but both belong to one edit, so a single undo restores them.
    EXPECT_EQ(history.GetEditCount(), 1);

    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(list.GetCount(), 5);
    // The pointer is compared, not just the id: the removed object has to stay alive in the
    // history, because others may still point at it.
    EXPECT_EQ(list.FindById(unusedId), unused) << "the same instrument, under its id";
    EXPECT_EQ(unused->GetChannel(), 3);
    EXPECT_EQ(list.FindById(soloId), solo);
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.FindById(unusedId), nullptr);
}

TEST(CInstrumentListTest, DeletingAnInstrumentOutsideAnyHistoryDeletesItAtOnce) {
    std::int32_t counter = 0;
    CInstrumentList list(&counter);
    // With no history nobody could bring the instrument back, so there is no reason to keep it.
    COperationRecorder loader(nullptr, nullptr, &counter);
    CMidiInstrument* instrument = list.CreateInstrument();
    EXPECT_TRUE(instrument->DeleteWithUndo(loader));
    EXPECT_EQ(list.GetCount(), 0);
    CMidiInstrument unlisted;
    // An instrument without a list has nothing to be taken out of, and the call reports that with
    // false.
    EXPECT_FALSE(unlisted.DeleteWithUndo(loader));
}

// The playback side as the list sees it: instruments held by the player, and a log of what reaches the devices.
class CFakeDevices : public IInstrumentDevices {
public:
    bool IsInUse(const CMidiInstrument& instrument) const override { return inUse.count(&instrument) != 0; }
    // Counts the calls and gives a preset answer without touching an instrument, so any change
    // seen in a test comes from the list itself.
    bool AssignChannels() override {
        ++assignments;
        return assignAnswer;
    }
    void SendSetup(const CMidiInstrument& instrument) override { log.push_back("setup " + instrument.GetName()); }
    void SendSustainOff(const CMidiInstrument& instrument) override {
        log.push_back("sustain off " + instrument.GetName());
    }
    void SendAllNotesOff(const CMidiInstrument& instrument) override {
        log.push_back("notes off " + instrument.GetName());
    }
    void SendChannelState(const CMidiInstrument& instrument) override {
        log.push_back("state " + instrument.GetName());
    }
    void SetChannelPan(CMidiInstrument& instrument, int pan) override {
        log.push_back("pan " + instrument.GetName() + " " + std::to_string(pan));
    }
    void SetChannelVolume(CMidiInstrument& instrument, int volume) override {
        log.push_back("volume " + instrument.GetName() + " " + std::to_string(volume));
    }
    TInstrumentTrackState TrackStateAt(const CMidiInstrument& instrument, std::int32_t tick) const override {
        const auto found = tracks.find(instrument.GetName());
        // Records the tick as well, which is why lastTick is mutable. A name without an entry
        // gives a default state, standing for an instrument without a track.
        lastTick = tick;
        return found == tracks.end() ? TInstrumentTrackState{} : found->second;
    }

    std::set<const CMidiInstrument*> inUse;
    std::map<std::string, TInstrumentTrackState> tracks;
    std::vector<std::string> log;
    int assignments = 0;
    bool assignAnswer = true;
    mutable std::int32_t lastTick = -1;
};

// A voice of -1 makes an instrument of a track, and 0 or more one of a staff.
CMidiInstrument* Named(CInstrumentList& list, const char* name, int voice, int port, int channel) {
    CMidiInstrument* instrument = list.CreateInstrument();
    instrument->SetName(name);
    instrument->SetVoice(voice);
    instrument->SetPort(static_cast<std::uint32_t>(port));
    instrument->SetChannel(static_cast<std::uint8_t>(channel));
    return instrument;
}

std::vector<std::string> Names(const CInstrumentList& list) {
    std::vector<std::string> names;
    for (const auto& instrument : list.Instruments())
        names.push_back(instrument->GetName());
    return names;
}

TEST(CInstrumentListTest, UpdateChannelsWaitsForThePlayerThenSortsAndAssignsOnlyWhenSomethingChanged) {
    std::int32_t counter = 0;
    CInstrumentList list(&counter);
    CFakeDevices devices;
    list.SetDevices(&devices);
    // The instruments are added out of order on purpose. Staff A has the higher channel but the
    // lower voice, so the expected order can only come from sorting staves by voice.
    Named(list, "track 1/5", -1, 1, 5);
    Named(list, "staff A", 0, 0, 3);
    CMidiInstrument* held = Named(list, "track 0/7", -1, 0, 7);
    Named(list, "staff B", 1, 0, 2);
    Named(list, "track 0/4", -1, 0, 4);
    list.MarkAllChanged();

    // A single held instrument blocks the update of the whole list, and the change marks stay so
    // that a later call can catch up.
    devices.inUse.insert(held);
    EXPECT_FALSE(list.UpdateChannels());
    EXPECT_EQ(devices.assignments, 0);
    for (const auto& instrument : list.Instruments())
        EXPECT_TRUE(instrument->IsChanged()) << instrument->GetName();
    EXPECT_EQ(Names(list)[0], "track 1/5") << "nothing sorted while the player holds one";

    devices.inUse.clear();
    devices.assignAnswer = false;
    // The false comes from the devices this time, not from waiting: the list is sorted and the
    // marks are cleared all the same.
    EXPECT_FALSE(list.UpdateChannels()) << "the devices' answer";
    EXPECT_EQ(devices.assignments, 1);
    // Instruments of staves come first by voice, then those of tracks by port and channel, so 0/4
    // and 0/7 precede 1/5.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"staff A", "staff B", "track 0/4", "track 0/7", "track 1/5"}));
    for (const auto& instrument : list.Instruments())
        EXPECT_FALSE(instrument->IsChanged()) << instrument->GetName();

    // Nothing changed: no assignment; FindByChannel runs the same update first.
    EXPECT_TRUE(list.UpdateChannels());
    // Sorting moves the entries but not the objects, so the pointer taken before still identifies
    // the instrument.
    EXPECT_EQ(list.FindByChannel(7), held);
    EXPECT_EQ(devices.assignments, 1);
}

TEST(CInstrumentListTest, AListWithoutDocumentOrDevicesHasNothingToUpdate) {
    CFakeDevices devices;
    CInstrumentList clipboard;
    // Devices are present here, so it is the missing document counter that stops the update.
    clipboard.SetDevices(&devices);
    std::unique_ptr<CMidiInstrument> copied = std::make_unique<CMidiInstrument>(7, nullptr);
    copied->SetChanged(true);
    clipboard.AddInstrument(std::move(copied));
    EXPECT_TRUE(clipboard.UpdateChannels());
    EXPECT_EQ(devices.assignments, 0);
    // The mark survives, since nothing was assigned.
    EXPECT_TRUE(clipboard.Instruments()[0]->IsChanged());

    std::int32_t counter = 0;
    CInstrumentList alone(&counter);
    CMidiInstrument* used = Named(alone, "used", -1, 0, 0);
    used->AddUse();
    alone.MarkAllChanged();
    // The reverse case: a counter but no devices. The calls that follow have no result to compare;
    // they just have to return without reaching for a device.
    EXPECT_TRUE(alone.UpdateChannels());
    alone.SendSetupOfUsed();
    alone.ReleaseSustain();
    alone.ResetFromTracks(0);
    used->SendSetup();
}

TEST(CInstrumentListTest, PlayStartSendsTheUsedInstrumentsAsTheirTracksHaveThemAndStopReleasesTheSustain) {
    std::int32_t counter = 0;
    CInstrumentList list(&counter);
    CFakeDevices devices;
    list.SetDevices(&devices);
    CMidiInstrument* piano = Named(list, "piano", 0, 0, 0);
    CMidiInstrument* strings = Named(list, "strings", -1, 0, 1);
    Named(list, "unused", -1, 0, 2);
    piano->AddUse();
    strings->AddUse();
    // These values differ from both the track state and the defaults, so leftovers would be
    // noticed after the reset.
    piano->SetPan(10);
    piano->SetVolume(20);
    piano->SetCurrentProgram(5);
    strings->SetPan(30);
    // The order is pan, volume, program, as the checks below show.
    devices.tracks["piano"] = {40, 90, 48};

    list.ResetFromTracks(960);
    EXPECT_EQ(devices.lastTick, 960);
    EXPECT_EQ(piano->GetPan(), 40);
    EXPECT_EQ(piano->GetVolume(), 90);
    EXPECT_EQ(piano->GetCurrentProgram(), 48);
    // Values taken from the track replace those set by hand, so the marks for user settings go as
    // well.
    EXPECT_FALSE(piano->IsPanSetByUser());
    EXPECT_FALSE(piano->IsVolumeSetByUser());
    EXPECT_EQ(strings->GetPan(), 64) << "no track: the defaults";
    EXPECT_EQ(strings->GetVolume(), 100);
    EXPECT_EQ(strings->GetCurrentProgram(), CMidiInstrument::kNoCurrentProgram);
    list.SendSetupOfUsed();
    list.ReleaseSustain();
    // The reset sends pan and volume for each used instrument, then the setup follows. Sustain off
    // goes to the unused instrument too.
    EXPECT_EQ(devices.log, (std::vector<std::string>{
                               "pan piano 40", "volume piano 90", "pan strings 64", "volume strings 100", "setup piano",
                               "setup strings", "sustain off piano", "sustain off strings", "sustain off unused"}));
}

}  // namespace
}  // namespace corv
