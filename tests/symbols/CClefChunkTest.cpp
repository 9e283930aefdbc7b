#include "symbols/CClefChunk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CKindFactory.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The clef's record read back into a fresh clef, as a file of `version` would give it.
std::unique_ptr<CClefChunk> SavedAndLoaded(CClefChunk& clef, std::uint16_t version, bool* damaged = nullptr) {
    CDizWriteStream out;
    clef.Save(out, false);
    CDizReadStream in(out);
    in.SetVersion(version);
    TDizRecord record;
    auto loaded = std::make_unique<CClefChunk>(clef.GetId());
    EXPECT_TRUE(in.BeginRecord(record));
    EXPECT_EQ(record.kind, MakeKind("clef"));
    loaded->Load(in);
    in.EndRecord(record);
    if (damaged)
        *damaged = in.IsDamaged();
    return loaded;
}

TEST(CClefChunkTest, RecordsKeepKindHiddenFlagAndStrings) {
    CClefChunk clef(40);
    clef.SetClefKind(CClefChunk::kTablature);
    clef.SetHidden(true);
    clef.SetPosition(0x120);
    clef.SetStringPitch(0, 40);
    clef.SetStringPitch(5, 64);
    auto loaded = SavedAndLoaded(clef, CClefChunk::kStringPitchVersion);
    EXPECT_EQ(loaded->GetClefKind(), CClefChunk::kTablature);
    EXPECT_TRUE(loaded->IsHidden());
    EXPECT_EQ(loaded->GetPosition(), 0x120);
    EXPECT_THAT(loaded->GetStringPitches(), ElementsAre(40, 0, 0, 0, 0, 64));

    // Files before the string pitches have no such fields.
    auto old = SavedAndLoaded(clef, CClefChunk::kStringPitchVersion - 1);
    EXPECT_EQ(old->GetClefKind(), CClefChunk::kTablature);
    EXPECT_THAT(old->GetStringPitches(), IsEmpty());
}

TEST(CClefChunkTest, KindsOutsideTheTableLoadAsTreble) {
    for (const std::int32_t stored : {0, 12, 200}) {
        CClefChunk clef(41);
        CDizWriteStream out;
        clef.Save(out, false);
        std::vector<std::uint8_t> bytes(out.Bytes().begin(), out.Bytes().end());
        // The kind byte follows the 8-byte measure-chunk body at the end of the record.
        bytes[bytes.size() - 3] = static_cast<std::uint8_t>(stored);
        CDizReadStream in(bytes);
        in.SetVersion(CClefChunk::kStringPitchVersion);
        TDizRecord record;
        ASSERT_TRUE(in.BeginRecord(record));
        CClefChunk loaded(41);
        loaded.Load(in);
        EXPECT_EQ(loaded.GetClefKind(), CClefChunk::kTreble) << stored;
    }
}

TEST(CClefChunkTest, StringsDefaultToTheTuningOfTheLineCount) {
    auto part = test::MakeGridPart(1, 1);
    CMeasure& measure = *part->GetSystemManager()->GetStaff(0)->GetMeasure(0);
    auto* clef = new CClefChunk(part->GetSystemManager()->NewId());
    clef->SetClefKind(CClefChunk::kTablature);
    clef->AttachToMeasure(measure);
    measure.SetParam(4, 6);
    EXPECT_THAT((std::vector<std::int32_t>{clef->GetStringPitch(0), clef->GetStringPitch(1), clef->GetStringPitch(2),
                                           clef->GetStringPitch(3), clef->GetStringPitch(4), clef->GetStringPitch(5),
                                           clef->GetStringPitch(6)}),
                ElementsAre(52, 57, 62, 67, 71, 76, 0));
    measure.SetParam(4, 4);
    EXPECT_EQ(clef->GetStringPitch(0), 40);
    EXPECT_EQ(clef->GetStringPitch(3), 55);
    // Setting string 3 stores zeros below it, not the tuning.
    clef->SetStringPitch(3, 50);
    EXPECT_THAT(clef->GetStringPitches(), ElementsAre(0, 0, 0, 50));
    EXPECT_EQ(clef->GetStringPitch(1), 0);
    EXPECT_EQ(clef->GetStringPitch(4), 59);
    clef->SetStringPitch(-1, 9);
    clef->SetStringPitch(256, 9);
    EXPECT_EQ(clef->GetStringPitches().size(), 4U);
}

