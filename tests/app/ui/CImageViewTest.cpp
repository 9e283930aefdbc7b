/*
 * Tests the image view with its frame, document, selection tracker and clipboard on small bilevel
 * pages. Mouse steps are passed to the view directly, and the result is read back as single page
 * pixels. A selection is first framed, then lifted by a drag, and reaches the page only when a
 * click outside drops it. Undo, Escape, crop and paste are checked against that sequence. Most
 * tests work at 100 %, where view points and page pixels agree.
 */
#include "app/ui/CImageView.h"

#include "imaging/RasterImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QTest>

namespace corv {
namespace {

// Eight pixels share a byte with the leftmost in the top bit, and a set bit is black. For x = 25
// that is byte 3 with mask 0x40.
bool Black(const RasterImage& page, int x, int y) {
    return (GetImageRow(page, y)[x / 8] & (0x80 >> (x % 8))) != 0;
}

// Sets bits without clipping, so the square must lie wholly on the page.
void Fill(RasterImage& page, int x, int y, int size) {
    for (int row = y; row < y + size; ++row)
        for (int column = x; column < x + size; ++column)
            GetImageRow(page, row)[column / 8] |= static_cast<std::uint8_t>(0x80 >> (column % 8));
}

// A bilevel page of 200 x 150 with a black square of 20 at (20, 20).
std::unique_ptr<RasterImage> Page() {
    auto page = std::make_unique<RasterImage>();
    // The height comes before the width in this call.
    EXPECT_EQ(CreateImage(*page, 150, 200, IMG_BILEVEL), kRasterOk);
    Fill(*page, 20, 20, 20);
    return page;
}

class CImageViewTest : public testing::Test {
protected:
    CImageViewTest() : m_frame(new CImageFrame(TImageFrameServices{})) {
        m_area.resize(700, 500);
        m_area.addSubWindow(m_frame);
        m_frame->resize(600, 400);
        m_frame->show();
    }
    // The clipboard belongs to the whole application; clearing it keeps one test's picture from
    // reaching the next.
    ~CImageViewTest() override { QApplication::clipboard()->clear(); }

    CImageDoc& Doc() { return m_frame->Document(); }
    CImageView& View() { return m_frame->View(); }
    const RasterImage& Current() { return *Doc().GetCurrentImage(); }

    // One page at 100 %, the selection tool.
    void OpenAtFullSize(std::unique_ptr<RasterImage> page = Page()) {
        ASSERT_TRUE(Doc().AddPage(page));
        // Index 9 is 100 %, on which the coordinates in these tests rely.
        View().SetZoomIndex(9);
        Doc().SetToolMode(kImageToolSelect);
    }
    void Drag(QPoint from, QPoint to, bool right = false) {
        if (right)
            View().RightButtonDown(from);
        else
            View().LeftButtonDown(from);
        // The two flags say which button is held during the move, left first, and must match the
        // button that was pressed.
        View().MouseMove(to, !right, right);
        if (right)
            View().RightButtonUp(to);
        else
            View().LeftButtonUp(to);
    }
    // Selects (10, 10)-(60, 60): the page pixels 11 to 58 inside the frame.
    void SelectAroundTheSquare() { Drag({10, 10}, {60, 60}); }

