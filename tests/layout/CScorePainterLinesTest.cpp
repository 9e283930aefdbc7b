// The painter's lines and spanning words: transcripts for exact geometry and clipping, and the lines sheet on an
// offscreen image for where the ink lands.

#include "layout/CScorePainter.h"
#include "layout/PainterSheets.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "platform/gdi/qt/CImageSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace corv {
namespace {

using test::Pos;
using test::TSheet;

constexpr int kWide = 1 << 20;

struct TRecorded : test::TRecordedSheet {
    TRecorded() : TRecordedSheet(800, 400, 2) {}
};

TEST(CScorePainterLinesTest, ArcOfNoLengthDrawsNothingAndANarrowOneIsAPlainCurve) {
    TRecorded r;
    const CPoint closed[] = {{800, Pos(9)}, {2400, Pos(14)}, {5600, Pos(14)}, {800, Pos(9)}};
    r.p.DrawArc(closed, -kWide, kWide);
    EXPECT_TRUE(test::LinesStartingWith(r.dc, "line").empty());
    EXPECT_TRUE(test::LinesStartingWith(r.dc, "bezier").empty());
    // A staff space of 5 pixels gives a width of 1: the plain curve.
    TSheet small(800, 400, 1);
    small.painter.SetZoom(0.8);
    small.painter.ResetLayout(4);
    small.painter.AddPage(&small.pageKey, 32000, 16000, 1600, 1600, 1600, 1600, 0, 0, false);
    TStaffRegistration reg;
    reg.key = &small.staffKeys[0];
    reg.space = 640;
    small.painter.AddStaff(reg);
    CRecordingDeviceContext dc;
    small.painter.Begin(&dc, false, false);
    small.UseStaff(0);
    const CPoint arc[] = {{800, Pos(9)}, {2400, Pos(14)}, {5600, Pos(14)}, {7200, Pos(9)}};
    small.painter.DrawArc(arc, -kWide, kWide);
    EXPECT_EQ(test::LinesStartingWith(dc, "bezier").size(), 1U);
    EXPECT_EQ(test::LinesStartingWith(dc, "clip ").size(), 2U);
    EXPECT_EQ(dc.Lines().back(), "clip off");
    small.painter.End();
}

TEST(CScorePainterLinesTest, ThickCurveStartsAndEndsInAPointAndIsDrawnTheSameEveryTime) {
    CRecordingDeviceContext first;
    CRecordingDeviceContext second;
    const CPoint curve[] = {{10, 50}, {40, 10}, {120, 10}, {150, 50}};
    CScorePainter::DrawThickBezier(first, curve, 4, true);
    CScorePainter::DrawThickBezier(second, curve, 4, true);
    ASSERT_FALSE(first.Lines().empty());
    EXPECT_EQ(first.Text(), second.Text());
    // The first segments leave P0 itself; the last reach P3.
    EXPECT_EQ(first.Lines().front().rfind("line 10,50 ", 0), 0U) << first.Lines().front();
    EXPECT_NE(first.Text().find(" 150,50\n"), std::string::npos);
    // Nothing strays outside the curve's hull widened by the stroke.
    for (const std::string& line : first.Lines()) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "line %d,%d %d,%d", &x1, &y1, &x2, &y2), 4) << line;
        for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            EXPECT_GE(x, 8);
            EXPECT_LE(x, 152);
            EXPECT_GE(y, 17);
            EXPECT_LE(y, 52);
        }
    }
    // Absurd widths draw nothing; a cusp (all points equal but the last) still ends at P3.
    CRecordingDeviceContext none;
    CScorePainter::DrawThickBezier(none, curve, 1e9, true);
    CScorePainter::DrawThickBezier(none, curve, std::nan(""), true);
    EXPECT_TRUE(none.Lines().empty());
}

