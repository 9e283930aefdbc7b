// Page, staff and editing overlays: transcripts for exact placement, and the page sheet on an offscreen image.

#include "layout/CDragHandle.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "layout/PainterSheets.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "platform/gdi/qt/CImageSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

using test::Pos;
using test::TSheet;

// A 600 x 800 pixel page at (90, 90) with three staves, drawn on the recording device.
struct TRecordedPage {
    // Declared before p because members are initialised in this order and p binds to the painter
    // inside the sheet.
    TSheet sheet{600, 800, 3, 1};
    CRecordingDeviceContext dc;
    CScorePainter& p = sheet.painter;
    TRecordedPage() { p.Begin(&dc, false, false); }
    // Painting ends in the destructor body, which runs before the members are destroyed, so the
    // device still exists when End() is called.
    ~TRecordedPage() { p.End(); }
};

TEST(CScorePainterOverlaysTest, PageSheetShadowAndMargins) {
    TRecordedPage r;
    r.p.DrawPageBackground(&r.sheet.pageKey, false);
    // At this zoom 40 page units make one pixel. On a page at 90,90-690,890 the distances 1600,
    // 800, 400 and 2000 become 40 down from the top, 20 up from the bottom, 10 in from the left
    // and 50 in from the right, hence 100,130-640,870.
    r.p.DrawMarginFrame(&r.sheet.pageKey, 1600, 800, 400, 2000);
    int stranger = 0;
    // A key that the painter has no page for. The transcript below ends with the margin frame, so
    // this call must add nothing.
    r.p.DrawPageBackground(&stranger, false);
    EXPECT_EQ(r.dc.Text(),
              "pen 000000 width 0 style 0\nbrush FFFFFF\nrectangle 90,90-690,890\nbrush FFFFFF\n"
              "pen 000000 width 0 style 0\n"
              "fill 102,890-702,902 888888\nfill 690,102-702,902 888888\n"
              "pen 808080 width 0 style 0\npolyline 100,130 640,130 640,870 100,870 100,130\n"
              "pen 000000 width 0 style 0\n");
}

TEST(CScorePainterOverlaysTest, PageNumbersLeftCentreAndRight) {
    TRecordedPage r;
    // The arguments after the flag are the distances from the page's edge, left side and right
    // side: 1000 units put the baseline at 90 + 25 = 115, and 1600 and 4000 put the ends at 90 +
    // 40 = 130 and 690 - 100 = 590. The centred number stands midway between those ends at 360,
    // not in the middle of the page.
    r.p.DrawPageNumber(&r.sheet.pageKey, true, 1000, 1600, 4000, -1, 7);
    r.p.DrawPageNumber(&r.sheet.pageKey, true, 1000, 1600, 4000, 0, 8);
    // With the flag false the distance counts up from the bottom edge: 890 - 600 / 40 = 875.
    r.p.DrawPageNumber(&r.sheet.pageKey, false, 600, 1600, 4000, 1, 9);
    EXPECT_EQ(test::LinesStartingWith(r.dc, "text "),
              (std::vector<std::string>{"text 130,115 baseline-left \"7\"", "text 360,115 baseline-center \"8\"",
                                        "text 590,875 baseline-right \"9\""}));
}

TEST(CScorePainterOverlaysTest, PageImageFillsOnlyTheVisiblePartOfThePage) {
    TRecordedPage r;
    std::vector<std::uint32_t> pixels(600 * 800, 0xFFFFFF);
    const CBitmapView bitmap{600, 800, 600, pixels};
    // The rectangle to repaint is in device pixels. Cut against the page at 90,90 it leaves 110 x
    // 10 pixels, which start at the image's own 0,0.
    r.p.DrawPageImage(&r.sheet.pageKey, bitmap, {0, 0, 200, 100});
    // Two rectangles that must draw nothing: this one starts right of the page's edge at 690, the
    // next has no width.
    r.p.DrawPageImage(&r.sheet.pageKey, bitmap, {700, 0, 900, 100});
    r.p.DrawPageImage(&r.sheet.pageKey, bitmap, {300, 300, 300, 400});
    // A view that promises 600 x 800 pixels but holds 1000 of them has to be rejected before
    // pixels are read from it.
    const CBitmapView shortBuffer{600, 800, 600, std::span(pixels).first(1000)};
    r.p.DrawPageImage(&r.sheet.pageKey, shortBuffer, {0, 0, 200, 100});
    // An image smaller than the page is neither stretched nor read past its end: 100 x 50 pixels
    // are copied although the rectangle covers the whole page.
    const CBitmapView smallImage{100, 50, 100, std::span(pixels).first(5000)};
    r.p.DrawPageImage(&r.sheet.pageKey, smallImage, {0, 0, 900, 900});
    EXPECT_EQ(r.dc.Text(),
              "transparent 600x800 from 0,0 size 110x10 at 90,90 key FFFFFF\n"
              "transparent 100x50 from 0,0 size 100x50 at 90,90 key FFFFFF\n");
}

