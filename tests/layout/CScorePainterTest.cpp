/*
 * Checks a score painter against hand-computed numbers: where pages land, how staff steps and y
 * coordinates convert into each other, which colour an element gets, and what reaches the drawing
 * device. Tests that need staves build them through TLaidOut, which sets the zoom, resets the
 * layout, adds a page and its staves, and then computes the typical space. Conversions depend on
 * the staff chosen with SetCurrentObject. Drawing tests attach a device with Begin: the recording
 * device gives a text log for comparing the order and values of calls, and the image surface gives
 * pixels for checking the visible result.
 */
#include "layout/CScorePainter.h"

#include "layout/FakeProperties.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "platform/gdi/qt/CImageSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

constexpr int kPageWidth = 7560;
constexpr int kPageHeight = 10692;

// A painter with one page holding `spaces.size()` five-line staves of one system line, staff numbers 0, 1, ...
// Keys are the addresses of the entries of `keys`.
struct TLaidOut {
    // Declared before the painter because members are initialised in this order: the vector exists
    // when its address is passed on, and it is destroyed after the painter.
    std::vector<tagETextStyle> styles;
    CScorePainter painter{&styles};
    // The constructor takes one address per staff, so a layout can have at most eight staves
    // unless this array grows.
    int keys[8] = {};
    int pageKey = 0;

    // The zoom is a percentage and the same gap is used above and below each staff.
    explicit TLaidOut(std::vector<int> spaces, double zoom = 100, int gap = 360) {
        painter.SetZoom(zoom);
        painter.ResetLayout(1);
        painter.AddPage(&pageKey, kPageWidth, kPageHeight, 720, 720, 720, 720, 0, 0, false);
        for (std::size_t i = 0; i < spaces.size(); ++i) {
            TStaffRegistration r;
            r.staffNumber = static_cast<int>(i);
            r.key = &keys[i];
            r.gapAbove = gap;
            r.gapBelow = gap;
            r.space = spaces[i];
            r.stavesInSystem = static_cast<int>(spaces.size());
            // A single staff is both first and last in its system, since both conditions hold for
            // i == 0 with size 1.
            r.firstInSystem = i == 0;
            r.lastInSystem = i + 1 == spaces.size();
            painter.AddStaff(r);
        }
        // Must follow the loop, because the mean is taken over the staves registered so far.
        painter.ComputeTypicalSpace();
    }
};

// Mode 2 fills a row until a page whose last AddPage argument is true. The second row starts at y
// 3600 + 1371 + 10692 = 15663, and its right page at x 3600 + 7560 + 1371 = 12531.
TEST(CScorePainterTest, FacingPagesMakeRowsOfTwoAfterAHeaderPage) {
    std::vector<tagETextStyle> styles;
    CScorePainter painter(&styles);
    painter.ResetLayout(2);
    int keys[5];
    const struct {
        int role;  // 1 header, 2 left, 3 right
        CPoint origin;
    } pages[] = {
        {1, {3600, 3600}},
        {2, {3600, 3600 + 1371 + kPageHeight}},
        {3, {3600 + kPageWidth + 1371, 3600 + 1371 + kPageHeight}},
        {2, {3600, 3600 + 2 * (1371 + kPageHeight)}},
        {3, {3600 + kPageWidth + 1371, 3600 + 2 * (1371 + kPageHeight)}},
    };
    // Header and right pages end their row, which puts the next left page back at x 3600.
    for (int i = 0; i < 5; ++i)
        painter.AddPage(&keys[i], kPageWidth, kPageHeight, 0, 0, 0, 0, 0, 0, pages[i].role == 1 || pages[i].role == 3);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(painter.GetPageOrigin(i), pages[i].origin);
    }
}

