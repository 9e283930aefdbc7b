/*
 * Checks when and how the insertion caret is drawn, using a recording device context for the calls
 * and an image for the pixels. The cursor turns a y into a staff step; a step too far from the
 * staff, a hidden cursor or a running countdown draws nothing. The caret is drawn in exclusive-or,
 * so repeating the same draw erases it, which works only if the cursor's position is unchanged in
 * between.
 */
#include "layout/CInsertionCursor.h"

#include "layout/CScorePainter.h"
#include "layout/PainterSheets.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "platform/gdi/qt/CImageSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

using test::TSheet;

struct TStaff : ICaretStaff {
    const void* key = nullptr;
    bool tablature = false;
    bool measure = true;
    const void* PainterKey() const override { return key; }
    bool IsTablature() const override { return tablature; }
    int TopStep() const override { return 0x8008; }
    int BottomStep() const override { return 0x8000; }
    bool MeasureLinesAt(int, int& firstLineStep, int& lineCount) const override {
        firstLineStep = 0x8000;
        lineCount = 5;
        return measure;
    }
};

struct TCaret {
    // Declared before the cursor, which is built with a pointer to this sheet's painter.
    TSheet sheet{400, 500, 1};
    TStaff staff;
    CInsertionCursor cursor{&sheet.painter};
    CRecordingDeviceContext dc;

    TCaret() {
        staff.key = &sheet.staffKeys[0];
        cursor.visible = 1;
        cursor.firstX = 2000;
        sheet.UseStaff(0);
    }
    // The caret's y for a step above the bottom line.
    int YOf(int stepsAboveBottom) { return sheet.painter.StepToY(test::Step(stepsAboveBottom)); }
    // One call is one draw request, so it also uses up a step of a running countdown. The head's
    // ellipse tells whether the caret was drawn.
    bool Drawn() {
        dc.Clear();
        cursor.DrawFirstOnly(&dc, 0, staff, false);
        return dc.Text().find("ellipse") != std::string::npos;
    }
};

TEST(CInsertionCursorTest, ElevenStepsBeyondANormalStaffAndNoFurther) {
    TCaret c;
    c.cursor.firstY = c.YOf(8 + 11);
    ASSERT_TRUE(c.Drawn());
    // Exclusive-or in grey, then five ledger lines above the staff and the head.
    const std::string text = c.dc.Text();
    EXPECT_NE(text.find("rop 7\nbrush 808080\npen 808080 width 0 style 0\n"), std::string::npos) << text;
    int ledgers = 0;
    for (std::size_t at = text.find("rectangle"); at != std::string::npos; at = text.find("rectangle", at + 1))
        ++ledgers;
    // The top line is step 8 and the head is at step 19, so ledger lines fall on 10, 12, 14, 16
    // and 18.
    EXPECT_EQ(ledgers, 5);
    c.cursor.firstY = c.YOf(8 + 12);
    EXPECT_FALSE(c.Drawn());
    c.cursor.firstY = c.YOf(-11);
    EXPECT_TRUE(c.Drawn());
    c.cursor.firstY = c.YOf(-12);
    EXPECT_FALSE(c.Drawn());
}

TEST(CInsertionCursorTest, TablatureStaffHasNoMarginAndNoLedgers) {
    TCaret c;
    c.staff.tablature = true;
    c.cursor.firstY = c.YOf(9);
    EXPECT_FALSE(c.Drawn());
    c.cursor.firstY = c.YOf(8);
    EXPECT_TRUE(c.Drawn());
    EXPECT_EQ(c.dc.Text().find("rectangle"), std::string::npos);
}

TEST(CInsertionCursorTest, CountdownSkipsDrawRequestsAndInvisibleDrawsNothing) {
    TCaret c;
    c.cursor.firstY = c.YOf(4);
    c.cursor.firstCountdown = 3;
    EXPECT_FALSE(c.Drawn());
    EXPECT_FALSE(c.Drawn());
    EXPECT_FALSE(c.Drawn());
    EXPECT_TRUE(c.Drawn());
    EXPECT_EQ(c.cursor.firstCountdown, 0);
    c.cursor.Reset();
    EXPECT_FALSE(c.Drawn()) << "hidden";
    c.cursor.visible = 1;
    EXPECT_FALSE(c.Drawn()) << "reset leaves one request to skip";
    EXPECT_TRUE(c.Drawn());
    // The second mark keeps the step it computed.
    c.cursor.secondY = c.YOf(6);
    c.cursor.secondX = 2000;
    c.cursor.DrawSecondOnly(&c.dc, 0, c.staff, true);
    // The step is worked out from secondY, the reverse of StepToY, and stored in the cursor.
    EXPECT_EQ(c.cursor.secondStep, test::Step(6));
}

TEST(CInsertionCursorTest, CaretHeadBoxFollowsTheStepSpacing) {
    TCaret c;
    c.sheet.painter.Begin(&c.dc, false, false);
    c.sheet.UseStaff(0);
    c.sheet.painter.DrawCaretHead(2000, test::Step(4));
    c.sheet.painter.End();
    // d = 16 (even), r = trunc(16 / 2.5) = 6, centre half a space left of x.
    const int cx = c.sheet.painter.DeviceX(2000) - 8;
    const int cy = c.YOf(4);
    // 6.4 truncates to 6. The box runs from 6 before the centre to 7 after it because its right
    // and bottom edges are exclusive.
    EXPECT_EQ(c.dc.Lines().front(), "ellipse " + std::to_string(cx - 6) + "," + std::to_string(cy - 6) + "-" +
                                        std::to_string(cx + 7) + "," + std::to_string(cy + 7));
}

class CInsertionCursorPixelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::PrepareQtDrawing(CORV_FONT_DIR)); }
};

TEST_F(CInsertionCursorPixelTest, DrawingTheCaretTwiceLeavesTheImageUnchanged) {
    TCaret c;
    CImageSurface image(400, 500);
    test::DrawMeasureSheet(c.sheet, image.DeviceContext());
    // Reads the image as it is at the moment of the call, so it also serves for the state after a
    // draw.
    const auto before = [&] {
        std::vector<ColorRef> pixels;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 400; ++x)
                pixels.push_back(image.Pixel(x, y));
        return pixels;
    };
    const std::vector<ColorRef> original = before();
    // Below, on and above the staff. The second mark is three steps lower, at -9, 1 and 12, which
    // stays inside the 11-step margin.
    for (const int step : {-6, 4, 15}) {
        SCOPED_TRACE(step);
        c.cursor.firstY = c.YOf(step);
        c.cursor.secondY = c.YOf(step - 3);
        c.cursor.secondX = 3200;
        c.cursor.DrawBoth(&image.DeviceContext(), 0, c.staff, false);
        EXPECT_NE(before(), original) << "the caret shows";
        // Exclusive-or with 0x808080 turns white paper into 0x7F7F7F and black ink into 0x808080,
        // so either colour counts as caret.
        const auto head = test::InkBox(image, {0, 0, 400, 500},
                                       [&](ColorRef color) { return color == 0x7F7F7F || color == 0x808080; });
        ASSERT_TRUE(head);
        c.cursor.DrawBoth(&image.DeviceContext(), 0, c.staff, false);
        EXPECT_EQ(before(), original);
    }
}

}  // namespace
}  // namespace corv
