// Snapshots of a measure's and a staff's vertical events: one per column in list order, each with the chunk of
// every voice slot and that chunk's notes with the keys they sound. On the first staff of ScoreUndoFixture made a
// standard staff, with a chord of two notes and a single note added to its second bar.

#include <gtest/gtest.h>

#include <vector>

#include "model/EventSnapshots.h"
#include "model/ScoreUndoFixture.h"

namespace corv::test {
namespace {

constexpr std::int32_t kEdit = 44164;

TEST(EventSnapshotsTest, EachColumnIsTakenWithItsVoicesAndTheKeysOfTheirNotes) {
    TScoreUndoFixture f;
    CStaff& staff = *f.part->GetSystemManager()->GetStaff(0);
    CMeasure& bar = *staff.GetMeasure(1);
    f.Recorder().Begin(kEdit);
    ASSERT_TRUE(staff.MakeStandardStaff(&f.Recorder()));
    ASSERT_NE(bar.AddNoteAtFraction(&f.Recorder(), 60, 0.25, 0x40, 1), nullptr);
    ASSERT_NE(bar.AddNoteAtFraction(&f.Recorder(), 64, 0.25, 0x40, 1), nullptr);
    ASSERT_NE(bar.AddNoteAtFraction(&f.Recorder(), 67, 0.5, 0x40, 2), nullptr);
    ASSERT_TRUE(f.Recorder().End());

    std::vector<TEventSnapshot> snapshots;
    bar.CollectEventSnapshots(snapshots);
    std::vector<CVerticalEventChunk*> events;
    bar.CollectVerticalEvents(events);
    ASSERT_EQ(snapshots.size(), events.size());
    int notes = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const TEventSnapshot& snapshot = snapshots[i];
        EXPECT_EQ(snapshot.event, events[i]);
        EXPECT_EQ(snapshot.position, events[i]->GetPosition());
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            const TEventSnapshot::TVoice& voice = snapshot.voices[static_cast<std::size_t>(slot)];
            EXPECT_EQ(voice.chunk, events[i]->GetVoiceChunk(slot));
            const std::vector<CNoteBaseChunk*> held =
                voice.chunk ? voice.chunk->CollectNotes() : std::vector<CNoteBaseChunk*>{};
            ASSERT_EQ(voice.notes.size(), held.size());
            for (std::size_t n = 0; n < held.size(); ++n) {
                EXPECT_EQ(voice.notes[n].first, held[n]);
                EXPECT_EQ(voice.notes[n].second, held[n]->GetCachedMidiKey());
                EXPECT_NE(voice.notes[n].second, 0);
                ++notes;
            }
        }
    }
    EXPECT_EQ(notes, 3);

    // The staff's lists: one per bar, the second bar's as the bar takes them.
    std::vector<std::vector<TEventSnapshot>> lists;
    staff.CollectEventSnapshots(lists);
    ASSERT_EQ(static_cast<int>(lists.size()), staff.GetMeasureCount());
    ASSERT_EQ(lists[1].size(), snapshots.size());
    for (std::size_t i = 0; i < snapshots.size(); ++i)
        EXPECT_EQ(lists[1][i].event, snapshots[i].event);
}

}  // namespace
}  // namespace corv::test