// Modes 0 and 2 put the second page to the right, at x 3600 + 1000 + 1371 = 5971; modes 1 and 3
// put it underneath, at y 3600 + 1371 + 2000 = 6971. Mode 7 adds no offset for the first page.
TEST(CScorePainterTest, PagePlacementByViewMode) {
    const struct {
        std::uint32_t mode;
        CPoint second;  // origin of the second of two pages, the first being 1000 x 2000 and ending no row
    } cases[] = {
        {0, {3600 + 1000 + 1371, 3600}},
        {1, {3600, 3600 + 1371 + 2000}},
        {2, {3600 + 1000 + 1371, 3600}},
        {3, {3600, 3600 + 1371 + 2000}},
        {4, {0, 0}},
        {7, {3600, 3600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<tagETextStyle> styles;
        CScorePainter painter(&styles);
        painter.ResetLayout(c.mode);
        int keys[2];
        painter.AddPage(&keys[0], 1000, 2000, 0, 0, 0, 0, 0, 0, false);
        // Wider but shorter than the first page, so in mode 4 the right extent (3000) must come
        // from this page and the bottom extent (2000) from the other.
        painter.AddPage(&keys[1], 3000, 1500, 0, 0, 0, 0, 0, 0, false);
        EXPECT_EQ(painter.GetPageOrigin(1), c.second);
        if (c.mode == 4) {  // printing: every page at the origin, extents of the largest
            EXPECT_EQ(painter.GetPageOrigin(0), (CPoint{0, 0}));
            EXPECT_EQ(painter.LayoutRight(), 3000);
            EXPECT_EQ(painter.LayoutBottom(), 2000);
        }
    }
}

TEST(CScorePainterTest, StaffSpaceScalesWithZoomAndIsAtLeastTwo) {
    EXPECT_EQ(TLaidOut({180}, 100).painter.GetStaffSpace(), 180);
    // 180 at 1 percent is 1.8, which comes out at the minimum of 2.
    EXPECT_EQ(TLaidOut({180}, 1).painter.GetStaffSpace(), 2);
    EXPECT_EQ(TLaidOut({180}, 10).painter.GetStaffSpace(), 18);
}

// A staff position is a step shifted left by 8, with a fraction in 255ths in the low byte. Step
// 0x8000 is the bottom line and each step up is half a space, so 0x8008 is the top line. Bits
// above the step choose the staff: 0x80000 own, 0x10000 below, 0x200000 above, shifted by 8 along
// with the step.
TEST(CScorePainterTest, StaffPositionsToY) {
    TLaidOut layout({180, 180});
    CScorePainter& p = layout.painter;
    p.SetCurrentObject(&layout.keys[0]);
    const int top = p.Pages()[0].staves[0].topY;
    EXPECT_EQ(top, 3600 + 720 + 360);
    const int bottomLine = p.StaffPosToY(0x8000 << 8);
    EXPECT_EQ(bottomLine, top + 4 * 180);
    // With a space of 180 one step is 90, so the full fraction lands at 5400 - 90 = 5310, the y of
    // step 0x8001.
    EXPECT_EQ(p.StaffPosToY((0x8000 << 8) | 255), bottomLine - 90) << "255/255 of a step is one step";
    EXPECT_EQ(p.StaffPosToY(0x8008 << 8), top);
    // Own-staff selector bits make no difference; below and above pick the neighbour.
    EXPECT_EQ(p.StaffPosToY(0x8000000 | (0x8008 << 8)), top);
    EXPECT_EQ(p.StaffPosToY(0x1000000 | (0x8008 << 8)), p.Pages()[0].staves[1].topY);
    // Above the first staff of the page: that staff, with its gap above subtracted twice.
    EXPECT_EQ(p.StaffPosToY(0x20000000 | (0x8008 << 8)), top - 2 * 360);
    // StepToY takes the step without the fraction byte and subtracts the gap once, giving 4680 -
    // 360 = 4320, where StaffPosToY gives 3960 for the same staff and step.
    EXPECT_EQ(p.StepToY(0x200000 | 0x8008), top - 360);
    EXPECT_NEAR(p.StaffPosToYPrecise(0x8004 << 8), p.StaffPosToY(0x8004 << 8), 0.5);
}

// Converting a step to y and back must return the same step, even where the zoom makes a half
// space fractional: 180 at 13 percent is 23.4, so a step is 11.7 before rounding.
TEST(CScorePainterTest, YToStaffPosRoundTrips) {
    for (double zoom : {100.0, 13.0, 7.5}) {
        TLaidOut layout({180, 180}, zoom);
        CScorePainter& p = layout.painter;
        p.SetCurrentObject(&layout.keys[0]);
        // Runs from six steps below the bottom line to six above the top line, so positions
        // outside the staff are covered too.
        for (int step = 0x7FFA; step <= 0x800E; ++step) {
            SCOPED_TRACE(std::to_string(zoom) + " step " + std::to_string(step));
            const int y = p.StepToY(step | 0x80000);
            // The result carries the own-staff bit and a zero fraction, while YToStepAt returns
            // the bare step.
            EXPECT_EQ(p.YToStaffPos(y, false, 0), (step | 0x80000) << 8);
            EXPECT_EQ(p.YToStepAt(y, 0, 0), step);
            // Above the top line truncation toward zero gives top + 1, top + 3, ... for the lines there.
            if ((step - 0x8000) % 2 == 0) {
                // Lines up to the top one map to themselves. The first line above it, 0x800A,
                // comes back as 0x8009.
                EXPECT_EQ(p.YToLineStep(y), (step <= 0x8008 ? step : step - 1) | 0x80000);
            }
        }
    }
}

// The second argument lets a neighbouring staff claim y; when it is false the current staff keeps
// it, however close the neighbour is.
TEST(CScorePainterTest, YToStaffStepPrefersTheNeighbourStaff) {
    TLaidOut layout({180, 180});
    CScorePainter& p = layout.painter;
    p.SetCurrentObject(&layout.keys[0]);
    const int belowTop = p.Pages()[0].staves[1].topY;
    // The next staff takes y once it lies below that staff's top line.
    EXPECT_EQ(p.YToStaffStep(belowTop, true, 0), p.YToStepAt(belowTop, 0, 0) | 0x80000);
    // Half a space under the next staff's top line is one step down from 0x8008, now counted on
    // that staff and marked 0x10000.
    EXPECT_EQ(p.YToStaffStep(belowTop + 90, true, 0), 0x8007 | 0x10000);
    EXPECT_EQ(p.YToStaffStep(belowTop, false, 0), p.YToStepAt(belowTop, 0, 0) | 0x80000);
    p.SetCurrentObject(&layout.keys[1]);
    // Looking upward the boundary is included: the upper staff's top line already belongs to it
    // and is marked 0x200000.
    EXPECT_EQ(p.YToStaffStep(p.Pages()[0].staves[0].topY, true, 0), 0x8008 | 0x200000);
}

TEST(CScorePainterTest, ColorRule) {
    test::CTestProperties app;
    // Each value encodes its own id, so an expected colour tells which entry was read: 0x050505 is
    // id 1555.
    for (int id = 1552; id <= 1569; ++id)  // distinct bytes per colour, white background
        app.Dword(id, id == 1566 ? 0xFFFFFFU : 0x010101U * static_cast<unsigned>(id - 1550));
    std::vector<tagETextStyle> styles;
    CScorePainter painter(&styles, &app);
    CRecordingDeviceContext dc;
    painter.Begin(&dc, false, false);
    // Blends each byte one part colour to two parts white with integer division, so 0x05 becomes
    // (5 + 510) / 3 = 171, or 0xAB. The division is done before the shift.
    auto faded = [](ColorRef c) {
        ColorRef r = 0;
        for (int shift = 0; shift < 24; shift += 8)
            r |= (((c >> shift) & 0xFF) + 2 * 0xFF) / 3 << shift;
        return r;
    };
    // Voices are zero-based here, so "voice 2" is index 1, and -1 means no voice. Flag 8 stops the
    // fading of voice and highlight colours; the selected and black cases come out unfaded without
    // it. Flag 0x80 beats both selection (0x01) and the explicit colour (0x40).
    const struct {
        const char* name;
        int voice, flags;
        ColorRef expected;
    } cases[] = {
        {"voice 2 faded", 1, 0, faded(0x050505)},  {"voice 2 on the active staff", 1, 8, 0x050505},
        {"black wins", -1, 0x80 | 0x01 | 0x40, 0}, {"no voice: default colour", -1, 8, 0x020202},
        {"selected", 2, 0x01, 0x0E0E0E},           {"highlighted event faded", 0, 0x04, faded(0x111111)},
        {"hidden voice 3", 2, 0x10 | 8, 0x0C0C0C}, {"hidden without voice", -1, 0x10 | 8, 0x080808},
        {"explicit", 0, 0x40 | 8, 0x123456},       {"editing-mode bits ignored", 0, 0x1008, 0x040404},
        {"background", 0, 0x20, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The explicit colour is passed in every case, which also proves that it is ignored unless
        // flag 0x40 asks for it.
        EXPECT_EQ(painter.ColorFor(c.voice, c.flags, 0x123456), c.expected);
    }
    EXPECT_EQ(painter.ColorFor(0, 0x1008, 0), painter.ColorFor(0, 8, 0));
    painter.SetVoiceColors(false);
    EXPECT_EQ(painter.ColorFor(1, 8, 0), 0x020202U) << "voice colours off: the default colour";
}

TEST(CScorePainterTest, DefaultColorsWithoutAStore) {
    std::vector<tagETextStyle> styles;
    CScorePainter painter(&styles);
    CRecordingDeviceContext dc;
    painter.Begin(&dc, false, false);
    EXPECT_EQ(painter.ColorFor(1, 8, 0), 0xCCU);
    EXPECT_EQ(painter.ColorFor(-1, 0, 0), 0xAAAAAAU) << "black blended 1:2 toward white";
    EXPECT_EQ(painter.FaintDefaultColor(), 0xDFDFDFU);
}

// Dropping 100 and 200 leaves (120 + 140) / 2 = 130. With just two staves nothing would remain to
// average, and the result is 100. With no staves it is the largest 32-bit int.
TEST(CScorePainterTest, TypicalSpaceIsTheMeanWithoutTheExtremes) {
    EXPECT_EQ(TLaidOut({100, 120, 140, 200}).painter.TypicalSpace(), 130);
    EXPECT_EQ(TLaidOut({100, 200}).painter.TypicalSpace(), 100);
    std::vector<tagETextStyle> styles;
    CScorePainter empty(&styles);
    empty.ComputeTypicalSpace();
    EXPECT_EQ(empty.TypicalSpace(), 2147483647);
}

TEST(CScorePainterTest, PushesAndPopsRestoreTheDeviceState) {
    TLaidOut layout({180});
    CRecordingDeviceContext dc;
    layout.painter.Begin(&dc, false, false);
    // One push sets pen, brush and text colour, and popping it restores them in reverse order. The
    // raster operation is popped first because it was pushed last.
    layout.painter.PushColor(8, 1, 0);
    layout.painter.PushRop(kRopXorPen);
    layout.painter.PopRops(1);
    layout.painter.PopColor(1);
    layout.painter.End();
    EXPECT_EQ(dc.Text(),
              "pen 0000CC width 0 style 0\nbrush 0000CC\ntext-color 0000CC\nrop 7\nrop 13\n"
              "text-color 000000\nbrush FFFFFF\npen 000000 width 0 style 0\n");
    // Nothing is drawn or pushed once the device is detached.
    layout.painter.PushColor(8, 1, 0);
    // Three lines for the colour, one for each raster operation change and three for the restore
    // make eight; the push after End must add none.
    EXPECT_EQ(dc.Lines().size(), 8U);
}

TEST(CScorePainterTest, ClipToColumns) {
    TLaidOut layout({180}, 10);
    CRecordingDeviceContext dc;
    CScorePainter& p = layout.painter;
    p.Begin(&dc, false, false);
    dc.SetViewportOrigin({5, 7});
    p.SetOriginX(100);
    // Column edges are shifted by the origin, scaled, then moved by the viewport: (0 + 100) / 10 +
    // 5 = 15 and (400 + 100) / 10 + 5 = 55. The vertical range starts at the viewport's y of 7 and
    // is 32000 high.
    const std::pair<int, int> columns[] = {{0, 400}, {1000, 1200}};
    p.ClipToColumns(columns);
    // An empty list clips everything away, unlike ResetClip, which removes the clip.
    p.ClipToColumns({});
    p.ResetClip();
    EXPECT_EQ(dc.Text(), "viewport 5,7\nclip 15,7-55,32007 115,7-135,32007\nclip nothing\nclip off\n");
}

TEST(CScorePainterTest, ClipToNoColumnsDrawsNothing) {
    TLaidOut layout({180}, 10);
    CImageSurface image(60, 40);
    CScorePainter& p = layout.painter;
    p.Begin(&image.DeviceContext(), false, false);
    p.ClipToColumns({});
    image.DeviceContext().FillRect({0, 0, 60, 40}, 0);
    EXPECT_EQ(image.Pixel(30, 20), 0xFFFFFFU);
    p.ResetClip();
    // Repeating the same fill shows that it does reach this pixel, so the white result above was
    // due to the clip.
    image.DeviceContext().FillRect({0, 0, 60, 40}, 0);
    EXPECT_EQ(image.Pixel(30, 20), 0U);
}

TEST(CScorePainterTest, SelectionFrameInvertsAndRestores) {
    TLaidOut layout({180});
    CImageSurface image(80, 60);
    CScorePainter& p = layout.painter;
    p.Begin(&image.DeviceContext(), false, false);
    // The second frame's bands cross this square, so the restore is checked over a colour as well
    // as over white.
    image.DeviceContext().FillRect({10, 10, 30, 30}, 0x203040);
    const CRect frame{5, 5, 50, 40};
    const CRect other{20, 20, 70, 55};
    const CRect clip{0, 0, 80, 60};
    p.FillSelectionRegion(frame, 3, 3, &other, 2, 2, clip, clip);
    EXPECT_NE(image.Pixel(6, 6), 0xFFFFFFU) << "inside the first band";
    EXPECT_EQ(image.Pixel(25, 25), 0x203040U) << "inside both frames, outside both bands";
    EXPECT_EQ(image.Pixel(48, 21), 0xFFFFFFU) << "where the two bands overlap the exclusive-or leaves the pixel";
    // The same call with the same arguments undoes the first, since a second exclusive-or cancels
    // it. Changing any rectangle or width between the two would leave traces.
    p.FillSelectionRegion(frame, 3, 3, &other, 2, 2, clip, clip);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(image.Pixel(x, y), (x >= 10 && x < 30 && y >= 10 && y < 30) ? 0x203040U : 0xFFFFFFU)
                << x << "," << y;
}

TEST(CScorePainterTest, PagesInDeviceUnits) {
    TLaidOut layout({180}, 10);
    CScorePainter& p = layout.painter;
    // At 10 percent the origin 3600 becomes 360, the width 7560 becomes 756 and the height 10692
    // is cut to 1069.
    EXPECT_EQ(p.GetPageRect(0), (CRect{360, 360, 360 + 756, 360 + 1069}));
    EXPECT_EQ(p.GetPageRectWithShadow(0), (CRect{360, 360, 45 + 360 + 756 + 1, 45 + 360 + 1069 + 1}));
    // Only page 0 exists; an index past the end yields an empty rectangle or a zero point.
    EXPECT_EQ(p.GetPageRect(3), CRect{});
    EXPECT_EQ(p.GetPageDeviceOrigin(3), CPoint{});
    // The point is in unzoomed layout units, unlike the rectangles above.
    EXPECT_EQ(p.PageAtPoint({3600, 3600}), 0);
    EXPECT_EQ(p.PageAtPoint({3600 + kPageWidth, 3600}), -1) << "the right edge is outside";
    const std::pair<int, int> span{100, 200};
    const CRect visible{0, 0, 50, 50};
    const CRect farAway{5000, 0, 6000, 50};
    p.SetOriginX(0);
    // The span 100 to 200 scales to 10 to 20 on the device, inside the first rectangle and far
    // left of the second. A null span counts as visible.
    EXPECT_TRUE(p.IsSpanVisible(&span, &visible));
    EXPECT_FALSE(p.IsSpanVisible(&span, &farAway));
    EXPECT_TRUE(p.IsSpanVisible(nullptr, &farAway));
}

TEST(CScorePainterTest, UnregisteredObjectSelectsTheFirstStaff) {
    TLaidOut layout({180, 150});
    int stranger = 0;
    // Selecting the second staff first makes the later return to 180 a real change.
    layout.painter.SetCurrentObject(&layout.keys[1]);
    EXPECT_EQ(layout.painter.GetStaffSpace(), 150);
    EXPECT_EQ(layout.painter.SetCurrentObject(&stranger), &stranger);
    EXPECT_EQ(layout.painter.GetStaffSpace(), 180);
    // The unknown pointer is still remembered as the current object, although the measurements
    // come from the first staff.
    EXPECT_EQ(layout.painter.GetCurrentObject(), &stranger);
}

}  // namespace
}  // namespace corv
