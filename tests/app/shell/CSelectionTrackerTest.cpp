// The tracker's own drawing, recorded: the selection frame drawn not-XOR at the unscrolled origin, the line of the
// line, brush and deskew tools, and the device context's state given back after each.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/shell/CSelectionTracker.h"
#include "platform/gdi/CRecordingDeviceContext.h"

namespace corv {
namespace {

TEST(CSelectionTrackerTest, TheOutlineIsANotXorFrameAtTheUnscrolledOrigin) {
    CRecordingDeviceContext dc;
    dc.SetViewportOrigin(CPoint{-30, -40});
    dc.SetRop2(kRopCopyPen);
    dc.Clear();
    CSelectionTracker tracker;
    // A rectangle dragged up and to the left keeps its corners as dragged.
    tracker.Set(60, 50, 10, 20);
    tracker.DrawOutline(dc);
    EXPECT_EQ(dc.Text(), "rop 10\nviewport 0,0\npolyline 60,50 10,50 10,20 60,20 60,50\nviewport -30,-40\nrop 13\n");
    EXPECT_EQ(dc.GetViewportOrigin(), (CPoint{-30, -40}));

    // An empty rectangle draws nothing and changes nothing.
    for (const auto& [left, top, right, bottom] : {std::array{5, 5, 5, 40}, std::array{5, 5, 40, 5}}) {
        dc.Clear();
        tracker.Set(left, top, right, bottom);
        tracker.DrawOutline(dc);
        EXPECT_TRUE(dc.Lines().empty()) << left << "," << top << "-" << right << "," << bottom;
    }
}

TEST(CSelectionTrackerTest, ALineKeepsItsDirectionAndGivesThePenAndModeBack) {
    struct TCase {
        int width;
        ColorRef colour;
        int mode;
        const char* pen;
    };
    // The line tool's feedback, a brush stroke in the pen colour, the deskew line in red.
    const TCase cases[] = {{3, 0x000000, kRopNotXorPen, "pen 000000 width 3 style 0"},
                           {2, 0xFFFFFF, kRopCopyPen, "pen FFFFFF width 2 style 0"},
                           {1, 0x0000FF, kRopNotXorPen, "pen 0000FF width 1 style 0"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.pen);
        CRecordingDeviceContext dc;
        dc.SelectPen(CPenSpec{0x123456, 1, PenStyle::Dash});
        dc.SetRop2(kRopXorPen);
        dc.Clear();
        CSelectionTracker tracker;
        tracker.Set(300, 210, 100, 200);  // drawn right to left
        tracker.DrawAsLine(dc, c.width, c.colour, c.mode);
        EXPECT_EQ(dc.Text(), std::string(c.pen) + "\nrop " + std::to_string(c.mode) +
                                 "\nline 300,210 100,200\nrop 7\npen 123456 width 1 style 1\n");
    }
}

}  // namespace
}  // namespace corv
