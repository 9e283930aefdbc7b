// The grace note before a stem: the staff position of a head, the short stem in the window left of a main
// note, and the reader's answer deciding. The drawn stave has its lines 20 pixels apart from row 100 (the bottom
// line at row 180, position 128); open heads are 20 pixels wide.

#include "recognition/notes/GraceNotes.h"

#include "TestPages.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/CLocStem.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

constexpr int kTop = 100;

// Answers every window with one character and keeps the windows it was shown.
class CFixedReader : public IStemSideReader {
public:
    explicit CFixedReader(char answer) : m_answer(answer) {}
    char ReadStemSide(const CRleImage&, const TRect32& window) override {
        windows.push_back(window);
        return m_answer;
    }
    std::vector<TRect32> windows;

private:
    char m_answer;
};

struct TGracePage {
    test::CTestBitmap page{700, 320};
    TStaveEntry entry = test::StaveEntry(0, 700, kTop);
    CRleImage image;
    CStaveParams params;

    TGracePage() { test::DrawStave(page, 0, 700, kTop, 20, 2); }
    // A grace note whose stem (3 pixels wide) runs over rows [top, bottom) at x, its head 12 wide left of the
    // stem's foot, 10 high.
    void DrawGrace(int x, int top, int bottom) {
        page.Fill(x, top, x + 3, bottom);
        page.Fill(x - 12, bottom - 7, x, bottom + 3);
    }
    // The main note: a down stem at x from row 150 to 250 with its head right of its top, at position 131.
    CLocStem DrawMain(int x) {
        page.Fill(x, 140, x + 3, 250);
        page.Fill(x + 3, 140, x + 27, 160);
        CLocStem stem;
        stem.Valid = 1;
        stem.StemRect = {x, 140, x + 3, 250};
        stem.BoundsRect = {x, 140, x + 27, 250};
        return stem;
    }
    void Build() {
        image = test::BuildImage(page);
        params.Setup(&entry, &page.desc, 18, 20, false);
    }
};

TEST(GraceNotesTest, StaffPositionsCountHalfSpacesFromTheBottomLine) {
    TGracePage p;
    p.Build();
    struct TCase {
        int centre;
        int position;
    };
    const TCase cases[] = {
        {180, 128},                          // the bottom line
        {170, 129}, {166, 129}, {164, 130},  // nearer the line above
        {100, 136},                          // the top line
        {90, 137},                           // half a space above it
        {86, 137},  {82, 138},               // outside the stave too, the nearest point wins
        {70, 139},                           // a space and a half above it
        {194, 127}, {198, 126},              // likewise below it
        {200, 126},                          // a space below the bottom line
        {211, 125},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.centre);
        EXPECT_EQ(StaffPositionOfY(p.params, TRect32{300, c.centre - 5, 312, c.centre + 5}), c.position);
    }
}

TEST(GraceNotesTest, AShortStemLeftOfTheMainNoteIsFittedByItsLength) {
    struct TCase {
        int length;  // of the grace stem, pixels; the staff space is 20
        int fits;
    };
    const TCase cases[] = {{26, 0}, {38, 1}, {60, 1}, {66, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.length);
        TGracePage p;
        p.DrawGrace(262, 150 - c.length, 150);
        p.Build();
        TRect32 window{246, 60, 271, 180};
        EXPECT_EQ(CLocStem::FitGraceStem(window, p.image, p.params), c.fits);
        if (c.fits) {
            EXPECT_EQ(window.left, 252);
            EXPECT_EQ(window.right, 272);
            EXPECT_EQ(window.top, 150 - c.length);
            EXPECT_GE(window.bottom, 152) << "the window reaches down over the head";
        }
    }
    // Stave lines alone are too little ink.
    TGracePage blank;
    blank.Build();
    TRect32 window{246, 60, 271, 180};
    EXPECT_EQ(CLocStem::FitGraceStem(window, blank.image, blank.params), 0);
}

