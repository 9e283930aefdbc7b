#include "doctables/CInstrumentList.h"

#include <gtest/gtest.h>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "doctables/CInstrumentTemplateTable.h"

namespace corv {
namespace {

TEST(CInstrumentListTest, PercussionInstrumentIsMadeOnceWithItsFixedSettings) {
    std::int32_t counter = 10;
    CInstrumentList list(&counter);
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
    ++counter;  // an id the edit recorder handed out meanwhile
    EXPECT_EQ(list.CreateInstrument()->GetId(), 103);
    auto restored = std::make_unique<CMidiInstrument>(55, nullptr);
    CMidiInstrument* kept = list.AddInstrument(std::move(restored));
    EXPECT_EQ(kept->GetId(), 55) << "an instrument put back by undo keeps its id";
    EXPECT_EQ(kept->GetOwner(), &list);
    EXPECT_EQ(list.FindById(55), kept);
    EXPECT_EQ(list.AddInstrument(std::make_unique<CMidiInstrument>())->GetId(), 104);

    CInstrumentList clipboard;
    EXPECT_EQ(clipboard.CreateInstrument()->GetId(), -1);
}

TEST(CInstrumentListTest, SoloAndMuteFollowPortAndChannel) {
    std::int32_t counter = 0;
    CInstrumentList list(&counter);
    CMidiInstrument* a = list.CreateInstrument();
    CMidiInstrument* b = list.CreateInstrument();
    CMidiInstrument* c = list.CreateInstrument();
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
    list.SetSoloInstrument(percussion);
    list.DeleteInstrument(percussion);
    EXPECT_EQ(list.GetSoloInstrument(), nullptr);
    EXPECT_EQ(list.GetExistingPercussionInstrument(), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
    CMidiInstrument stranger;
    list.DeleteInstrument(&stranger);  // not listed: nothing happens
    EXPECT_NE(list.GetPercussionInstrument(), nullptr);
}

TEST(CInstrumentListTest, UseCountMarksChangesAtZero) {
    CMidiInstrument instrument;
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
    COperationRecorder recorder(nullptr, &history, &counter);
    CMidiInstrument* percussion = list.GetPercussionInstrument();
    CMidiInstrument* used = list.CreateInstrument();
    used->AddUse();
    CMidiInstrument* unused = list.CreateInstrument();
    unused->SetChannel(3);
    CMidiInstrument* ofStaff = list.CreateInstrument();
    ofStaff->SetVoice(0);
    CMidiInstrument* solo = list.CreateInstrument();
    list.SetSoloInstrument(solo);
    const std::int32_t unusedId = unused->GetId();
    const std::int32_t soloId = solo->GetId();

    recorder.Begin(0);  // the recording's own transaction
    list.DeleteUnusedWithUndo(recorder);
    ASSERT_TRUE(recorder.End());
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(list.Contains(percussion)) << "kept even though nothing plays through it";
    EXPECT_TRUE(list.Contains(used));
    EXPECT_TRUE(list.Contains(ofStaff)) << "its staff still points at it";
    EXPECT_EQ(list.FindById(unusedId), nullptr);
    EXPECT_EQ(list.GetSoloInstrument(), nullptr);
    EXPECT_EQ(history.GetEditCount(), 1);

    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(list.GetCount(), 5);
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
    COperationRecorder loader(nullptr, nullptr, &counter);
    CMidiInstrument* instrument = list.CreateInstrument();
    EXPECT_TRUE(instrument->DeleteWithUndo(loader));
    EXPECT_EQ(list.GetCount(), 0);
    CMidiInstrument unlisted;
    EXPECT_FALSE(unlisted.DeleteWithUndo(loader));
}

}  // namespace
}  // namespace corv
