#include "app/shell/CViewRuler.h"

#include "platform/gdi/CRecordingDeviceContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

// A view with a Letter page (77 724 x 100 584 units) whose origin lies at (30, 40) view pixels.
class CFakeView : public IRulerHost {
public:
    CPoint RulerScrollPosition() const override { return scroll; }
    CPoint RulerPageOrigin() const override { return {30, 40}; }
    CSize RulerPageSize() const override { return {77724, 100584}; }
    double RulerZoomFactor() const override { return zoom; }
    double RulerUnit() const override { return unit; }
    CSize RulerClientSize() const override { return {420, 320}; }
    void OnRulerMarkerMoved(int identifier, int position) override { moved.emplace_back(identifier, position); }

    CPoint scroll;
    double zoom = 1.0;
    double unit = 91.44;
    std::vector<std::pair<int, int>> moved;
};

struct TScale {
    std::vector<std::pair<int, int>> numbers;  // position along the ruler, number
    int ticks = 0;
};

// Numbers and tick lines (short lines across the middle of the ruler) of a horizontal ruler's recording.
TScale ReadScale(const CRecordingDeviceContext& dc) {
    TScale scale;
    for (const std::string& line : dc.Lines()) {
        int x = 0;
        int y = 0;
        int x2 = 0;
        int y2 = 0;
        int number = 0;
        if (std::sscanf(line.c_str(), "text %d,%d baseline-center \"%d\"", &x, &y, &number) == 3)
            scale.numbers.emplace_back(x, number);
        else if (std::sscanf(line.c_str(), "line %d,%d %d,%d", &x, &y, &x2, &y2) == 4 && x == x2 && y >= 8 && y2 <= 12)
            ++scale.ticks;
    }
    return scale;
}

TEST(CViewRulerTest, ScaleNumbersEveryUnitOrEveryFewUnits) {
    const struct {
        const char* name;
        double zoom;
        double unit;
        int spacing;  // pixels between numbers
        int step;     // units between numbers
        bool ticks;
    } cases[] = {
        {"inches at 100 %", 1.0, 91.44, 91, 1, true},
        {"cm at 100 %", 1.0, 36, 36, 1, true},
        {"cm at 50 %", 0.5, 18, 36, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFakeView view;
        view.zoom = c.zoom;
        view.unit = c.unit;
        CViewRuler ruler(false);
        ruler.SetView(&view);
        CRecordingDeviceContext dc;
        ruler.Draw(dc);
        const TScale scale = ReadScale(dc);
        ASSERT_GE(scale.numbers.size(), 3u);
        // Numbers count whole units away from the page's left edge (view pixel 30).
        EXPECT_NEAR(scale.numbers[2].first - scale.numbers[1].first, c.spacing, 1);
        EXPECT_EQ(scale.numbers[2].second - scale.numbers[1].second, c.step);
        if (c.step == 1) {
            EXPECT_EQ(scale.numbers[0], (std::pair<int, int>{30, 0}));
        }
        EXPECT_EQ(scale.ticks > 0, c.ticks);
    }
}

TEST(CViewRulerTest, DrawsPageBandMarkersAndCornerThroughTheDeviceContext) {
    CFakeView view;
    view.scroll = {10, 0};
    CViewRuler ruler(false);
    ruler.SetView(&view);
    ruler.AddDefaultMarker(9144, 7, true, false);
    CRecordingDeviceContext dc;
    ruler.Draw(dc);
    const std::string text = dc.Text();
    // The band runs from the page's left edge to its right edge: 77 724 units at zoom 1 is 777 pixels.
    EXPECT_NE(text.find("rectangle 20,3-797,17"), std::string::npos) << text;
    // The marker one inch in, apex down in the top half, filled green.
    EXPECT_NE(text.find("brush 00C400\npolygon 111,9 106,4 106,2 116,2 116,4"), std::string::npos) << text;
    EXPECT_NE(text.find("viewport 20,0"), std::string::npos);
    EXPECT_NE(text.find("polyline 18,0 18,18 0,18"), std::string::npos);
}

TEST(CViewRulerTest, DraggingAMarkerPicksMovesAndReportsIt) {
    CFakeView view;
    CViewRuler ruler(false);
    ruler.SetView(&view);
    // At zoom 1 one pixel is 100 units; the page starts at view pixel 30, the scrolled area at client pixel 20.
    ruler.AddDefaultMarker(1000, 1, false, false);
    ruler.AddDefaultMarker(1300, 2, false, false);
    ruler.AddDefaultMarker(1000, 3, true, false);

    // Inner half (y >= 10): both inner markers lie within five pixels of x = 60 (1000 units); the later wins.
    ruler.HitMarker(20 + 30 + 12, 15);
    EXPECT_EQ(ruler.DraggedMarker(), 2);
    // Outer half picks only the outer marker; far away picks none.
    ruler.HitMarker(20 + 30 + 10, 5);
    EXPECT_EQ(ruler.DraggedMarker(), 3);
    ruler.HitMarker(300, 15);
    EXPECT_EQ(ruler.DraggedMarker(), 0);
    ruler.EndDrag();
    EXPECT_TRUE(view.moved.empty());

    ruler.HitMarker(20 + 30 + 13, 15);
    ASSERT_EQ(ruler.DraggedMarker(), 2);
    ruler.DragMarker(20 + 30 + 40);
    EXPECT_EQ(ruler.MarkerPosition(2), 4000);
    // Dragged left of the page's edge the marker stops at 0.
    ruler.DragMarker(5);
    EXPECT_EQ(ruler.MarkerPosition(2), 0);
    ruler.DragMarker(20 + 30 + 25);
    ruler.EndDrag();
    EXPECT_EQ(view.moved, (std::vector<std::pair<int, int>>{{2, 2500}}));
    EXPECT_EQ(ruler.DraggedMarker(), 0);
    EXPECT_EQ(ruler.MarkerPosition(1), 1000);
}

TEST(CViewRulerTest, VerticalRulerReadsTheOtherAxis) {
    CFakeView view;
    view.scroll = {500, 20};
    CViewRuler ruler(true);
    ruler.SetView(&view);
    ruler.AddDefaultMarker(2000, 9, false, true);
    // Page origin y 40, scrolled by 20: 2000 units sit at client y 20 + 20 + 20.
    ruler.HitMarker(15, 60);
    EXPECT_EQ(ruler.DraggedMarker(), 9);
    ruler.HitMarker(5, 60);
    EXPECT_EQ(ruler.DraggedMarker(), 0);
    CRecordingDeviceContext dc;
    ruler.Draw(dc);
    EXPECT_NE(dc.Text().find("viewport 0,20"), std::string::npos);
    EXPECT_NE(dc.Text().find("rectangle 16,35-18,45"), std::string::npos) << dc.Text();
}

}  // namespace
}  // namespace corv
