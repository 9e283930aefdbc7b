#include "model/CStaff.h"

#include <gtest/gtest.h>

#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystemManager.h"
#include "model/EditUndoCheck.h"
#include "model/GridRecordReader.h"
#include "model/RecordRoundTrip.h"
#include "support/CDizFixtureWriter.h"

namespace corv {
namespace {

using test::CDizFixtureWriter;

// A "staf" record of the given version: every voice on port 3, channel 9, fixed, transposition -2 for voice 0
// and "the template's" (100) for the others, program 20 for voice 0 and 255 for the others, volume 90 and
// pan 30 where the version stores them (with only the pan bit present from 530 on), voice 2 muted; drum key
// 61 in the first slot of every map from 576 on.
std::vector<std::uint8_t> StaffFixture(int version) {
    CDizFixtureWriter file(version);
    file.BeginRecord("staf", 8).BE(1, 4).BE(0, 4).Text("Flöte").Text("Fl.").BE(0x307, 4).BE(4, 4).BE(2, 1);
    if (file.Has(521)) {
        for (int voice = 0; voice < CStaff::kVoiceCount; ++voice) {
            file.BE(3, 4).BE(9, 1).BE(1, 1).BE(voice == 0 ? static_cast<std::uint32_t>(-2) : 100, 4);
            file.BE(voice == 0 ? 20 : 255, 1);
            if (!file.Has(527))
                continue;
            if (file.Has(530))
                file.BE(2, 1).BE(30, 1);  // pan only
            else
                file.BE(90, 1).BE(30, 1);
            file.BE(voice == 2 ? 1 : 0, 1).BE(0, 1);
        }
    }
    if (file.Has(576)) {
        for (int i = 0; i < 125; ++i)
            file.BE(i % 25 == 0 ? 61 : 0, 1);
    }
    file.BE(2, 2).BE(40, 4).BE(41, 4).BE(0, 2);
    return file.EndRecord().Result();
}

TEST(CStaffTest, VoiceBlocksAndDrumMapsFollowTheFileVersion) {
    const struct {
        int version;
        bool voices, mix;
        int volume;
        bool volumeSet;
        bool drums;
    } cases[] = {
        {520, false, false, 100, false, false}, {521, true, false, 100, false, false},
        {526, true, false, 100, false, false},  {527, true, true, 90, true, false},
        {529, true, true, 90, true, false},     {530, true, true, 100, false, false},
        {575, true, true, 100, false, false},   {576, true, true, 100, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        CStaff staff(8);
        ASSERT_TRUE(test::ReadFirstRecord(StaffFixture(c.version), staff));
        EXPECT_EQ(staff.GetOwnName(), "Flöte");
        EXPECT_EQ(staff.GetOwnAbbreviation(), "Fl.");
        EXPECT_EQ(staff.GetGrouping(), 0x307u);
        EXPECT_EQ(staff.GetTemplate(), 4);
        EXPECT_EQ(staff.GetOssiaKind(), CStaff::kOssiaBelow);
        EXPECT_EQ(staff.GetMeasureCount(), 2);
        const CMidiInstrument* first = staff.GetVoice(0);
        const CMidiInstrument* third = staff.GetVoice(2);
        EXPECT_EQ(first->GetPort(), c.voices ? 3u : 0u);
        EXPECT_EQ(first->GetChannel(), c.voices ? 9 : 0);
        EXPECT_EQ(first->IsFixedChannel(), c.voices);
        EXPECT_EQ(first->GetTransposition(), c.voices ? -2 : CMidiInstrument::kTranspositionOfStaff);
        EXPECT_EQ(first->GetProgram(), c.voices ? 20 : CMidiInstrument::kProgramOfStaff);
        // 100 and 255 leave the instrument on the template's values.
        EXPECT_EQ(third->GetTransposition(), CMidiInstrument::kTranspositionOfStaff);
        EXPECT_EQ(third->GetProgram(), CMidiInstrument::kProgramOfStaff);
        EXPECT_EQ(first->GetVolume(), c.volume);
        EXPECT_EQ(first->IsVolumeSetByUser(), c.volumeSet);
        EXPECT_EQ(first->GetPan(), c.mix ? 30 : 64);
        EXPECT_EQ(third->IsMuted(), c.mix);
        TDrumKeyMaps defaults{};
        InitDrumKeyMaps(defaults);
        EXPECT_EQ(staff.GetDrumKeyMaps()[25], c.drums ? 61 : defaults[25]);
        test::ExpectStableRewrite(staff, 8);
    }
}

// A voice instrument and its staff point at each other only while both are there: whichever goes first lets
// the other go, so that neither keeps a pointer to freed memory (ASan reads every one of them below).
TEST(CStaffTest, AVoiceInstrumentAndItsStaffLetEachOtherGo) {
    CInstrumentList list(nullptr);
    CMidiInstrument* listed = list.CreateInstrument();
    CMidiInstrument* second = list.CreateInstrument();
    {
        CStaff staff(1);
        staff.Init(nullptr, 0, 1);
        // Made by the staff: each voice's own instrument, linked back with its voice.
        for (int v = 0; v < CStaff::kVoiceCount; ++v) {
            int voice = -1;
            EXPECT_EQ(staff.GetVoice(v)->GetStaff(&voice), &staff);
            EXPECT_EQ(voice, v);
        }
        // Linked from the instrument's side it becomes the voice's, in place of the one the staff owned.
        listed->SetProgram(33);
        listed->SetStaff(&staff, 1);
        EXPECT_EQ(staff.GetVoice(1), listed);
        EXPECT_EQ(staff.GetVoiceProgram(1), 33);
        EXPECT_FALSE(staff.HasTemplateProgram(1));
        // Replaced by another, it no longer plays the staff.
        second->SetProgram(50);
        staff.SetVoiceObject(second, 1);
        EXPECT_EQ(listed->GetStaff(), nullptr);
        EXPECT_EQ(second->GetStaff(), &staff);
        // Deleted from the list while the staff plays it: the voice makes a new one, of the template's program.
        list.DeleteInstrument(second);
        EXPECT_EQ(staff.GetVoiceProgram(1), CMidiInstrument::kProgramOfStaff);
        EXPECT_TRUE(staff.HasTemplateProgram(1));
        EXPECT_EQ(staff.GetVoice(1)->GetStaff(), &staff);
        // The staff goes first: the instrument it played outlives it, linked to nothing.
        staff.SetVoiceObject(listed, 3);
        EXPECT_EQ(listed->GetStaff(), &staff);
    }
    int voice = -1;
    EXPECT_EQ(listed->GetStaff(&voice), nullptr);
    EXPECT_EQ(voice, 3);
    EXPECT_EQ(listed->GetProgram(), 33);
}

TEST(CStaffTest, NamesOfOssiaStavesAndGrandStaffGroups) {
    CPart part(1);
    part.Init(nullptr, 2, 3, 4, 5, 6);
    CSystemManager& manager = *part.GetSystemManager();
    CStaff* top = manager.GetStaff(0);
    CStaff* ossia = manager.CreateStaff(0, CStaff::kOssiaBelow, 1);
    CStaff* bottom = manager.CreateStaff(0, CStaff::kNormal, 2);
    top->SetName("Piano");
    ossia->SetName("ignored");
    ossia->SetAbbreviation("ign.");
    EXPECT_EQ(top->GetName(), "Piano");
    // A template index past the score's table (as a file may hold) shows the own texts.
    CScore score;
    part.SetScore(&score);
    bottom->SetTemplate(40);
    bottom->SetAbbreviation("B.");
    EXPECT_EQ(bottom->GetName(), "");
    EXPECT_EQ(bottom->GetAbbreviation(), "B.");
    part.SetScore(nullptr);
    EXPECT_EQ(ossia->GetName(), "Ossia (bottom)");
    EXPECT_EQ(ossia->GetAbbreviation(), "");
    ossia->SetOssiaKind(CStaff::kOssiaAbove);
    EXPECT_EQ(ossia->GetName(), "Ossia (top)");
    EXPECT_EQ(ossia->GetNonOssiaIndex(), -1);
    EXPECT_EQ(bottom->GetNonOssiaIndex(), 1);

    const struct {
        std::uint32_t a, b, c;
        bool ab, bc, ac;
    } cases[] = {{0x300, 0x100, 0x500, true, true, true},
                 {0x300, 0x500, 0x300, true, false, false},
                 // A staff next to the edge of a group is no member of it: outside every group, or starting or
                 // ending one of its own.
                 {0x300, 0x000, 0x000, false, false, false},
                 {0x300, 0x700, 0x500, false, false, false},
                 {0x700, 0x300, 0x500, false, true, false},
                 {0x300, 0x500, 0x700, true, false, false}};
    for (const auto& g : cases) {
        SCOPED_TRACE(g.b);
        top->SetGrouping(g.a);
        ossia->SetGrouping(g.b);
        bottom->SetGrouping(g.c);
        EXPECT_EQ(top->IsInSameGroup(ossia), g.ab);
        EXPECT_EQ(ossia->IsInSameGroup(top), g.ab);
        EXPECT_EQ(ossia->IsInSameGroup(bottom), g.bc);
        EXPECT_EQ(bottom->IsInSameGroup(ossia), g.bc);
        EXPECT_EQ(top->IsInSameGroup(bottom), g.ac);
    }
    top->SetGrouping(0x700);
    EXPECT_TRUE(top->IsInSameGroup(top));
    EXPECT_FALSE(top->IsInSameGroup(ossia));
}

TEST(CStaffTest, OssiaRunsAboveAndBelow) {
    CPart part(1);
    part.Init(nullptr, 2, 3, 4, 5, 6);
    CSystemManager& manager = *part.GetSystemManager();
    CStaff* main = manager.GetStaff(0);
    CStaff* upper = manager.CreateStaff(0, CStaff::kOssiaAbove, 0);
    CStaff* lower = manager.CreateStaff(0, CStaff::kOssiaAbove, 1);
    EXPECT_EQ(main->CountOssiasAbove(), 2);
    EXPECT_EQ(main->GetOssiaAbove(0), upper);
    EXPECT_EQ(main->GetOssiaAbove(1), lower);
    EXPECT_EQ(main->GetOssiaAbove(2), nullptr);
    EXPECT_EQ(main->CountOssiasBelow(), 0);
    EXPECT_EQ(upper->CountOssiasAbove(), -1);
}

// A staff asked for one ossia staff more than it has gets a new one next to it, through undo, with the staff
// geometry of the model staff's first measure in every bar; asked for more than one more, or asked as an ossia
// staff, it makes none.
TEST(CStaffTest, OssiaStavesAreMadeOnDemandNextToTheirStaff) {
    test::TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CStaff* model = manager.GetStaff(0);
    CStaff* staff = manager.GetStaff(1);
    for (int param = 0; param < 3; ++param)
        model->GetMeasure(0)->SetParam(param, 1500 + 100 * param);
    const struct {
        const char* name;
        bool above;
        int indexOfNew;  // the new staff's index once made
    } cases[] = {{"above", true, 1}, {"below", false, 3}, {"a second above", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto create = [&](int n) {
            return c.above ? staff->GetOrCreateOssiaAbove(&f.Recorder(), n, *model)
                           : staff->GetOrCreateOssiaBelow(&f.Recorder(), n, *model);
        };
        const int count = c.above ? staff->CountOssiasAbove() : staff->CountOssiasBelow();
        CStaff* made = nullptr;
        test::CheckEditUndoRedo(f, 44164, [&] { return (made = create(count)) != nullptr; });
        made = manager.GetStaff(c.indexOfNew);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetOssiaKind(), c.above ? CStaff::kOssiaAbove : CStaff::kOssiaBelow);
        EXPECT_EQ(c.above ? staff->GetOssiaAbove(count) : staff->GetOssiaBelow(count), made);
        for (int slot = 0; slot < made->GetMeasureCount(); ++slot) {
            for (int param = 0; param < 3; ++param)
                EXPECT_EQ(made->GetMeasure(slot)->GetParam(param), 1500 + 100 * param);
        }
        // Existing ones are answered, one past the next is refused, an ossia staff makes none.
        EXPECT_EQ(create(count), made);
        EXPECT_EQ(create(count + 2), nullptr);
        EXPECT_EQ(made->GetOrCreateOssiaAbove(&f.Recorder(), 0, *model), nullptr);
    }
    EXPECT_EQ(staff->CountOssiasAbove(), 2);
    EXPECT_EQ(staff->CountOssiasBelow(), 1);
}

}  // namespace
}  // namespace corv