TEST(CScorePainterLinesTest, BeamsStackOneSpacingApartAndClipToTheirPiece) {
    TRecorded r;
    r.p.DrawBeam(3, 4800, 256, 9600, 9600, 14400, Pos(10), false, false);
    const std::vector<std::string> polygons = test::LinesStartingWith(r.dc, "polygon");
    ASSERT_EQ(polygons.size(), 3U);
    const int left = r.p.DeviceX(9600);
    const int right = r.p.DeviceX(14400);
    // The first beam's top at pos, the next ones 375 units (1.46 steps) lower each.
    for (int i = 0; i < 3; ++i) {
        const int pos = Pos(10) - 375 * i;
        const std::string expected = "polygon " + std::to_string(left) + "," + std::to_string(r.p.StaffPosToY(pos)) +
                                     " " + std::to_string(right) + "," + std::to_string(r.p.StaffPosToY(pos + 256));
        EXPECT_EQ(polygons[static_cast<std::size_t>(i)].rfind(expected, 0), 0U)
            << polygons[static_cast<std::size_t>(i)];
    }
    // Grace beams: 187 units apart and 93 thick; below their notes the first sits half a spacing higher.
    r.dc.Clear();
    r.p.DrawBeam(2, 2400, 0, 16000, -kWide, kWide, Pos(10), true, true);
    const std::vector<std::string> grace = test::LinesStartingWith(r.dc, "polygon");
    ASSERT_EQ(grace.size(), 2U);
    const int gx = r.p.DeviceX(16000);
    for (int i = 0; i < 2; ++i) {
        const int pos = Pos(10) + 93 + 187 * i;
        const std::string& polygon = grace[static_cast<std::size_t>(i)];
        EXPECT_EQ(polygon.rfind("polygon " + std::to_string(gx) + "," + std::to_string(r.p.StaffPosToY(pos)), 0), 0U)
            << polygon;
        EXPECT_NE(polygon.find(" " + std::to_string(gx) + "," + std::to_string(r.p.StaffPosToY(pos - 93))),
                  std::string::npos)
            << polygon;
    }
    r.dc.Clear();
    r.p.DrawBeamSegment(4800, 0, 9600, 12000, 12000, Pos(10), false, false);
    r.p.DrawBeamSegment(0, 0, 9600, 0, 12000, Pos(10), false, false);
    r.p.DrawBeam(-5, 4800, 0, 9600, 0, 12000, Pos(10), false, false);
    EXPECT_TRUE(r.dc.Lines().empty()) << "empty clip range, no length, no beams";
    // Positions of a damaged score at the end of the int range: drawn somewhere, without overflowing.
    r.p.DrawBeamSegment(2000000000, 2000000000, 2000000000, 0, 12000, 2000000000, false, false);
    r.dc.Clear();
    // Tremolo beams upward: inner beams after the first, narrowed by half a space at both clip ends.
    r.p.DrawTremoloBeams(2, 2400, 0, 20000, 20000, 22400, Pos(5), true);
    const std::vector<std::string> clips = test::LinesStartingWith(r.dc, "clip ");
    ASSERT_EQ(clips.size(), 4U);  // clip and clip off per beam
    EXPECT_EQ(clips[0].rfind("clip " + std::to_string(r.p.DeviceX(20000)) + ",", 0), 0U) << clips[0];
    EXPECT_EQ(clips[2].rfind("clip " + std::to_string(r.p.DeviceX(20000) + 8) + ",", 0), 0U) << clips[2];
}

TEST(CScorePainterLinesTest, HairpinSplitOverTwoPiecesDrawsOneWedgeInTwoClips) {
    TRecorded r;
    r.p.DrawHairpin(24000, 24000, 28000, 32000, true, Pos(-4), Pos(-7));
    r.p.DrawHairpin(24000, 28000, 32000, 32000, true, Pos(-4), Pos(-7));
    const std::vector<std::string> wedges = test::LinesStartingWith(r.dc, "polyline");
    ASSERT_EQ(wedges.size(), 2U);
    EXPECT_EQ(wedges[0], wedges[1]);
    const int x0 = r.p.DeviceX(24000);
    const int x1 = r.p.DeviceX(32000);
    const int y1 = r.p.StaffPosToY(Pos(-4));
    const int m = (y1 + r.p.StaffPosToY(Pos(-7))) / 2;
    EXPECT_EQ(wedges[0], "polyline " + std::to_string(x1) + "," + std::to_string(2 * m - y1) + " " +
                             std::to_string(x0) + "," + std::to_string(m) + " " + std::to_string(x1) + "," +
                             std::to_string(y1));
    // Width 2 (zoom 2.5 x 0.91) in the colour of the pen in use; the pen comes back afterwards.
    EXPECT_EQ(test::LinesStartingWith(r.dc, "pen").front(), "pen 000000 width 2 style 0");
    EXPECT_EQ(test::LinesStartingWith(r.dc, "pen").back(), "pen 000000 width 0 style 0");
}