TEST(CScorePainterOverlaysTest, BraceSpansFromTheTopLineToTheBottomLine) {
    TRecordedPage r;
    // One staff as both first and last gives the shortest span, 64 pixels from its top line to its
    // bottom line.
    r.p.DrawGrandStaffBrace(&r.sheet.staffKeys[0], &r.sheet.staffKeys[0], false);
    const int top = r.sheet.Staff(0).topY;
    const int x = r.p.Scale(r.sheet.Staff(0).xOrigin);
    // Height 64 * 10 / 9 = 71; the recording device's black box top is its ascent: 4/5 of an 88-pixel cell.
    EXPECT_NE(r.dc.Text().find("font \"Times New Roman\" -71 weight 0"), std::string::npos) << r.dc.Text();
    EXPECT_EQ(test::LinesStartingWith(r.dc, "text "),
              std::vector<std::string>{"text " + std::to_string(x) + "," + std::to_string(top + 70) +
                                       " baseline-right \"{\""});
    // The checks below look at whole transcripts or at the first text line, so the first brace has
    // to be cleared away.
    r.dc.Clear();
    r.p.DrawBraceGlyph(10, 50, 50);
    r.p.DrawBraceGlyph(10, 50, 20);
    EXPECT_TRUE(r.dc.Lines().empty()) << "no height or upside down: nothing";
    r.p.DrawGrandStaffBrace(&r.sheet.staffKeys[0], &r.sheet.staffKeys[0], true);
    // With the last flag set the brace moves 24 pixels further left, one and a half staff spaces.
    // This is a prefix match, so the row is left open.
    EXPECT_EQ(test::LinesStartingWith(r.dc, "text ").front().rfind("text " + std::to_string(x - 24) + ",", 0), 0U);
}

TEST(CScorePainterOverlaysTest, GroupBarBandsAndStaffQueries) {
    TRecordedPage r;
    r.p.DrawGroupBar(&r.sheet.staffKeys[0], &r.sheet.staffKeys[2]);
    const int x = r.p.Scale(r.sheet.Staff(0).xOrigin);
    const int bottom = r.sheet.Staff(2).topY + 64;
    // The bar is 6 pixels wide and ends 12 pixels left of the staves' origin. It runs in one piece
    // from the first staff's top line to the last staff's bottom line, across the staff between
    // them.
    EXPECT_EQ(
        test::LinesStartingWith(r.dc, "rectangle"),
        std::vector<std::string>{"rectangle " + std::to_string(x - 18) + "," + std::to_string(r.sheet.Staff(0).topY) +
                                 "-" + std::to_string(x - 12) + "," + std::to_string(bottom)});
    EXPECT_EQ(test::LinesStartingWith(r.dc, "text ").size(), 2U) << "the bar's two ends";
    r.dc.Clear();
    r.p.DrawStaffBandLimits(&r.sheet.staffKeys[1], &r.sheet.staffKeys[2]);
    EXPECT_EQ(test::LinesStartingWith(r.dc, "fill").size(), 4U);
    // A limit is a strip 2 pixels high, centred 80 pixels above the staff's top line. It keeps 10
    // pixels clear of the page's sides, from 100 to 680.
    EXPECT_EQ(test::LinesStartingWith(r.dc, "fill").front(),
              "fill 100," + std::to_string(r.sheet.Staff(1).topY - 80 - 1) + "-680," +
                  std::to_string(r.sheet.Staff(1).topY - 80 + 1) + " 00FFFF");
    EXPECT_EQ(r.p.GetStaffBandOrigin(&r.sheet.staffKeys[2]), (CPoint{100, r.sheet.Staff(2).topY - 80}));
    // Nothing here selects a staff explicitly, yet the third one is current after the band calls.
    // Code that relies on the current object must select it again after such calls.
    EXPECT_EQ(r.p.GetCurrentObject(), &r.sheet.staffKeys[2]);
    EXPECT_EQ(r.p.GetStaffHeight(&r.sheet.staffKeys[1]), 64);
    int stranger = 0;
    EXPECT_EQ(r.p.GetStaffHeight(&stranger), 0);
    r.dc.Clear();
    // One known staff is not enough: with an unregistered first key the whole operation is
    // dropped, not just one end.
    r.p.DrawStaffBandHighlight(&stranger, &r.sheet.staffKeys[1]);
    r.p.DrawGroupBar(&stranger, &r.sheet.staffKeys[1]);
    EXPECT_TRUE(r.dc.Lines().empty()) << "unregistered staves draw nothing";
}

