// The clean-up of a recognised bar: events read a little apart are joined within the tolerance the join option
// and the recognised note-head widths give, their voices and syllables going to the anchor; lyric lines empty
// everywhere close up and lone syllables move to the first line.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/ScoreKinds.h"
#include "model/ScoreUndoFixture.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kMiddleLine = 0x88004;

// A bar of the fixture emptied of its marks and rests, for events built by the tests.
struct TRecognisedBar {
    TScoreUndoFixture f;
    CMeasure* measure = f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);

    TRecognisedBar() { measure->ClearAllChunks(nullptr, false); }

    // An event at the position with one quarter chord whose image runs from left to right (page 0): its note
    // head has that rectangle, as the score builder gives it, and the chord spans its head.
    CVerticalEventChunk* AddEvent(std::int32_t position, std::int32_t left, std::int32_t right, bool grace = false) {
        auto* event = new CVerticalEventChunk(f.document.Next());
        event->SetPosition(position);
        event->SetGrace(grace);
        event->AttachToMeasure(*measure);
        auto* chord = new CStemChunk(f.document.Next(), CDurationChunk::kQuarter, 0);
        EXPECT_TRUE(chord->SetVerticalEvent(event));
        SourceImageRect rect;
        rect.Set(0, left, 100, right, 140);
        chord->SetSourceImageRect(rect);
        chord->AddNewNote(f.document.Next(), kMiddleLine)->SetSourceImageRect(rect);
        measure->SortChunks();
        return event;
    }

    int CountEvents() const {
        int count = 0;
        for (const CMeasureChunk* chunk : measure->GetChunks())
            count += chunk->GetKind() == kVerticalEventKind ? 1 : 0;
        return count;
    }
};

CLyricItem Syllable(const std::string& text, char separator, std::int32_t line) {
    CLyricItem item;
    item.InitFromText(text, separator, line);
    return item;
}

TEST(CMeasureRecognitionTest, TheToleranceComesFromTheHeadWidthAndTheJoinOption) {
    const struct {
        const char* name;
        double headWidth;
        std::int32_t option;
        std::int32_t tolerance;
    } cases[] = {
        {"never", 24, 0, 0},
        {"1/8 of 24 pixels", 24, 1, 3},
        {"1/4", 24, 2, 6},
        {"1/2", 24, 3, 12},
        {"3/4", 24, 4, 18},
        {"another value: a whole head", 24, 7, 24},
        {"no recognised heads: the staff space", 609, 1, 76},
        {"absurd rectangles of a damaged file stay a number", 1e12, 7, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CMeasure::JoinTolerance(c.headWidth, c.option), c.tolerance);
    }

    TRecognisedBar bar;
    EXPECT_EQ(bar.measure->GetAverageHeadImageWidth(), CMeasure::kDefaultStaffSpace);
    bar.AddEvent(0x1000, 100, 120);
    bar.AddEvent(0x3000, 200, 228);
    bar.AddEvent(0x4000, 300, 400, true);  // a grace head does not count
    EXPECT_EQ(bar.measure->GetAverageHeadImageWidth(), 24.0);
}