TEST(CScorePainterLinesTest, TupletLabelsSitOnTheNotesSideOrOutside) {
    const struct {
        const char* name;
        int pos;
        int type;
        bool inside;
        const char* align;
        int dy;  // label y minus the bracket's middle, in pixels (s = 16)
    } cases[] = {
        {"below, inside", Pos(-4), 0, true, "baseline-center", -8},
        {"above, inside", Pos(11), 1, true, "top-center", 8},
        {"below, outside", Pos(-4), 0, false, "top-center", 8},
        {"above, outside", Pos(11), 0, false, "baseline-center", -8},
        {"curve above, outside: a space above", Pos(11), 2, false, "baseline-center", -16},
        {"no bracket", Pos(11), 3, false, "baseline-center", -8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecorded r;
        r.p.DrawTuplet(4000, c.pos, -kWide, kWide, 7200, c.pos, "3", c.type, false, c.inside);
        const int x = (r.p.DeviceX(4000) + r.p.DeviceX(7200)) / 2;
        const int m = r.p.StaffPosToY(c.pos);
        const std::vector<std::string> texts = test::LinesStartingWith(r.dc, "text ");
        ASSERT_EQ(texts.size(), 1U);
        EXPECT_EQ(texts[0], "text " + std::to_string(x) + "," + std::to_string(m + c.dy) + " " + c.align + " \"3\"");
        EXPECT_EQ(test::LinesStartingWith(r.dc, "polygon").size(), c.type < 2 ? 1U : 0U);
        if (c.type == 2) {
            EXPECT_FALSE(test::LinesStartingWith(r.dc, "line").empty());
        }
    }
}

TEST(CScorePainterLinesTest, OttavaTrillGlissandoAndPedal) {
    TRecorded r;
    const int s = 16;
    // 8va above: word, dashes after a gap of 4 spaces, the end tick one step toward the staff.
    r.p.DrawOttava(true, 800, -kWide, kWide, 12000, true, Pos(12));
    const int y = r.p.StaffPosToY(Pos(12));
    const int x = r.p.DeviceX(800);
    const int xEnd = r.p.DeviceX(12000);
    EXPECT_EQ(
        r.dc.Text().find("pen 000000 width 0 style 1\nline " + std::to_string(x + 4 * s) + "," + std::to_string(y) +
                         " " + std::to_string(xEnd) + "," + std::to_string(y) + "\npen 000000 width 0 style 0\nline " +
                         std::to_string(xEnd) + "," + std::to_string(y) + " " + std::to_string(xEnd) + "," +
                         std::to_string(r.p.StaffPosToY(Pos(11)))) != std::string::npos,
        true)
        << r.dc.Text();
    // A trill ending within two spaces of its sign has no wave.
    r.dc.Clear();
    r.p.DrawTrill(true, 800, -kWide, kWide, 800 + 2 * s * 40, Pos(12), 0);
    EXPECT_EQ(test::LinesStartingWith(r.dc, "text ").size(), 1U);
    EXPECT_TRUE(test::LinesStartingWith(r.dc, "clip").empty());
    r.dc.Clear();
    r.p.DrawTrill(false, 800, -kWide, kWide, 800 + 10 * s * 40, Pos(12), 0);
    EXPECT_GT(test::LinesStartingWith(r.dc, "text ").size(), 3U) << "the wave's periods";
    // Pedal: a diagonal from the line level, not a horizontal line; without changes, hooks at both ends.
    r.dc.Clear();
    r.p.DrawPedalLine(800, -kWide, kWide, 8000, Pos(-6), Pos(-3));
    const int yl = r.p.StaffPosToY(Pos(-6));
    const int ye = r.p.StaffPosToY(Pos(-3));
    const int a = r.p.DeviceX(800);
    const int b = r.p.DeviceX(8000);
    auto pt = [](int px, int py) { return " " + std::to_string(px) + "," + std::to_string(py); };
    EXPECT_EQ(test::LinesStartingWith(r.dc, "polyline"),
              std::vector<std::string>{"polyline" + pt(a, ye) + pt(a, yl) + pt(b, ye) + pt(b, yl)});
    r.dc.Clear();
    r.p.DrawPedalSteps(800, 800, 8000, 8000, Pos(-6), Pos(-3), {});
    EXPECT_EQ(test::LinesStartingWith(r.dc, "polyline"),
              std::vector<std::string>{"polyline" + pt(a, ye) + pt(a, yl) + pt(b, yl) + pt(b, ye)});
    r.dc.Clear();
    const int offsets[] = {2400};
    r.p.DrawPedalSteps(800, 800, 8000, 8000, Pos(-6), Pos(-3), offsets);
    const int t = r.p.DeviceX(800 + 2400);
    EXPECT_EQ(test::LinesStartingWith(r.dc, "polyline"),
              std::vector<std::string>{"polyline" + pt(a, ye) + pt(a, yl) + pt(t - s, yl) + pt(t, (yl + ye) / 2) +
                                       pt(t + s, yl) + pt(b, yl) + pt(b, ye)});
    // Glissando: a straight line, pen of the text colour 0.05 pixels wide at this zoom (0: one pixel).
    r.dc.Clear();
    r.p.DrawGlissando(800, Pos(1), 4000, Pos(7), -kWide, kWide);
    EXPECT_EQ(test::LinesStartingWith(r.dc, "line"),
              std::vector<std::string>{"line" + pt(a, r.p.StaffPosToY(Pos(1))) +
                                       pt(r.p.DeviceX(4000), r.p.StaffPosToY(Pos(7)))});
}

TEST(CScorePainterLinesTest, CrescendoWordOnTheFirstPieceDashesOnlyWhenShown) {
    TRecorded r;
    // Continued on a second line: no word there, the dashes only when the continuation is shown.
    r.p.DrawCrescendoText(800, Pos(-5), true, 8, false, 800, 4000, 16000, 16000);
    EXPECT_TRUE(r.dc.Lines().empty());
    r.p.DrawCrescendoText(800, Pos(-5), true, 8, true, 800, 4000, 16000, 16000);
    EXPECT_TRUE(test::LinesStartingWith(r.dc, "text ").empty());
    EXPECT_EQ(test::LinesStartingWith(r.dc, "line").size(), 2U) << "dashes and the end tick";
    // The first piece: word and, gap of 10 spaces later, the dashes in the hidden colour.
    r.dc.Clear();
    r.p.DrawCrescendoText(800, Pos(-5), true, 8, true, 800, 800, 16000, 16000);
    EXPECT_EQ(test::LinesStartingWith(r.dc, "text ").size(), 1U);
    EXPECT_EQ(test::LinesStartingWith(r.dc, "pen").front(), "pen 999999 width 0 style 0");
    EXPECT_EQ(
        test::LinesStartingWith(r.dc, "line").front().rfind("line " + std::to_string(r.p.DeviceX(800) + 160) + ",", 0),
        0U);
    // A custom text's gap is its length in characters (code points) times the space.
    r.dc.Clear();
    r.p.DrawTempoChangeCustomText(800, Pos(-5), "rall\xC3\xA9", 8, true, 800, 800, 16000, 16000);
    EXPECT_EQ(test::LinesStartingWith(r.dc, "line")
                  .front()
                  .rfind("line " + std::to_string(r.p.DeviceX(800) + 5 * 16) + ",", 0),
              0U);
}

TEST(CScorePainterLinesTest, DashedLinesAreTheSameEveryTimeAndNeverEndless) {
    TRecorded r;
    r.p.DrawDashedLine(0, 0, 20, 5, 4);
    EXPECT_EQ(test::LinesStartingWith(r.dc, "line"),
              (std::vector<std::string>{"line 0,0 4,1", "line 8,2 12,3", "line 16,4 20,5"}));
    r.dc.Clear();
    r.p.DrawDashedLine(3, 20, 0, 0, 6);  // along y, upward
    EXPECT_EQ(test::LinesStartingWith(r.dc, "line"), (std::vector<std::string>{"line 3,20 3,14", "line 2,8 1,2"}));
    r.dc.Clear();
    r.p.DrawDashedLine(5, 5, 5, 5, 4);
    r.p.DrawDashedLine(0, 0, 100, 0, 0);
    r.p.DrawDashedLine(0, 0, 100, 0, -3);
    EXPECT_TRUE(r.dc.Lines().empty());
    r.p.DrawDashedLine(-2000000000, 0, 2000000000, 0, 1);
    EXPECT_EQ(test::LinesStartingWith(r.dc, "line").size(), 65536U) << "a bounded number of dashes";
    r.dc.Clear();
    r.p.DrawDashedLine(0, -2000000000, 10, 2000000000, 2000000000);
    EXPECT_EQ(test::LinesStartingWith(r.dc, "line").size(), 2U);
}

TEST(CScorePainterLinesTest, ArpeggioRestoresTheCurrentStaff) {
    TRecorded r;
    r.sheet.UseStaff(1);
    r.p.DrawArpeggio(800, &r.sheet.staffKeys[0], Pos(4), &r.sheet.staffKeys[1], Pos(4), true);
    EXPECT_EQ(r.p.GetCurrentObject(), &r.sheet.staffKeys[1]);
    EXPECT_EQ(r.p.StepToY(test::Step(8)), r.sheet.Staff(1).topY);
    EXPECT_FALSE(test::LinesStartingWith(r.dc, "text ").empty());
}

class CScorePainterLinesPixelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::PrepareQtDrawing(CORV_FONT_DIR)); }
};