TEST(CScorePainterOverlaysTest, StaffLabelsAndTheSelectionBand) {
    TRecordedPage r;
    // Style 4 is 19 pixels high at this zoom (14 when small): centred on the staff's middle.
    r.p.DrawStaffLabel(&r.sheet.staffKeys[1], "Piano", 800, false);
    r.p.DrawStaffLabel(&r.sheet.staffKeys[1], "Pno.", 800, true);
    const int middle = r.sheet.Staff(1).topY + 32;
    // The text is anchored at its bottom, so the row is the middle less half the height plus the
    // full height: 19 / 2 = 9 gives middle + 10, and 14 / 2 = 7 gives middle + 7. The distance of
    // 800 units is 20 pixels from the page's left side.
    EXPECT_EQ(test::LinesStartingWith(r.dc, "text "),
              (std::vector<std::string>{"text 110," + std::to_string(middle - 9 + 19) + " bottom-left \"Piano\"",
                                        "text 110," + std::to_string(middle - 7 + 14) + " bottom-left \"Pno.\""}));
    EXPECT_EQ(test::LinesStartingWith(r.dc, "font").front(), "font \"DejaVu Sans\" -19 weight 400");
    r.dc.Clear();
    r.p.DrawStaffBandHighlight(&r.sheet.staffKeys[0], &r.sheet.staffKeys[1]);
    // The band is one rectangle over both staves and the gap between them, with 80 pixels added
    // above the first and below the last.
    EXPECT_EQ(r.dc.Text(), "fill 100," + std::to_string(r.sheet.Staff(0).topY - 80) + "-680," +
                               std::to_string(r.sheet.Staff(1).topY + 64 + 80) + " DFDFDF\n");
}

TEST(CScorePainterOverlaysTest, HandlesLinksArrowsAndGuides) {
    TRecordedPage r;
    r.sheet.UseStaff(0);
    CDragHandlePool pool;
    const int a = pool.Alloc();
    const int b = pool.Alloc();
    pool[a].Set(4000, Pos(10), 0, nullptr, 0);
    pool[b].Set(8000, Pos(4), 0, nullptr, 0);
    // Drawn before Pair() on purpose: a handle without a partner must leave the transcript empty.
    r.p.DrawHandleLink(pool[a]);
    EXPECT_TRUE(r.dc.Lines().empty()) << "no partner: nothing";
    // Both handles are drawn before their link, whose ends are then compared with the device
    // positions the handles report.
    r.p.DrawHandle(pool[a]);
    r.p.DrawHandle(pool[b]);
    pool[a].Pair(b);
    r.p.DrawHandleLink(pool[a]);
    const int ax = r.p.DeviceX(4000);
    const int ay = r.p.StaffPosToY(Pos(10));
    EXPECT_EQ(pool[a].GetDeviceX(), ax);
    EXPECT_EQ(pool[a].GetDeviceY(), ay);
    // A handle is 5 x 5 pixels around its point; right and bottom edges are exclusive, hence 2 on
    // one side and 3 on the other.
    EXPECT_EQ(test::LinesStartingWith(r.dc, "rectangle").front(),
              "rectangle " + std::to_string(ax - 2) + "," + std::to_string(ay - 2) + "-" + std::to_string(ax + 3) +
                  "," + std::to_string(ay + 3));
    EXPECT_NE(r.dc.Text().find("pen 00FFFF width 0 style 2\nline " + std::to_string(ax) + "," + std::to_string(ay) +
                               " " + std::to_string(pool[b].GetDeviceX()) + "," + std::to_string(pool[b].GetDeviceY())),
              std::string::npos);
    r.dc.Clear();
    // The second argument is a distance down from the staff's top line: 400 units are 10 pixels.
    const CRect arrow = r.p.DrawMarginArrow(0, 400);
    const int tip = r.p.DeviceX(0);
    const int y = r.sheet.Staff(0).topY + 10;
    EXPECT_EQ(test::LinesStartingWith(r.dc, "polygon"),
              std::vector<std::string>{"polygon " + std::to_string(tip - 10) + "," + std::to_string(y - 7) + " " +
                                       std::to_string(tip - 3) + "," + std::to_string(y) + " " +
                                       std::to_string(tip - 10) + "," + std::to_string(y + 7)});
    // The returned box is half open, so it reaches one pixel past the polygon's outermost points:
    // tip - 3 becomes tip - 2, and y + 7 becomes y + 8.
    EXPECT_EQ(arrow, (CRect{tip - 10, y - 7, tip - 2, y + 8}));
    r.dc.Clear();
    r.p.DrawInsertGuide(4000, Pos(8));
    r.p.DrawHorizontalGuide(4000, 8000, Pos(8));
    // Both guides are 3 pixels thick around their line. The vertical one starts at the given
    // position and ends at 0x7FF900, whose step 0x7FF9 is 0x8000 - 7, seven steps under the bottom
    // line.
    EXPECT_EQ(
        test::LinesStartingWith(r.dc, "fill"),
        (std::vector<std::string>{
            "fill " + std::to_string(ax - 1) + "," + std::to_string(r.sheet.Staff(0).topY) + "-" +
                std::to_string(ax + 2) + "," + std::to_string(r.p.StaffPosToY(0x7FF900)) + " 00AA00",
            "fill " + std::to_string(ax) + "," + std::to_string(r.sheet.Staff(0).topY - 1) + "-" +
                std::to_string(r.p.DeviceX(8000)) + "," + std::to_string(r.sheet.Staff(0).topY + 2) + " 0080FF"}));
}