TEST(GraceNotesTest, AStemRisingAboveTheWindowLiftsItsTopForTheColumnsFromItsOwnOn) {
    // The window's ink is counted in one pass from its left column: the grace stem, rising above the top line,
    // lifts the top where it stands, and a beam above the old top counts only in the columns after the stem. Of
    // the same beam, 8 columns left of the stem add nothing, 6 right of it add enough to pass the head width
    // squared (400; stave lines, stem and the head's right part come to 378).
    struct TCase {
        const char* beam;
        int left;
        int right;
        int fits;
    };
    const TCase cases[] = {{"left of the stem", 254, 262, 0}, {"right of the stem", 265, 271, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.beam);
        TGracePage p;
        p.DrawGrace(262, 90, 150);
        p.page.Fill(c.left, 90, c.right, 97);
        p.Build();
        TRect32 window{254, kTop, 271, 180};
        EXPECT_EQ(CLocStem::FitGraceStem(window, p.image, p.params), c.fits);
        if (c.fits) {
            EXPECT_EQ(window.top, 90);
        }
    }
}

TEST(GraceNotesTest, TheWindowHoldsTheBottomLineUnderAShortMainNote) {
    // The main note's bounds end above the bottom line (row 180), so the window reaches down to that line. A small
    // grace note whose ink, stave lines included, comes to a head width squared only with the line's row.
    TGracePage p;
    p.page.Fill(282, 112, 285, 150);  // the grace stem
    p.page.Fill(272, 142, 282, 150);  // its head
    p.page.Fill(324, 110, 327, 165);  // the main note: an up stem with its head at its foot
    p.page.Fill(300, 155, 324, 165);
    p.Build();
    CLocStem main;
    main.Valid = 1;
    main.StemRect = {324, 110, 327, 165};
    main.BoundsRect = {300, 110, 327, 165};
    CFixedReader reader('1');
    TRect32 rect;
    int position = 0;
    EXPECT_EQ(main.FindGraceNote(p.params, p.image, &reader, rect, position), 1);
    EXPECT_EQ(rect.top, 112);
}

TEST(GraceNotesTest, TheReaderDecidesAndTheHeadGivesThePosition) {
    struct TCase {
        char answer;
        int grace;
    };
    const TCase cases[] = {{'1', 1}, {'2', 1}, {'0', 0}, {' ', 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.answer);
        TGracePage p;
        p.DrawGrace(282, 112, 150);
        const CLocStem main = p.DrawMain(300);
        p.Build();
        CFixedReader reader(c.answer);
        TRect32 rect;
        int position = 0;
        EXPECT_EQ(main.FindGraceNote(p.params, p.image, &reader, rect, position), c.grace);
        ASSERT_EQ(reader.windows.size(), 1u);
        EXPECT_EQ(reader.windows[0].left, 272);
        if (c.grace) {
            EXPECT_EQ(rect.top, 112);
            EXPECT_EQ(position, 131);
        }
    }
}

TEST(GraceNotesTest, NoReaderOrNoStemBeforeTheNoteAsksNothing) {
    TGracePage p;
    const CLocStem main = p.DrawMain(300);
    p.Build();
    TRect32 rect;
    int position = 0;
    CFixedReader reader('1');
    EXPECT_EQ(main.FindGraceNote(p.params, p.image, &reader, rect, position), 0);
    EXPECT_TRUE(reader.windows.empty()) << "a window without a grace stem is never read";

    TGracePage q;
    q.DrawGrace(282, 112, 150);
    const CLocStem other = q.DrawMain(300);
    q.Build();
    EXPECT_EQ(other.FindGraceNote(q.params, q.image, nullptr, rect, position), 0);
}

TEST(GraceNotesTest, AtThePageEdgeTheWindowStartsAtZeroOrHoldsNothing) {
    // One and a half head widths left of a stem at x 28 lies beyond the edge: the window starts at 0 and still
    // holds the grace note drawn there.
    TGracePage p;
    p.DrawGrace(14, 112, 150);
    const CLocStem main = p.DrawMain(28);
    p.Build();
    CFixedReader reader('1');
    TRect32 rect;
    int position = 0;
    EXPECT_EQ(main.FindGraceNote(p.params, p.image, &reader, rect, position), 1);
    EXPECT_EQ(position, 131);
    // A stem 12 pixels from the edge leaves a window narrower than half a head: nothing is read.
    TGracePage q;
    const CLocStem edge = q.DrawMain(12);
    q.Build();
    CFixedReader none('1');
    EXPECT_EQ(edge.FindGraceNote(q.params, q.image, &none, rect, position), 0);
    EXPECT_TRUE(none.windows.empty());
}

}  // namespace
}  // namespace corv
