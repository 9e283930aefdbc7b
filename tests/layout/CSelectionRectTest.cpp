/*
 * Exercises the rubber band and the hit list that can be attached to it, without a window. The
 * band tests feed points from one helper and read back the click or drag verdict and the tracking
 * rectangles. The list tests fill a list with small stand-alone chunks and measures, then check
 * the common voice, the choice of first measure, highlighting and selection. The list works on
 * plain pointers, so each test keeps the objects alive itself.
 */
#include "layout/CSelectionRect.h"

#include "base/KindCode.h"
#include "layout/CHitList.h"
#include "model/CChunk.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <utility>
#include <vector>

namespace corv {
namespace {

// The second pair is ten times the first, so reading the wrong pair gives a visibly wrong number:
// Client(1, 2) must yield a client x of 1, not 10.
TViewPoint Client(int x, int y) {
    return {x, y, x * 10, y * 10};
}

TEST(CSelectionRectTest, FortyPixelsIsAClickFortyOneADrag) {
    const struct {
        int dx, dy;
        // Each axis is judged alone and by its absolute value. (40, 40) stays a click although its
        // diagonal is about 57, while (-41, 5) is a drag through x only.
        bool drag;
    } cases[] = {{40, 40, false}, {41, 0, true}, {0, 41, true}, {-40, -40, false}, {-41, 5, true}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        CSelectionRect rect;
        rect.Begin(Client(100, 100));
        rect.MoveEnd(Client(100 + c.dx, 100 + c.dy));
        EXPECT_EQ(rect.IsDrag(), c.drag);
    }
}

TEST(CSelectionRectTest, TrackRectanglesFollowTheDrag) {
    CSelectionRect rect;
    rect.Begin(Client(10, 20));
    rect.MoveEnd(Client(50, 5));
    // The end y of 5 lies above the start y of 20. The rectangles below still keep the start
    // corner first, so top may be greater than bottom.
    rect.UpdateDirection();
    EXPECT_TRUE(rect.IsUpward());
    std::unique_ptr<TTrackRect> previous;
    std::unique_ptr<TTrackRect> current;
    TTrackRect moved;
    rect.GetTrackRects(previous, current, 0, 0, 100, 100, moved, 3, 4);
    // No previous band on the first call.
    EXPECT_EQ(previous, nullptr);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(*current, (TTrackRect{10, 20, 50, 5}));
    EXPECT_EQ(moved, (TTrackRect{-3, -4, 97, 96}));
    rect.MoveEnd(Client(60, 70));
    // The last two arguments are remembered between calls, and the moved rectangle shifts by their
    // change. From (3, 4) to (5, 4) is (2, 0), hence {-2, 0, 98, 100}; the first call measured
    // from (0, 0).
    rect.GetTrackRects(previous, current, 0, 0, 100, 100, moved, 5, 4);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(*previous, (TTrackRect{10, 20, 50, 5}));
    EXPECT_EQ(*current, (TTrackRect{10, 20, 60, 70}));
    EXPECT_EQ(moved, (TTrackRect{-2, 0, 98, 100}));
}

// A duration symbol in a given voice.
class CVoiceChunk : public CChunk {
public:
    CVoiceChunk(int id, int voice) : CChunk(MakeKind("note"), id), m_voice(voice) {}
    int GetVoice() const override { return m_voice; }

private:
    int m_voice;
};

// Logs the calls in order instead of drawing, so a test can compare object and on/off state
// together.
class CRecordingEditor : public IHitHighlighter {
public:
    void HighlightBox(CScoreObject& object, bool on) override { boxes.emplace_back(&object, on); }
    void HighlightMeasure(CMeasure& measure, bool on) override { measures.emplace_back(&measure, on); }
    std::vector<std::pair<CScoreObject*, bool>> boxes;
    std::vector<std::pair<CMeasure*, bool>> measures;
};

TEST(CHitListTest, CommonVoiceOfTheHits) {
    // -2 is kept for an empty list. -1 covers both mixed voices and hits that agree on having
    // none.
    const struct {
        const char* name;
        std::vector<int> voices;
        int common;
    } cases[] = {
        {"no hits", {}, -2},
        {"all in voice 2", {2, 2}, 2},
        {"voices 1 and 2", {1, 2}, -1},
        {"not duration symbols", {-1, -1}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector owns the chunks and the list sees raw pointers. Growth moves the unique_ptrs,
        // not the chunks, so pointers already added stay valid.
        std::vector<std::unique_ptr<CVoiceChunk>> chunks;
        CHitList hits;
        for (int voice : c.voices) {
            chunks.push_back(std::make_unique<CVoiceChunk>(static_cast<int>(chunks.size()) + 1, voice));
            hits.AddObject(chunks.back().get());
        }
        EXPECT_EQ(hits.GetCommonVoice(), c.common);
    }
}

TEST(CHitListTest, MeasuresPagesAndHighlighting) {
    CHitList hits;
    EXPECT_TRUE(hits.IsEmpty());
    // These are the starting values of a minimum and a maximum search, so an empty list reports a
    // first page beyond its last.
    EXPECT_EQ(hits.GetFirstPageIndex(), INT_MAX);
    EXPECT_EQ(hits.GetLastPageIndex(), -1);
    EXPECT_EQ(hits.FindFirstMeasure(-1), nullptr);

    CStaff upper(1);
    CStaff lower(2);
    upper.SetIndex(0);
    lower.SetIndex(1);
    CSystem early(3);
    CSystem late(4);
    early.SetIndex(2);
    late.SetIndex(5);
    CMeasure lowerEarly(5);
    CMeasure upperLate(6);
    CMeasure upperEarly(7);
    lowerEarly.SetStaff(&lower);
    lowerEarly.SetSystemRef(&early);
    upperLate.SetStaff(&upper);
    upperLate.SetSystemRef(&late);
    upperEarly.SetStaff(&upper);
    upperEarly.SetSystemRef(&early);
    // Added out of order, so the first measure can't simply be the first one added.
    for (CMeasure* m : {&lowerEarly, &upperLate, &upperEarly})
        hits.AddMeasure(m);
    // -1 accepts any staff: upperEarly wins with system 2 and staff 0. Other arguments are staff
    // indices, not ids, since 1 finds the lower staff, whose id is 2.
    EXPECT_EQ(hits.FindFirstMeasure(-1), &upperEarly);
    EXPECT_EQ(hits.FindFirstMeasure(1), &lowerEarly);
    EXPECT_EQ(hits.FindFirstMeasure(7), nullptr);
    // Systems of no part stand on no page.
    EXPECT_EQ(hits.GetFirstPageIndex(), INT_MAX);
    EXPECT_EQ(hits.GetLastPageIndex(), -1);
    EXPECT_TRUE(hits.ContainsMeasure(&upperLate));

    CVoiceChunk note(8, 1);
    hits.AddCandidate(&note);
    hits.AddObject(&note);
    EXPECT_TRUE(hits.ContainsCandidate(&note));
    CRecordingEditor editor;
    hits.HighlightAll(editor, true);
    EXPECT_EQ(editor.boxes, (std::vector<std::pair<CScoreObject*, bool>>{{&note, true}}));
    EXPECT_EQ(editor.measures.size(), 3u);
    hits.SelectAll();
    EXPECT_TRUE(note.IsSelected());
    EXPECT_TRUE(upperLate.IsMeasureSelected());

    CSelectionRect band;
    band.Begin(Client(1, 2));
    band.MoveEnd(Client(3, 4));
    hits.AttachSelection(&band);
    EXPECT_EQ(hits.StartClientX(), 1);
    EXPECT_EQ(hits.EndClientY(), 4);
    hits.ClearCandidates();
    hits.ClearHits();
    // Clearing candidates and hits is not a full reset: the list still counts as filled
    // afterwards.
    EXPECT_FALSE(hits.IsEmpty());
}

}  // namespace
}  // namespace corv
