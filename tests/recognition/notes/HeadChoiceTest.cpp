// The choice among the heads the tests accepted beside one stem: two heads at one position near a stem end, a
// filled "head" between two open ones a step away, and the order in which the best heads are kept.

#include "StemTestSupport.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/CLocStem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

struct TScoredHead {
    char side;  // 'L' left of the stem, 'R' right
    int position;
    char kind;  // 'f' filled, 'o' open
    double score;
    int top;  // the head is 20 pixels tall
};

// A stem at x 100 .. 103 from `top` to `bottom` with the heads stored in the given order (the search stores the
// left heads first, each side from the top), cleaned; the heads kept, in storage order, as side, position and kind.
std::vector<std::string> Kept(int top, int bottom, const std::vector<TScoredHead>& heads) {
    std::vector<test::TDrawnHead> drawn;
    for (const TScoredHead& h : heads)
        drawn.push_back({h.position, h.top, h.side == 'L', h.kind == 'f'});
    CLocStem stem = test::DrawnStem(100, top, bottom, drawn);
    for (std::size_t i = 0; i < heads.size(); ++i)
        stem.GetNote(static_cast<int>(i)).score = heads[i].score;
    stem.CleanHeads(test::DrawnStaveParams());
    std::vector<std::string> out;
    int left = 0;
    int filled = 0;
    for (int i = 0; i < stem.NoteCount; ++i) {
        const TStemNote& n = stem.GetNote(i);
        out.push_back(std::string(n.onLeft ? "L" : "R") + std::to_string(n.position) + (n.filled ? "f" : "o"));
        left += n.onLeft;
        filled |= n.filled;
    }
    EXPECT_EQ(stem.LeftCount, left);
    EXPECT_EQ(stem.RightCount, stem.NoteCount - left);
    EXPECT_EQ(stem.HasFilledHead, filled);
    return out;
}

// y of the head's top at `position` on a stem from 100 to 300: position 0 ends at the stem's lower end.
int TopAt(int position) {
    return 280 - 10 * position;
}

struct TChoiceCase {
    const char* what;
    int stemTop;
    int stemBottom;
    std::vector<TScoredHead> heads;
    std::vector<std::string> kept;
};

// Two heads at one staff position, one each side of the stem, near one of its ends: the note of a stem down stands
// right of its top end, the note of a stem up left of its bottom end, whatever the other head scored. The stem of
// 80 pixels is shorter than the 140 at which heads on both sides at one position both stay.
TEST(HeadChoiceTest, OfTwoHeadsAtOnePositionNearAStemEndTheOneOnThatEndsSideStays) {
    const std::vector<TChoiceCase> cases = {
        {"two heads at the top", 100, 180, {{'L', 10, 'f', 0.9, 100}, {'R', 10, 'f', 0.8, 100}}, {"R10f"}},
        {"two heads at the bottom", 100, 180, {{'L', 6, 'f', 0.8, 160}, {'R', 6, 'f', 0.9, 160}}, {"L6f"}},
        {"two kinds at the top among three heads",
         100,
         180,
         {{'L', 10, 'f', 0.9, 100}, {'R', 10, 'o', 0.8, 100}, {'R', 6, 'f', 0.7, 140}},
         {"R10o", "R6f"}},
        {"one kind among three heads: the best stays",
         100,
         180,
         {{'L', 10, 'f', 0.9, 100}, {'R', 10, 'f', 0.8, 100}, {'R', 6, 'f', 0.7, 140}},
         {"L10f", "R6f"}},
        {"a pair in the middle of a long stem both stay",
         100,
         300,
         {{'L', 10, 'f', 0.9, 190}, {'R', 10, 'f', 0.8, 190}},
         {"L10f", "R10f"}},
    };
    for (const TChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Kept(c.stemTop, c.stemBottom, c.heads), c.kept);
    }
}

// A filled head a step from two open heads on its side, one above and one below, is where the rims of the two
// open heads meet: when open heads are not outnumbered every filled head goes, however well it scored.
TEST(HeadChoiceTest, AFilledHeadBetweenTwoOpenHeadsAStepAwayGoesWhenOpenHeadsAreNotOutnumbered) {
    const std::vector<TChoiceCase> cases = {
        {"open, filled, open on one side",
         100,
         300,
         {{'L', 8, 'o', 0.8, TopAt(8)}, {'L', 7, 'f', 0.95, TopAt(7)}, {'L', 6, 'o', 0.8, TopAt(6)}},
         {"L8o", "L6o"}},
        {"every filled head goes",
         100,
         300,
         {{'L', 8, 'o', 0.8, TopAt(8)},
          {'L', 7, 'f', 0.95, TopAt(7)},
          {'L', 6, 'o', 0.8, TopAt(6)},
          {'L', 2, 'f', 0.9, TopAt(2)}},
         {"L8o", "L6o"}},
        {"filled heads outnumber the open ones",
         100,
         300,
         {{'L', 8, 'o', 0.8, TopAt(8)},
          {'L', 7, 'f', 0.95, TopAt(7)},
          {'L', 6, 'o', 0.8, TopAt(6)},
          {'L', 2, 'f', 0.9, TopAt(2)},
          {'L', 0, 'f', 0.9, TopAt(0)}},
         {"L7f", "L2f", "L0f"}},
        {"the filled head on the other side",
         100,
         300,
         {{'L', 8, 'o', 0.8, TopAt(8)}, {'L', 6, 'o', 0.8, TopAt(6)}, {'R', 7, 'f', 0.95, TopAt(7)}},
         {"L8o", "L6o", "R7f"}},
        {"the open heads two steps away",
         100,
         300,
         {{'L', 9, 'o', 0.8, TopAt(9)}, {'L', 7, 'f', 0.95, TopAt(7)}, {'L', 5, 'o', 0.8, TopAt(5)}},
         {"L9o", "L7f", "L5o"}},
    };
    for (const TChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Kept(c.stemTop, c.stemBottom, c.heads), c.kept);
    }
}

// Of an open and a filled head a step apart that score alike (within 0.001), the kind most of the stem's heads are
// stays; with as many of each kind the filled head stays. A clear difference in score decides before the kinds.
TEST(HeadChoiceTest, OfAnOpenAndAFilledHeadThatScoreAlikeTheKindOfMostHeadsStays) {
    const std::vector<TChoiceCase> cases = {
        {"open heads in the majority",
         100,
         300,
         {{'L', 8, 'o', 0.8, TopAt(8)}, {'L', 7, 'f', 0.8005, TopAt(7)}, {'L', 3, 'o', 0.7, TopAt(3)}},
         {"L8o", "L3o"}},
        {"as many of each kind", 100, 300, {{'L', 8, 'o', 0.8005, TopAt(8)}, {'L', 7, 'f', 0.8, TopAt(7)}}, {"L7f"}},
        {"filled heads in the majority",
         100,
         300,
         {{'L', 8, 'o', 0.8005, TopAt(8)}, {'L', 7, 'f', 0.8, TopAt(7)}, {'L', 3, 'f', 0.7, TopAt(3)}},
         {"L7f", "L3f"}},
        {"open heads in the majority, the filled head clearly better",
         100,
         300,
         {{'L', 8, 'o', 0.8, TopAt(8)}, {'L', 7, 'f', 0.802, TopAt(7)}, {'L', 3, 'o', 0.7, TopAt(3)}},
         {"L7f", "L3o"}},
    };
    for (const TChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Kept(c.stemTop, c.stemBottom, c.heads), c.kept);
    }
}

}  // namespace
}  // namespace corv
