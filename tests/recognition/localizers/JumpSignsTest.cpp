// The segno and coda search around the left edge of a stave's bar regions: which ink it examines, the glyphs it
// grows and rejects, how a new glyph meets the ones already held, and the coda's stroke test.

#include "../driver/TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/CPageLocalizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

constexpr int kSpace = 20;
const TRleRect kRegion{500, 150, 900, 290};  // above a stave whose top line is at 300

struct TJumpPage {
    test::CTestBitmap bitmap{1600, 500};
    CRleImage image;
    TStaveEntry entry = test::StaveEntry(100, 1500, 300);
    CPageLocalizer localizer;
    std::vector<TRect32> shown;  // the boxes the reader was shown
    char answer = 'S';

    TJumpPage() {
        bitmap.dpi = 300;
        test::DrawStave(bitmap, 100, 1500, 300, kSpace, 2);
        localizer.SetJumpSignReader([this](const CRleImage&, const TRect32& box) {
            shown.push_back(box);
            return answer;
        });
    }
    int Find(const TRleRect& region, int& cursor) {
        image = test::BuildImage(bitmap);
        return localizer.FindJumpSigns(image, entry, region, cursor, 0);
    }
    int Find() {
        int cursor = 0;
        return Find(kRegion, cursor);
    }
};

TEST(JumpSignsTest, WhichGlyphsAreExamined) {
    const struct {
        const char* what;
        int width;
        int height;
        int wideArm;  // a thin arm to the right, 0 for none
        bool examined;
    } cases[] = {
        {"a glyph 1.4 staff spaces high", 24, 28, 0, false},
        {"a glyph 1.5 staff spaces high", 24, 30, 0, true},
        {"a glyph three staff spaces high", 40, 60, 0, true},
        {"a glyph that grows to six staff spaces wide", 24, 40, 100, false},
        {"a glyph narrower than a staff space", 12, 40, 0, false},
    };
    for (const auto& c : cases) {
        TJumpPage page;
        page.bitmap.Fill(480, 200, 480 + c.width, 200 + c.height);
        if (c.wideArm)
            page.bitmap.Fill(480 + c.width, 200, 480 + c.width + c.wideArm, 203);
        page.Find();
        EXPECT_EQ(page.shown.size(), c.examined ? 1U : 0U) << c.what;
        EXPECT_EQ(page.localizer.Jumps().GetCount(), c.examined ? 1 : 0) << c.what;
    }
}

TEST(JumpSignsTest, AGlyphWhoseTallColumnsBreakIntoShortPiecesIsExamined) {
    // A glyph 45 rows high without a vertical stroke: its only columns with more than a staff space of ink are a
    // strip holding two pieces 15 rows high, joined by thin arms to the right whose columns hold too little ink to
    // join the strip. Each piece alone is shorter than one and a half staff spaces; grown, it is the whole glyph.
    TJumpPage page;
    page.bitmap.Fill(480, 200, 486, 215);
    page.bitmap.Fill(480, 230, 486, 245);
    for (int i = 0; i <= 12; ++i) {
        page.bitmap.Fill(486 + i, 212 + i, 489 + i, 215 + i);  // down to the right
        page.bitmap.Fill(498 - i, 224 + i, 501 - i, 227 + i);  // and back down to the left
    }
    page.Find();
    ASSERT_FALSE(page.shown.empty());
    for (const TRect32& box : page.shown) {
        EXPECT_EQ(box.top, 200);
        EXPECT_EQ(box.bottom, 245);
        EXPECT_EQ(box.left, 480);
    }
    ASSERT_EQ(page.localizer.Jumps().GetCount(), 1);
    EXPECT_EQ(page.localizer.Jumps().GetData(0).rect.bottom, 245);
}

TEST(JumpSignsTest, ANewGlyphAndTheJumpsHeld) {
    const struct {
        const char* what;
        TRect32 held;
        char answer;
        bool heldStays;
        bool examined;
    } cases[] = {
        {"a smaller held glyph leaves, even when the new one is no sign", {470, 190, 490, 210}, '0', false, true},
        {"a smaller held glyph leaves for a segno", {470, 190, 490, 210}, 'S', false, true},
        {"a larger held glyph keeps the new one out", {400, 100, 600, 260}, 'S', true, false},
        {"a held glyph elsewhere stays", {1000, 190, 1040, 230}, 'S', true, true},
    };
    for (const auto& c : cases) {
        TJumpPage page;
        page.answer = c.answer;
        page.localizer.Jumps().AddCharData(0, c.held, 'C');
        page.bitmap.Fill(480, 200, 520, 250);
        page.Find();
        EXPECT_EQ(page.shown.size(), c.examined ? 1U : 0U) << c.what;
        bool stays = false;
        for (int i = 0; i < page.localizer.Jumps().GetCount(); ++i)
            stays = stays || page.localizer.Jumps().GetData(i).rect.left == c.held.left;
        EXPECT_EQ(stays, c.heldStays) << c.what;
    }
}

TEST(JumpSignsTest, ACodaNeedsItsStrokeThroughTheMiddle) {
    // A solid block has its long vertical run; a hollow square has none through its middle.
    for (const bool solid : {true, false}) {
        TJumpPage page;
        page.answer = 'C';
        page.bitmap.Fill(480, 200, 520, 240);
        if (!solid)
            page.bitmap.Fill(484, 204, 516, 236, false);
        page.Find();
        ASSERT_FALSE(page.shown.empty());  // the hollow square's two sides are two column groups, each read
        ASSERT_EQ(page.localizer.Jumps().GetCount(), solid ? 1 : 0) << (solid ? "solid" : "hollow");
        if (solid) {
            EXPECT_EQ(page.localizer.Jumps().GetData(0).value, 'C');
        }
    }
}

TEST(JumpSignsTest, ALaterRegionIsSearchedFromTheCursorOn) {
    TJumpPage page;
    page.bitmap.Fill(480, 200, 520, 250);  // around the first region's left edge
    page.bitmap.Fill(540, 200, 570, 250);  // inside the first window, right of the first glyph
    int cursor = 0;
    page.Find(kRegion, cursor);
    EXPECT_EQ(page.shown.size(), 2U);
    EXPECT_EQ(cursor, 570);  // the right edge of the last glyph examined
    // A second region starting left of the cursor: nothing left of it is looked at again.
    TRleRect second = kRegion;
    second.left = 560;
    page.localizer.Jumps().RemoveAll();
    page.Find(second, cursor);
    EXPECT_EQ(page.shown.size(), 2U);
    EXPECT_EQ(page.localizer.Jumps().GetCount(), 0);
}

}  // namespace
}  // namespace corv
