// The velocity and tempo lanes drawn over a laid-out two-staff line, on an offscreen image and on the recording
// device: bars as high as the velocities, the tempo graph stepping at a metronome mark.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "interchange/musicxml/ScoreBuilder.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePage.h"
#include "layout/CScorePainter.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/PageRendering.h"
#include "layout/PainterSheets.h"
#include "layout/VelocityTempoLanes.h"
#include "model/CMeasure.h"
#include "model/CScore.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// A guide's colour, not the black and grey of the music nor the white of the paper.
bool Coloured(ColorRef pixel) {
    const int r = static_cast<int>(pixel & 0xFF);
    const int g = static_cast<int>((pixel >> 8) & 0xFF);
    const int b = static_cast<int>((pixel >> 16) & 0xFF);
    return std::max({r, g, b}) - std::min({r, g, b}) > 100;
}

// Two staves of two bars, a chord at the start and in the middle of every bar; the first staff's first chord is
// played at 127 and its second at 20; a metronome mark of 60 starts the second bar of the first staff.
struct TLanePage {
    test::CScoreBuilder b;
    TLanePage() {
        b.AddPart(2, 2);
        for (int staff = 0; staff < 2; ++staff)
            for (int bar = 0; bar < 2; ++bar)
                for (std::int32_t position : {0x0400, 0x4400})
                    b.Chord(staff, bar, position, CDurationChunk::kQuarter, {test::kG4});
        b.Metronome(0, 1, 0x0400, CDurationChunk::kQuarter, 0, 60);
        b.Finish();
        b.Event(0, 0, 0x0400).SetNotesVelocityWithUndo(nullptr, 127);
        b.Event(0, 0, 0x4400).SetNotesVelocityWithUndo(nullptr, 20);
        b.Score().Repaginate();
    }
    const CScorePage& Page() { return *b.Score().GetPageAt(0); }
};

TEST(ControllerLaneDrawing, BarsAndStepsStandWhereTheVelocitiesAndTemposSay) {
    TLanePage lanes;
    const CScorePage& page = lanes.Page();
    const CSystemLayout& line = *page.GetLine(0);
    ASSERT_EQ(line.GetStaffCount(), 2);
    test::CPageRenderer renderer(lanes.b.Score(), 2.5);
    CImageSurface image(renderer.PixelWidth(page), renderer.PixelHeight(page));
    renderer.Draw(page, image.DeviceContext());
    CScorePainter& painter = renderer.Painter();
    CStaffLayout& top = *line.GetStaff(0);
    painter.Begin(&image.DeviceContext(), false, false);
    for (int s = 0; s < line.GetStaffCount(); ++s)
        line.GetStaff(s)->DrawVelocityLane(painter);
    top.DrawTempoLane(painter, line.GetRecords(), line.GetFirstSystem());
    painter.End();
    image.SavePng(std::filesystem::path(CORV_TEST_OUTPUT_DIR) / "controller-lanes.png");

    painter.SetCurrentObject(&top);
    painter.UseStaffOrigin();
    const auto barX = [&](const CVerticalEventChunk& event) {
        const int box = top.GetLayoutBoxIndices()[static_cast<std::size_t>(top.FindVelocityBox(event))];
        return painter.DeviceX(lanes.b.Score().GetLayoutBoxPool()[box].GetX1() - 2);
    };
    // The loud chord's bar reaches above velocity 70, the soft one's stops below it; both reach down to 10.
    const int loud = barX(lanes.b.Event(0, 0, 0x0400));
    const int soft = barX(lanes.b.Event(0, 0, 0x4400));
    EXPECT_TRUE(Coloured(image.Pixel(loud, painter.StaffPosToY(VelocityLevel(70)))));
    EXPECT_FALSE(Coloured(image.Pixel(soft, painter.StaffPosToY(VelocityLevel(70)))));
    EXPECT_TRUE(Coloured(image.Pixel(soft, painter.StaffPosToY(VelocityLevel(10)))));

    // The tempo graph: 120 over the first bar, 60 after the mark.
    const std::int32_t firstBar = top.GetMeasures()[0]->GetSystemWidth();
    const std::int32_t secondBar = top.GetMeasures()[1]->GetSystemWidth();
    // Three eighths into a bar: clear of the chords and their bars.
    const int early = painter.DeviceX(firstBar * 3 / 8);
    const int late = painter.DeviceX(firstBar + secondBar * 3 / 8);
    const auto inkNear = [&](int x, int y) {
        return Coloured(image.Pixel(x, y - 1)) || Coloured(image.Pixel(x, y)) || Coloured(image.Pixel(x, y + 1));
    };
    EXPECT_TRUE(inkNear(early, painter.StaffPosToY(TempoLevel(120))));
    EXPECT_FALSE(inkNear(early, painter.StaffPosToY(TempoLevel(60))));
    EXPECT_TRUE(inkNear(late, painter.StaffPosToY(TempoLevel(60))));
    EXPECT_FALSE(inkNear(late, painter.StaffPosToY(TempoLevel(120))));
}

TEST(ControllerLaneDrawing, ALineWithoutMarksDrawsOneSegment) {
    TLanePage lanes;
    const CSystemLayout& line = *lanes.Page().GetLine(0);
    CStaffLayout& second = *line.GetStaff(1);
    test::CPageRenderer renderer(lanes.b.Score(), 1);
    CRecordingDeviceContext dc;
    renderer.Draw(lanes.Page(), dc);
    dc.Clear();
    CScorePainter& painter = renderer.Painter();
    painter.Begin(&dc, false, false);
    // The second row draws the line's graph too: one mark, so two flat segments and one step.
    second.DrawTempoLane(painter, line.GetRecords(), line.GetFirstSystem());
    const std::size_t withMark = test::LinesStartingWith(dc, "fill").size();
    dc.Clear();
    CStaffLayout& top = *line.GetStaff(0);
    ASSERT_TRUE(top.DeleteTempoMarksBetween(nullptr, 0, top.GetRowWidth()));
    top.DrawTempoLane(painter, line.GetRecords(), line.GetFirstSystem());
    painter.End();
    EXPECT_EQ(withMark, 3u);
    EXPECT_EQ(test::LinesStartingWith(dc, "fill").size(), 1u);
}

}  // namespace
}  // namespace corv