TEST(CClefChunkTest, TheClefInForceIsTheLastAtOrBeforeThePosition) {
    auto part = test::MakeGridPart(1, 1);
    CMeasure& measure = *part->GetSystemManager()->GetStaff(0)->GetMeasure(0);
    EXPECT_EQ(measure.FindStartClefChunk(), nullptr);
    EXPECT_EQ(measure.GetClefChunkAt(100), nullptr);
    auto* later = new CClefChunk(part->GetSystemManager()->NewId());
    later->SetPosition(200);
    later->AttachToMeasure(measure);
    EXPECT_EQ(measure.GetClefChunkAt(100), nullptr);
    EXPECT_EQ(measure.GetClefChunkAt(200), later);
    auto* start = new CClefChunk(part->GetSystemManager()->NewId());
    start->SetPosition(0);
    start->AttachToMeasure(measure);
    measure.SortChunks();
    EXPECT_EQ(measure.FindStartClefChunk(), start);
    EXPECT_EQ(measure.GetClefChunkAt(100), start);
    EXPECT_EQ(measure.GetClefChunkAt(0x8000), later);
}

// A pass over the part remembers the clef each measure carries in; a clef that comes, goes or moves while the
// pass is open is seen at once, and after the pass the staff walks back as before.
TEST(CClefChunkTest, TheClefCarriedInIsRememberedForAPassAndForgottenWhenAClefChanges) {
    auto part = test::MakeGridPart(1, 12);
    CSystemManager& manager = *part->GetSystemManager();
    CStaff& staff = *manager.GetStaff(0);
    const auto addClef = [&](int system, std::int32_t position) {
        auto* clef = new CClefChunk(manager.NewId());
        clef->SetPosition(position);
        clef->AttachToMeasure(*staff.GetMeasure(system));
        return clef;
    };
    CClefChunk* first = addClef(0, 0);
    const auto carried = [&] {
        std::vector<const CClefChunk*> clefs;
        for (int system = 0; system < 12; ++system)
            clefs.push_back(staff.GetMeasure(system)->GetClefCarriedIn());
        return clefs;
    };
    std::vector<const CClefChunk*> expected(12, first);
    expected[0] = nullptr;
    {
        const CClefCarryPass pass(&manager);
        const CClefCarryPass nested(&manager);
        EXPECT_EQ(carried(), expected);
        // Asked from the last measure first, the walk fills in every measure it passes.
        EXPECT_EQ(staff.GetMeasure(11)->GetClefCarriedIn(), first);

        CClefChunk* bass = addClef(5, 0x200);
        std::fill(expected.begin() + 6, expected.end(), bass);
        EXPECT_EQ(carried(), expected);
        CClefChunk* earlier = addClef(5, 0x100);
        EXPECT_EQ(carried(), expected) << "the later clef of the bar is carried on";
        bass->SetPosition(0x80);
        staff.GetMeasure(5)->SortChunks();
        std::fill(expected.begin() + 6, expected.end(), earlier);
        EXPECT_EQ(carried(), expected);
        staff.GetMeasure(5)->RemoveChunk(*earlier, true, nullptr);
        std::fill(expected.begin() + 6, expected.end(), bass);
        EXPECT_EQ(carried(), expected);
    }
    EXPECT_FALSE(manager.IsCarryingClefs());
    EXPECT_EQ(manager.ClefCarryMemoSize(), 0u);
    CClefChunk* tenth = addClef(9, 0);
    std::fill(expected.begin() + 10, expected.end(), tenth);
    EXPECT_EQ(carried(), expected);
}

// An importer keeps the pass open while it appends bars: a bar at the end of the staff changes no walk, so the
// memo keeps what it knows; a system put before others is on the later bars' walks and is seen at once.
TEST(CClefChunkTest, TheClefMemoKeepsAppendedBarsAndForgetsInsertedSystems) {
    auto part = test::MakeGridPart(1, 4);
    CSystemManager& manager = *part->GetSystemManager();
    CStaff& staff = *manager.GetStaff(0);
    auto* clef = new CClefChunk(manager.NewId());
    clef->AttachToMeasure(*staff.GetMeasure(0));
    const CClefCarryPass pass(&manager);
    EXPECT_EQ(staff.GetMeasure(3)->GetClefCarriedIn(), clef);
    const std::size_t known = manager.ClefCarryMemoSize();
    CSystem* appended = manager.InsertSystem(manager.NewId(), manager.NewId(), manager.GetSystemCount(), false);
    appended->CreateMissingMeasures();
    EXPECT_EQ(manager.ClefCarryMemoSize(), known);
    EXPECT_EQ(staff.GetMeasure(4)->GetClefCarriedIn(), clef);
    manager.InsertSystem(manager.NewId(), manager.NewId(), 2, false);
    EXPECT_EQ(staff.GetMeasure(4)->GetClefCarriedIn(), nullptr) << "the walk ends at the new system's empty slot";
}

TEST(CClefChunkTest, TheKindTableMakesClefs) {
    auto made = ScoreKindFactory().Create(MakeKind("clef"), 7);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CClefChunk*>(made.get()), nullptr);
}

}  // namespace
}  // namespace corv