// Fonts are prepared once for the suite, because glyphs on a real image depend on them while the
// transcripts above do not.
class CScorePainterOverlaysPixelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::PrepareQtDrawing(CORV_FONT_DIR)); }
};

TEST_F(CScorePainterOverlaysPixelTest, PageSheetPutsInkWhereTheOperationsSay) {
    TSheet sheet(600, 800, 3, 1);
    CImageSurface image(test::kPageSheetWidth, test::kPageSheetHeight);
    CDragHandlePool handles;
    test::DrawPageSheet(sheet, image.DeviceContext(), handles);
    EXPECT_TRUE(image.SavePng(CORV_TEST_OUTPUT_DIR "/page-sheet.png"));
    auto grey = [](ColorRef c) { return c == 0x888888; };
    // The result is the box around the matching pixels inside the search area. Starting at column
    // 690 shuts out the shadow's bottom strip except for the corner that both strips share.
    EXPECT_EQ(test::InkBox(image, {690, 0, 800, 1000}, grey), (CRect{690, 102, 702, 902})) << "the shadow's side";
    EXPECT_EQ(test::InkBox(image, {0, 890, 800, 1000}, grey), (CRect{102, 890, 702, 902})) << "and its bottom";
    auto margin = [](ColorRef c) { return c == 0x808080; };
    // The rows equal those of the search area because the frame's right side runs through it; what
    // is tested is the column, 690 - 40 = 650.
    EXPECT_EQ(test::InkBox(image, {640, 300, 690, 840}, margin), (CRect{650, 300, 651, 840})) << "the margin frame";
    // Page numbers: top left, top centre, bottom right, their baselines at the given distances.
    const auto left = test::InkBox(image, {100, 92, 200, 117});
    ASSERT_TRUE(left);
    EXPECT_GE(left->left, 130) << "the digit's own side bearing lies right of the pen position";
    EXPECT_LE(left->left, 140);
    EXPECT_NEAR(left->bottom, 115, 2);
    const auto centre = test::InkBox(image, {300, 92, 480, 117});
    ASSERT_TRUE(centre);
    // Equal side distances put the centre at (130 + 650) / 2 = 390, here also the middle of the
    // page.
    EXPECT_NEAR((centre->left + centre->right) / 2, 390, 2);
    const auto right = test::InkBox(image, {560, 852, 688, 888});
    ASSERT_TRUE(right);
    EXPECT_NEAR(right->right, 650, 2);
    EXPECT_NEAR(right->bottom, 875, 2);
    // The group bar left of the staves from the first staff's top line to the last one's bottom line.
    CScorePainter& p = sheet.painter;
    const int x = p.Scale(sheet.Staff(0).xOrigin);
    // The search stays inside the bar's 6 columns, from x - 18 to x - 12, to keep clear of
    // neighbouring ink. The rows reach beyond the staves, as the glyphs at the bar's ends may
    // stand out; hence the inequalities below.
    const auto bar = test::InkBox(image, {x - 17, sheet.Staff(0).topY - 30, x - 13, sheet.Staff(2).topY + 100});
    ASSERT_TRUE(bar);
    EXPECT_LE(bar->top, sheet.Staff(0).topY);
    EXPECT_GE(bar->bottom, sheet.Staff(2).topY + 64);
    // The guides in their own colours.
    auto guide = [](ColorRef c) { return c == 0x80FF; };
    // Positions are turned into rows relative to the current staff, so the first one is selected
    // again after the sheet has been drawn.
    sheet.UseStaff(0);
    EXPECT_EQ(test::InkBox(image, {0, 0, 800, 1000}, [](ColorRef c) { return c == 0xAA00; }),
              (CRect{p.DeviceX(12000) - 1, p.StaffPosToY(Pos(10)), p.DeviceX(12000) + 2, p.StaffPosToY(0x7FF900)}));
    EXPECT_TRUE(test::InkBox(image, {0, 0, 800, 1000}, guide));
    // The title's ink is centred on the page.
    const auto title = test::InkBox(image, {140, 117, 500, 165});
    ASSERT_TRUE(title);
    EXPECT_NEAR((title->left + title->right) / 2, 390, 3);
}

}  // namespace
}  // namespace corv
