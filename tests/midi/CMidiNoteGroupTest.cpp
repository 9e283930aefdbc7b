// A note group and its notes and measures stay linked both ways whichever side starts, a note leaving its
// measure or dying takes itself out of its groups, and of several ornaments on one note only the first plays.

#include "midi/CMidiNoteGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "midi/CMidiNote.h"
#include "midi/MidiTestModel.h"

namespace corv {
namespace {

using test::CMidiTestModel;

bool Lists(const std::vector<CMidiNoteGroup*>& groups, const CMidiNoteGroup* group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// A note of 120 ticks with the key at the offset of the measure (which owns it).
CMidiNote* AddNote(CMidiTestModel& model, CMidiMeasure& measure, int key, std::int32_t offset) {
    auto* note = new CMidiNote(model.Midi().NewObjectId(), key, 80, offset, 120);
    measure.AddEvent(note);
    return note;
}

TEST(CMidiNoteGroupTest, MembersAndMeasuresStayLinkedBothWays) {
    CMidiTestModel model(2, 1);
    CMidiNote* first = AddNote(model, model.Measure(0), 60, 0);
    CMidiNote* second = AddNote(model, model.Measure(1), 64, 0);
    auto group = std::make_unique<CMidiNoteGroup>(CMidiNoteGroup::kArpeggioKind, -1);

    // The note starts one link, the group the other: both end up mutual.
    EXPECT_TRUE(second->AddGroup(group.get()));
    EXPECT_TRUE(group->AddNote(first));
    EXPECT_FALSE(group->AddNote(first)) << "a member is not added twice";
    EXPECT_FALSE(first->AddGroup(group.get()));
    ASSERT_EQ(group->GetMembers().size(), 2u);
    EXPECT_EQ(group->GetMembers()[0], first) << "members go in time order";
    EXPECT_TRUE(Lists(first->GetGroups(), group.get()));
    EXPECT_TRUE(Lists(model.Measure(0).GetGroups(), group.get()));
    EXPECT_TRUE(Lists(model.Measure(1).GetGroups(), group.get()));
    EXPECT_EQ(group->GetMeasures().size(), 2u);
    EXPECT_EQ(group->GetStartTime(), 0);

    // Moving a member to the other measure leaves the measure it lay in alone.
    model.Measure(0).RemoveEvent(first, false);
    first->SetOffsets(240, 240);
    model.Measure(1).AddEvent(first);
    EXPECT_FALSE(Lists(model.Measure(0).GetGroups(), group.get()));
    EXPECT_EQ(group->GetMeasures().size(), 1u);

    // A deleted note leaves the group; a deleted group leaves its notes and measures.
    model.Measure(1).RemoveEvent(second, true);
    ASSERT_EQ(group->GetMembers().size(), 1u);
    EXPECT_EQ(group->GetMembers()[0], first);
    group.reset();
    EXPECT_FALSE(first->HasGroups());
    EXPECT_TRUE(model.Measure(1).GetGroups().empty());
}

TEST(CMidiNoteGroupTest, TheMeasureRunsItsGroupsByKindThenStartTime) {
    CMidiTestModel model(1, 1);
    CMidiNote* early = AddNote(model, model.Measure(0), 60, 0);
    CMidiNote* late = AddNote(model, model.Measure(0), 62, 240);
    CMidiNoteGroup lateArpeggio(11, -1);
    CMidiNoteGroup accent(4, -1);
    CMidiNoteGroup earlyArpeggio(11, -1);
    lateArpeggio.AddNote(late);
    accent.AddNote(late);
    earlyArpeggio.AddNote(early);
    const std::vector<CMidiNoteGroup*> expected = {&accent, &earlyArpeggio, &lateArpeggio};
    EXPECT_EQ(model.Measure(0).GetGroups(), expected);
}

TEST(CMidiNoteGroupTest, OnlyTheFirstOrnamentOfANotePlays) {
    // Kinds: 12 glissando, 13 trill, 14 mordent, 16 tremolo, 20 swing, 4 accent.
    const struct {
        const char* name;
        std::vector<int> kinds;    // in the order they join the note
        std::vector<bool> active;  // per group, in the same order
    } cases[] = {
        {"trill then mordent", {13, 14}, {true, false}},
        {"tremolo then glissando", {16, 12}, {true, true}},
        {"glissando then tremolo", {12, 16}, {true, false}},
        {"swing then trill", {20, 13}, {true, false}},
        {"accent and arpeggio never give way", {13, 4, 11}, {true, true, true}},
    };
    CMidiTestModel model(1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMidiNote* note = AddNote(model, model.Measure(0), 60, 0);
        std::vector<std::unique_ptr<CMidiNoteGroup>> groups;
        for (int kind : c.kinds) {
            groups.push_back(std::make_unique<CMidiNoteGroup>(kind, -1));
            EXPECT_TRUE(note->AddGroup(groups.back().get()));
        }
        for (std::size_t i = 0; i < groups.size(); ++i)
            EXPECT_EQ(note->IsGroupActive(groups[i].get()), c.active[i]) << "group " << i;
        CMidiNoteGroup stranger(13, -1);
        EXPECT_FALSE(note->IsGroupActive(&stranger)) << "an ornament that is not the note's";
        model.Measure(0).RemoveEvent(note, true);
        for (const auto& group : groups)
            EXPECT_TRUE(group->GetMembers().empty());
    }
    // A note outside any measure is not taken, on either side.
    CMidiNote loose(1, 60, 80, 0, 120);
    CMidiNoteGroup group(13, -1);
    EXPECT_FALSE(loose.AddGroup(&group));
    EXPECT_FALSE(loose.HasGroups());
}

}  // namespace
}  // namespace corv