    QMdiArea m_area;
    CImageFrame* m_frame;
};

TEST(CSelectionTrackerTest, HitCodesAroundTheRectangle) {
    CSelectionTracker tracker;
    EXPECT_EQ(tracker.HitTest(5, 5), 0) << "no rectangle";
    tracker.Set(100, 100, 200, 200);
    // With edges at 100 and 200, the left edge still answers at 96 but not at 95, and at 105 the
    // inside begins. Code 1 is the inside, 2 to 5 are the left, right, top and bottom edges, and 6
    // to 9 the corners.
    const struct {
        int x, y, code;
    } rows[] = {
        {103, 150, 2}, {105, 150, 1}, {197, 150, 3}, {150, 103, 4}, {150, 198, 5}, {101, 101, 6},
        {199, 199, 7}, {199, 101, 8}, {101, 199, 9}, {96, 150, 2},  {95, 150, 0},  {150, 205, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(tracker.HitTest(row.x, row.y), row.code) << row.x << ", " << row.y;
    tracker.BeginTrack(150, 150, 1);
    // The pointer goes 10 right and 5 up, and code 1 moves the whole rectangle: left 100 + 10 =
    // 110, top 100 - 5 = 95.
    tracker.Track(160, 145);
    EXPECT_EQ(tracker.HitTest(0, 0), 1) << "during a drag: the drag code";
    EXPECT_TRUE(tracker.EndTrack(true));
    EXPECT_EQ(tracker.m_left, 110);
    EXPECT_EQ(tracker.m_top, 95);
    tracker.BeginTrack(50, 50, 0);
    // Code 0 draws a new rectangle. This drag has no height, so nothing is left to select.
    tracker.Track(20, 50);
    EXPECT_FALSE(tracker.EndTrack(true)) << "an empty rectangle collapses";
    EXPECT_TRUE(tracker.IsEmpty());
}

TEST_F(CImageViewTest, ALeftDragLeavesWhiteARightDragCopiesAndUndoRestoresThePage) {
    // Each pass gets its own frame and page, so the edits of the left drag cannot affect the right
    // one.
    for (bool right : {false, true}) {
        CImageFrame* frame = new CImageFrame(TImageFrameServices{});
        m_area.addSubWindow(frame);
        frame->resize(600, 400);
        frame->show();
        auto page = Page();
        frame->Document().AddPage(page);
        CImageView& view = frame->View();
        view.SetZoomIndex(9);
        frame->Document().SetToolMode(kImageToolSelect);
        view.LeftButtonDown({10, 10});
        view.MouseMove({60, 60}, true, false);
        view.LeftButtonUp({60, 60});
        // Move the selection 100 pixels to the right with either button, then click outside to drop it.
        if (right) {
            view.RightButtonDown({30, 30});
            // A shift of 100 carries the square from columns 20 to 39 to columns 120 to 139. Pixel
            // (125, 25) therefore tests the new place and (25, 25) the old one.
            view.MouseMove({130, 30}, false, true);
            view.RightButtonUp({130, 30});
        } else {
            view.LeftButtonDown({30, 30});
            view.MouseMove({130, 30}, true, false);
            view.LeftButtonUp({130, 30});
        }
        ASSERT_TRUE(view.HasFloatingSelection());
        // The point lies outside the moved frame, so the click drops the selection onto the page;
        // until then the page lacks the moved pixels.
        view.LeftButtonDown({5, 140});
        view.LeftButtonUp({5, 140});
        EXPECT_FALSE(view.HasFloatingSelection());
        const RasterImage& result = *frame->Document().GetCurrentImage();
        EXPECT_TRUE(Black(result, 125, 25)) << "the square moved along";
        EXPECT_EQ(Black(result, 25, 25), right) << (right ? "a right drag copies" : "a left drag leaves white");
        // A single Undo takes back lift, move and drop together.
        frame->Document().Undo();
        const RasterImage& undone = *frame->Document().GetCurrentImage();
        EXPECT_TRUE(Black(undone, 25, 25));
        EXPECT_FALSE(Black(undone, 125, 25)) << "Undo brings back the page as before the lift";
        frame->close();
    }
}

TEST_F(CImageViewTest, ATransparentDropKeepsTheBlackUnderTheSelectionsWhite) {
    for (bool transparent : {false, true}) {
        CImageFrame* frame = new CImageFrame(TImageFrameServices{});
        m_area.addSubWindow(frame);
        frame->resize(600, 400);
        frame->show();
        auto page = Page();
        // The patch covers (125, 45) to (134, 54). After the shift of 100, the selection's pixels
        // from (25, 45) onwards land on it, and those are white because the square ends at row 39.
        Fill(*page, 125, 45, 10);  // lies under the white part of the selection once it is moved
        frame->Document().AddPage(page);
        frame->Document().SetSelectionMode(transparent ? kSelectionTransparent : kSelectionOpaque);
        CImageView& view = frame->View();
        view.SetZoomIndex(9);
        frame->Document().SetToolMode(kImageToolSelect);
        view.LeftButtonDown({10, 10});
        view.MouseMove({60, 60}, true, false);
        view.LeftButtonUp({60, 60});
        view.RightButtonDown({30, 30});
        view.MouseMove({130, 30}, false, true);
        view.RightButtonUp({130, 30});
        view.LeftButtonDown({5, 140});
        view.LeftButtonUp({5, 140});
        const RasterImage& result = *frame->Document().GetCurrentImage();
        EXPECT_TRUE(Black(result, 125, 25));
        // Pixel (128, 48) receives the white of (28, 48). An opaque drop paints that white over
        // the patch, while a transparent one leaves the black.
        EXPECT_EQ(Black(result, 128, 48), transparent) << (transparent ? "transparent" : "opaque");
        frame->close();
    }
}

TEST_F(CImageViewTest, AWhitePenDrawsWhiteAndALineKeepsItsDirection) {
    OpenAtFullSize();
    Doc().SetToolMode(kImageToolBrush);
    Doc().SetPenColor(kPenWhite);
    // Five pixels around row 30 stay clear of row 22, which shows that the rest of the square is
    // untouched.
    Doc().SetLineWidth(5);
    View().LeftButtonDown({10, 30});
    View().MouseMove({30, 30}, true, false);
    View().MouseMove({50, 30}, true, false);
    View().LeftButtonUp({50, 30});
    EXPECT_FALSE(Black(Current(), 30, 30)) << "the white stroke crossed the square";
    EXPECT_TRUE(Black(Current(), 30, 22));
    EXPECT_TRUE(Doc().HasUndo());

    Doc().SetToolMode(kImageToolLine);
    Doc().SetPenColor(kPenBlack);
    Doc().SetLineWidth(1);
    // Along this line x + y stays 170, which gives y = 30 at x = 140. The neighbouring rows are
    // accepted as well to allow for rounding in the drawing.
    Drag({150, 20}, {60, 110});  // right to left, downwards
    // At x = 140 the drawn line is at y = 30; the same rectangle ordered would put it at y = 100.
    EXPECT_TRUE(Black(Current(), 140, 30) || Black(Current(), 140, 29) || Black(Current(), 140, 31));
    EXPECT_FALSE(Black(Current(), 140, 100));
}

TEST_F(CImageViewTest, EscapeDiscardsAFloatingSelection) {
    OpenAtFullSize();
    SelectAroundTheSquare();
    // The drag lifts the square off the page, so Escape has a floating image to discard.
    Drag({30, 30}, {130, 30});
    ASSERT_TRUE(View().HasFloatingSelection());
    QTest::keyClick(&View(), Qt::Key_Escape);
    EXPECT_FALSE(View().HasFloatingSelection());
    EXPECT_EQ(Doc().GetSelectionImage(), nullptr);
    EXPECT_FALSE(Black(Current(), 25, 25)) << "the lifted area stays white";
    EXPECT_FALSE(Black(Current(), 125, 25)) << "nothing was dropped";
    // Escape threw away the lifted pixels, so Undo is what brings the square back.
    Doc().Undo();
    EXPECT_TRUE(Black(Current(), 25, 25));
}

TEST_F(CImageViewTest, SelectAllThenCropLeavesThePageOnePixelSmaller) {
    OpenAtFullSize();
    SelectAroundTheSquare();
    m_frame->OnCommand(ImageCommands::kSelectAll);
    // The earlier small selection is there to show that the command replaces it instead of
    // extending or keeping it.
    EXPECT_EQ(View().Tracker().m_right, 200) << "the whole page whatever rectangle existed";
    CCmdUI crop(ImageCommands::kCrop);
    ASSERT_TRUE(m_frame->OnUpdateCommand(crop));
    EXPECT_TRUE(crop.IsEnabled());
    m_frame->OnCommand(ImageCommands::kCrop);
    // Cropping keeps what lies inside the frame, not the frame's full extent, so 200 by 150
    // becomes 199 by 149.
    EXPECT_EQ(GetImageWidth(Current()), 199);
    EXPECT_EQ(GetImageHeight(Current()), 149);
}

TEST_F(CImageViewTest, CopyAndPasteGoThroughTheClipboard) {
    OpenAtFullSize();
    SelectAroundTheSquare();
    m_frame->OnCommand(ImageCommands::kCopy);
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    // The copy is as wide as the frame, 60 - 10 = 50. Its pixel (15, 15) falls in the black square
    // and (45, 45) in the white beyond it.
    EXPECT_EQ(copied.width(), 50);
    EXPECT_EQ(qGray(copied.pixel(15, 15)), 0);
    EXPECT_EQ(qGray(copied.pixel(45, 45)), 255);

    // Another program's colour picture: a red square on white, pasted onto the bilevel page.
    QImage picture(30, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The dark red has a grey value of about 41, so it turns black when the picture is reduced to
    // one bit per pixel.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            picture.setPixel(x, y, qRgb(120, 0, 0));
    QApplication::clipboard()->setImage(picture);
    CCmdUI paste(ImageCommands::kPaste);
    m_frame->OnUpdateCommand(paste);
    EXPECT_TRUE(paste.IsEnabled());
    m_frame->OnCommand(ImageCommands::kPaste);
    ASSERT_TRUE(View().HasFloatingSelection());
    ASSERT_NE(Doc().GetSelectionImage(), nullptr);
    // The picture is converted to the page's depth on pasting, while it still floats.
    EXPECT_EQ(GetBitsPerPixel(*Doc().GetSelectionImage()), 1);
    EXPECT_EQ(Doc().GetToolMode(), kImageToolSelect);
    // From the top left corner the picture moves by (100, 50). Its dark part then covers (105,
    // 55), and (125, 75) falls in its white part.
    Drag({10, 10}, {110, 60});  // move it inside its frame
    View().LeftButtonDown({5, 140});
    View().LeftButtonUp({5, 140});
    EXPECT_TRUE(Black(Current(), 105, 55)) << "the dark square of the picture";
    EXPECT_FALSE(Black(Current(), 125, 75));
}

TEST_F(CImageViewTest, ZoomStartsAtAThirdAndTheKeypadStepsItWithinTheTable) {
    auto page = Page();
    ASSERT_TRUE(Doc().AddPage(page));
    View().OnUpdate();
    EXPECT_EQ(View().ZoomPercent(), 33);
    EXPECT_EQ(View().PaneTexts().at(9), "33%");
    // The keypad modifier is what makes these presses zoom; the press without it further down
    // changes nothing.
    for (int press = 0; press < 5; ++press)
        QTest::keyClick(&View(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(View().ZoomPercent(), 400);
    QTest::keyClick(&View(), Qt::Key_Plus);
    EXPECT_EQ(View().ZoomPercent(), 400) << "only the keypad's plus zooms";
    // More presses than the way down needs do no harm, because zooming stops at the lowest entry.
    for (int press = 0; press < 12; ++press)
        QTest::keyClick(&View(), Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(View().ZoomPercent(), 8);
    EXPECT_EQ(View().PaneTexts().at(9), "8%");
    for (int id : {ImageCommands::kZoomNoHandlerFirst, ImageCommands::kZoomNoHandlerLast}) {
        CCmdUI state(id);
        // The frame does answer for these ids, but with a disabled state, so they differ from ids
        // that nobody knows.
        ASSERT_TRUE(m_frame->OnUpdateCommand(state));
        EXPECT_FALSE(state.IsEnabled()) << id;
    }
    CCmdUI percent(ImageCommands::kZoomFirst + 9);
    m_frame->OnUpdateCommand(percent);
    EXPECT_TRUE(percent.IsEnabled());
}

TEST_F(CImageViewTest, ThePagePaneCountsFromOne) {
    for (int index = 0; index < 3; ++index) {
        auto page = Page();
        ASSERT_TRUE(Doc().AddPage(page));
    }
    View().OnUpdate();
    // One step leads to page 2, so adding three pages has left the first one current.
    m_frame->OnCommand(ImageCommands::kNextPage);
    EXPECT_EQ(View().PaneTexts().at(1), " Page 2 / 3");
    CCmdUI next(ImageCommands::kNextPage);
    m_frame->OnUpdateCommand(next);
    EXPECT_TRUE(next.IsEnabled());
    m_frame->OnCommand(ImageCommands::kNextPage);
    // The same state object was enabled a moment ago, so the update on the last page has to switch
    // it off expressly.
    m_frame->OnUpdateCommand(next);
    EXPECT_FALSE(next.IsEnabled());
}

}  // namespace
}  // namespace corv