TEST_F(CScorePainterLinesPixelTest, LinesSheetPutsInkWhereTheOperationsSay) {
    TSheet sheet(test::kLinesSheetWidth, test::kLinesSheetHeight, 2);
    CImageSurface image(test::kLinesSheetWidth, test::kLinesSheetHeight);
    test::DrawLinesSheet(sheet, image.DeviceContext());
    EXPECT_TRUE(image.SavePng(CORV_TEST_OUTPUT_DIR "/lines-sheet.png"));
    CScorePainter& p = sheet.painter;
    sheet.UseStaff(0);
    // The slur: from its end points up to about three quarters of the way to its control points' height.
    const auto slur = test::InkBox(image, {p.DeviceX(800) - 3, 0, p.DeviceX(7200) + 3, 118});
    ASSERT_TRUE(slur);
    EXPECT_NEAR(slur->left, p.DeviceX(800), 2);
    EXPECT_NEAR(slur->right, p.DeviceX(7200) + 1, 2);
    EXPECT_NEAR(slur->bottom, p.StaffPosToY(Pos(9)) + 1, 2);
    EXPECT_NEAR(slur->top, p.StaffPosToY(Pos(9)) - 0.75 * 5 * 8 - 1, 2);
    // The beams' left column: three beams from the top one's upper edge to the lowest one's lower edge.
    const int beamX = p.DeviceX(9600) + 2;
    const auto beams = test::InkBox(image, {beamX, 40, beamX + 1, 118});
    ASSERT_TRUE(beams);
    EXPECT_NEAR(beams->top, p.StaffPosToY(Pos(10)), 1);
    // Between the first beam and the second the paper shows.
    const int gapTop = p.StaffPosToY(Pos(10) - 187) + 1;
    const int gapBottom = p.StaffPosToY(Pos(10) - 375) - 1;
    ASSERT_LT(gapTop, gapBottom);
    EXPECT_FALSE(test::InkBox(image, {beamX, gapTop, beamX + 1, gapBottom}));
    // The hairpin spans both pieces' clips without a gap at the split.
    const int split = p.DeviceX(28000);
    EXPECT_TRUE(test::InkBox(image, {split - 1, 190, split + 1, 260}));
    const auto hairpin = test::InkBox(image, {p.DeviceX(24000) - 5, 190, p.DeviceX(32000) + 5, 260});
    ASSERT_TRUE(hairpin);
    EXPECT_NEAR(hairpin->left, p.DeviceX(24000), 1);
    EXPECT_EQ(hairpin->right, p.DeviceX(32000)) << "cut at the second piece's clip";
    // The pedal line's notch tips rise halfway to the end level.
    sheet.UseStaff(1);
    const int notch = p.DeviceX(800 + 4000);
    const auto tip = test::InkBox(image, {notch - 1, 420, notch + 1, 519});
    ASSERT_TRUE(tip);
    EXPECT_NEAR(tip->top, (p.StaffPosToY(Pos(-6)) + p.StaffPosToY(Pos(-3))) / 2, 1);
}

}  // namespace
}  // namespace corv