TEST(CMeasureRecognitionTest, EventsWithinTheToleranceOfTheAnchorAreJoined) {
    const struct {
        const char* name;
        std::int32_t tolerance;
        std::vector<std::pair<std::int32_t, std::int32_t>> images;  // left and right edge of each event
        int eventsLeft;
    } cases[] = {
        {"overlapping columns join under never", 0, {{100, 124}, {120, 144}}, 1},
        {"touching columns join under never", 0, {{100, 124}, {124, 148}}, 1},
        {"a gap of one pixel keeps them apart under never", 0, {{100, 124}, {125, 149}}, 2},
        {"3 pixels after joins within 3", 3, {{100, 124}, {127, 151}}, 1},
        {"4 pixels after stays apart within 3", 3, {{100, 124}, {128, 152}}, 2},
        // Each is measured from the right edge of the voices joined so far.
        {"a chain joins into the first", 3, {{100, 124}, {126, 150}, {152, 176}}, 1},
        {"five voices do not fit: the fifth starts a new anchor",
         3,
         {{100, 124}, {100, 124}, {100, 124}, {100, 124}, {100, 124}, {100, 124}},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecognisedBar bar;
        std::int32_t position = 0x1000;
        for (const auto& [left, right] : c.images) {
            bar.AddEvent(position, left, right);
            position += 0x800;
        }
        bar.measure->MergeNearbyEvents(c.tolerance, nullptr);
        EXPECT_EQ(bar.CountEvents(), c.eventsLeft);
    }
}

TEST(CMeasureRecognitionTest, GraceEventsAndTablatureStavesAreLeftOutOfTheJoining) {
    {
        SCOPED_TRACE("a grace event between two events neither blocks nor starts an anchor");
        TRecognisedBar bar;
        CVerticalEventChunk* anchor = bar.AddEvent(0x1000, 100, 124);
        bar.AddEvent(0x1800, 500, 524, true);
        bar.AddEvent(0x2000, 126, 150);
        bar.measure->MergeNearbyEvents(3, nullptr);
        EXPECT_EQ(bar.CountEvents(), 2);
        EXPECT_EQ(anchor->CountVoices(false), 2);
    }
    {
        SCOPED_TRACE("only grace events: nothing changes");
        TRecognisedBar bar;
        bar.AddEvent(0x1000, 100, 124, true);
        bar.AddEvent(0x2000, 100, 124, true);
        bar.measure->MergeNearbyEvents(3, nullptr);
        EXPECT_EQ(bar.CountEvents(), 2);
    }
    {
        SCOPED_TRACE("six staff lines: every event stays, the lyrics still close up");
        TRecognisedBar bar;
        bar.measure->SetStaffLineCount(6);
        bar.AddEvent(0x1000, 100, 124);
        CVerticalEventChunk* second = bar.AddEvent(0x2000, 100, 124);
        second->SetLyric(2, Syllable("la", CLyricItem::kWordEnd, 2));
        bar.measure->FinishRecognition(nullptr, 1);
        EXPECT_EQ(bar.CountEvents(), 2);
        EXPECT_EQ(second->GetLyric(0).GetText(), "la");
    }
}

TEST(CMeasureRecognitionTest, FinishRecognitionJoinsByTheHeadWidthAndRunsSyllablesTogether) {
    TRecognisedBar bar;
    // Heads 24 pixels wide and option 1: a tolerance of 3.
    CVerticalEventChunk* anchor = bar.AddEvent(0x1000, 100, 124);
    CVerticalEventChunk* joined = bar.AddEvent(0x1800, 127, 151);
    CVerticalEventChunk* apart = bar.AddEvent(0x3000, 155, 179);
    anchor->SetLyric(0, Syllable("Hel", CLyricItem::kWordEnd, 0));
    joined->SetLyric(0, Syllable("lo", CLyricItem::kHyphen, 0));
    joined->SetLyric(1, Syllable("two", CLyricItem::kWordEnd, 1));
    bar.measure->FinishRecognition(nullptr, 1);
    EXPECT_EQ(bar.CountEvents(), 2);
    EXPECT_EQ(anchor->CountVoices(false), 2);
    EXPECT_EQ(anchor->GetLyric(0).GetText(), "Hello");
    EXPECT_EQ(anchor->GetLyric(0).GetSeparator(), CLyricItem::kHyphen);
    EXPECT_EQ(anchor->GetLyric(1).GetText(), "two");
    EXPECT_EQ(apart->CountVoices(false), 1);
    // The joined voices share the anchor's time; the event apart starts a quarter later.
    EXPECT_EQ(apart->GetTime(), anchor->GetTime() + CDurationChunk::CodeTicks(CDurationChunk::kQuarter));
}

TEST(CMeasureRecognitionTest, TheSystemTidiesEveryMeasure) {
    TRecognisedBar bar;
    // In every staff two columns 3 pixels apart (heads 24 pixels wide); answers the events left in each bar.
    const auto finish = [&bar](int index, std::int32_t joinOption) {
        CSystem* system = bar.f.part->GetSystemManager()->GetSystem(index);
        for (CMeasure* measure : system->GetMeasures()) {
            measure->ClearAllChunks(nullptr, false);
            bar.measure = measure;
            bar.AddEvent(0x1000, 100, 124);
            bar.AddEvent(0x1800, 127, 151);
        }
        system->FinishRecognition(nullptr, joinOption);
        std::vector<int> counts;
        for (CMeasure* measure : system->GetMeasures()) {
            bar.measure = measure;
            counts.push_back(bar.CountEvents());
        }
        return counts;
    };
    EXPECT_EQ(finish(1, 1), std::vector<int>(TScoreUndoFixture::kStaves, 1));
    // Option 0 joins only touching columns.
    EXPECT_EQ(finish(2, 0), std::vector<int>(TScoreUndoFixture::kStaves, 2));
}

TEST(CMeasureRecognitionTest, EmptyLyricLinesCloseUpAndLoneSyllablesMoveToTheFirstLine) {
    {
        SCOPED_TRACE("syllables on lines 1 and 3, one per event: all end on line 0");
        TRecognisedBar bar;
        CVerticalEventChunk* first = bar.AddEvent(0x1000, 100, 124);
        CVerticalEventChunk* second = bar.AddEvent(0x3000, 200, 224);
        first->SetLyric(1, Syllable("a", CLyricItem::kWordEnd, 1));
        second->SetLyric(3, Syllable("b", CLyricItem::kWordEnd, 3));
        bar.measure->CompactLyricLines();
        EXPECT_EQ(first->GetLyricCount(), 1);
        EXPECT_EQ(first->GetLyric(0).GetText(), "a");
        EXPECT_EQ(second->GetLyricCount(), 1);
        EXPECT_EQ(second->GetLyric(0).GetText(), "b");
    }
    {
        SCOPED_TRACE("an event with two syllables keeps the verses apart");
        TRecognisedBar bar;
        CVerticalEventChunk* first = bar.AddEvent(0x1000, 100, 124);
        CVerticalEventChunk* second = bar.AddEvent(0x3000, 200, 224);
        first->SetLyric(1, Syllable("a", CLyricItem::kWordEnd, 1));
        first->SetLyric(3, Syllable("b", CLyricItem::kWordEnd, 3));
        second->SetLyric(3, Syllable("c", CLyricItem::kWordEnd, 3));
        bar.measure->CompactLyricLines();
        // Lines 0 and 2 were empty everywhere: 1 and 3 become 0 and 1, and nothing moves further.
        EXPECT_EQ(first->GetLyric(0).GetText(), "a");
        EXPECT_EQ(first->GetLyric(1).GetText(), "b");
        EXPECT_TRUE(second->GetLyric(0).IsEmpty());
        EXPECT_EQ(second->GetLyric(1).GetText(), "c");
    }
}

}  // namespace
}  // namespace corv::test
