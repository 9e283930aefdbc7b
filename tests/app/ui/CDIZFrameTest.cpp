/*
 * Exercises a frame whose splitter shows a score, alone or beside an image pane, and the commands
 * that arrange them. The fixture opens frames in a visible area and supplies the settings and a
 * scripted answer for the overlay question. Tests send commands, then compare pane numbers, widget
 * order, sizes and radio marks. The mark rule is also tested by itself as a function of
 * orientation, pane count and share.
 */
#include "app/ui/CDIZFrame.h"

#include "app/shell/CCheckedMessageBox.h"
#include "app/shell/ViewPanes.h"
#include "app/ui/CScrollZoomView.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>

#include <string>
#include <vector>

namespace corv {
namespace {

// Starts with the overlay preference off and the question on, so the first answer has to change
// both values to be seen.
class CAppSettings : public IPropertiesOwner {
public:
    CAppSettings() {
        NewPreferenceSet(false);
        AddBool(kPrefOverlayDefault, false, false);
        NewSettingsSet(false);
        AddBool(kSettingAskOverlay, false, true);
    }
};

// Answers the overlay question with a button and a check box state, and keeps what it was shown.
class CScriptedBox : public ICheckedMessageBoxView {
public:
    int Exec(const CCheckedMessageBox& box, int& check) override {
        shown.push_back(box.Caption() + "|" + box.ButtonCaption(0) + "|" + box.ButtonCaption(1) + "|" +
                        box.CheckText());
        // The check state goes back through the reference, apart from the button index that is
        // returned.
        check = tick;
        return button;
    }
    std::vector<std::string> shown;
    int button = 0;
    int tick = 0;
};

class CDIZFrameTest : public testing::Test {
protected:
    CDIZFrameTest() {
        area.resize(1000, 800);
        area.show();
    }
    CDIZFrame* Open() {
        // The frame gets a factory instead of a view, since a split needs a further view for the
        // new pane.
        auto* frame = new CDIZFrame([] { return new CScrollZoomView; }, app, boxes);
        frame->ShowIn(area);
        // Lets the layout finish, so that splits and sizes are worked out from real dimensions.
        QCoreApplication::processEvents();
        return frame;
    }
    // Asks the frame in the way a menu would: it fills in a fresh state, and a check value of 1
    // means marked.
    static bool Marked(CDIZFrame& frame, int command) {
        CCmdUI state(command);
        frame.OnUpdateCommand(state);
        return state.Check() == 1;
    }

    QMdiArea area;
    CAppSettings app;
    CScriptedBox boxes;
};

TEST_F(CDIZFrameTest, FirstWindowOpensMaximisedAndSoDoesTheNextOverIt) {
    CDIZFrame* first = Open();
    EXPECT_TRUE(first->isMaximized());
    CDIZFrame* second = Open();
    EXPECT_TRUE(second->isMaximized());
}

TEST_F(CDIZFrameTest, SplitCommandsFollowThePaneContract) {
    CDIZFrame* frame = Open();
    CDIZSplitter& splitter = frame->Splitter();
    // Kept as a pointer through the whole test to prove that splitting and joining never replace
    // the score view.
    CScrollZoomView* score = splitter.Pane(0);
    EXPECT_EQ(splitter.PaneCount(), 1);
    EXPECT_EQ(score->PaneCount(), 1);
    EXPECT_TRUE(Marked(*frame, kCmdSplitHorizontal));
    EXPECT_TRUE(Marked(*frame, kCmdViewScoreOnly));

    // One pane: switching orientation only changes the shape; the next split follows it.
    frame->OnCommand(kCmdSplitVertical);
    EXPECT_TRUE(Marked(*frame, kCmdSplitVertical));
    EXPECT_FALSE(Marked(*frame, kCmdSplitHorizontal));
    frame->OnCommand(kCmdViewImageAndScore);
    ASSERT_EQ(splitter.PaneCount(), 2);
    EXPECT_EQ(splitter.orientation(), Qt::Horizontal);
    // Side by side the image pane is on the right, and the score keeps its object.
    EXPECT_EQ(splitter.Pane(1), score);
    EXPECT_EQ(splitter.widget(0), score);
    EXPECT_EQ(score->PaneCount(), 2);
    EXPECT_EQ(score->PaneIndex(), 1);
    EXPECT_EQ(splitter.Pane(0)->PaneIndex(), 0);
    EXPECT_TRUE(Marked(*frame, kCmdViewImageAndScore));

    // "View TIFF only" side by side leaves the score 20 pixels on the left.
    frame->OnCommand(kCmdViewImageOnly);
    QCoreApplication::processEvents();
    ASSERT_EQ(splitter.PaneCount(), 2);
    EXPECT_EQ(splitter.widget(0), score);
    // In an area about 1000 wide, 20 pixels are some 2 %, well under the 20 % bound, so the
    // image-only mark is set although both panes remain.
    EXPECT_EQ(splitter.sizes()[0], 20);
    EXPECT_TRUE(Marked(*frame, kCmdViewImageOnly));

    // Back to stacked: the image pane goes on top.
    frame->OnCommand(kCmdSplitHorizontal);
    EXPECT_EQ(splitter.widget(1), score);
    EXPECT_EQ(splitter.Pane(0), splitter.widget(0));

    // Unlike the image-only command, this one really removes the other pane, and the score becomes
    // pane 0 of 1 again.
    frame->OnCommand(kCmdViewScoreOnly);
    EXPECT_EQ(splitter.PaneCount(), 1);
    EXPECT_EQ(splitter.Pane(0), score);
    EXPECT_EQ(score->PaneCount(), 1);
    EXPECT_EQ(score->PaneIndex(), 0);
}

TEST_F(CDIZFrameTest, DraggingTheBarToAnEdgeKeepsTheScorePane) {
    CDIZFrame* frame = Open();
    CDIZSplitter& splitter = frame->Splitter();
    CScrollZoomView* score = splitter.Pane(0);
    ASSERT_TRUE(splitter.SplitAt(200));
    const QList<int> sizes = splitter.sizes();
    // The score pane (bottom) dragged away.
    splitter.setSizes({sizes[0] + sizes[1], 0});
    // QSplitter reports only moves of the handle by the user, not setSizes, so the signal is sent
    // by hand with the position a drag to the bottom would give.
    emit splitter.splitterMoved(sizes[0] + sizes[1], 1);
    EXPECT_EQ(splitter.PaneCount(), 1);
    // The pane that was dragged away survives and the image pane goes, so the frame is never left
    // without its score.
    EXPECT_EQ(splitter.Pane(0), score);
    EXPECT_GT(splitter.sizes()[0], 0);
}

TEST(ViewPanesTest, RadioMarksChangeAtTheTwentyAndEightyPercentBounds) {
    // The share belongs to the top or left pane. Stacked, that is the image, so 0.19 leaves the
    // score dominant; side by side it is the score, so 0.19 leaves the image dominant. At exactly
    // 0.2 or 0.8 no item is marked, since the comparisons are strict.
    const struct {
        const char* name;
        bool stacked;
        int panes;
        double share;
        bool both, imageOnly, scoreOnly;
    } cases[] = {
        {"one pane", true, 1, 1.0, false, false, true},
        {"stacked at 20 %", true, 2, 0.2, false, false, false},
        {"stacked just above 20 %", true, 2, 0.21, true, false, false},
        {"stacked below 20 %", true, 2, 0.19, false, false, true},
        {"stacked at 80 %", true, 2, 0.8, false, false, false},
        {"stacked above 80 %", true, 2, 0.81, false, true, false},
        {"side by side below 20 %", false, 2, 0.19, false, true, false},
        {"side by side above 80 %", false, 2, 0.81, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsViewPanesItemMarked(kCmdViewImageAndScore, c.stacked, c.panes, c.share), c.both);
        EXPECT_EQ(IsViewPanesItemMarked(kCmdViewImageOnly, c.stacked, c.panes, c.share), c.imageOnly);
        EXPECT_EQ(IsViewPanesItemMarked(kCmdViewScoreOnly, c.stacked, c.panes, c.share), c.scoreOnly);
    }
}

TEST_F(CDIZFrameTest, CloseOverlayAsksOnlyWhileTheSettingIsSet) {
    CDIZFrame* frame = Open();
    // Starting side by side makes the return to stacked visible after the overlay is closed.
    frame->OnCommand(kCmdSplitVertical);
    boxes.button = 0;  // "Keep  Overlay"
    boxes.tick = 1;
    frame->OnCommand(kCmdCloseOverlay);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Captions are compared exactly, including the double space in the first button and the space
    // at the end of the second.
    EXPECT_EQ(boxes.shown[0], "Overlay|Keep  Overlay|Split screen |Don't show this window again");
    // The button decides the preference and the tick decides whether to ask again; the two are
    // stored separately.
    EXPECT_TRUE(app.GetPrefBool(kPrefOverlayDefault));
    EXPECT_FALSE(app.GetSettingBool(kSettingAskOverlay));
    EXPECT_EQ(frame->Splitter().Orientation(), CDIZSplitter::kStacked);

    // Not asked again: it only restacks.
    frame->OnCommand(kCmdSplitVertical);
    frame->OnCommand(kCmdCloseOverlay);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(frame->Splitter().Orientation(), CDIZSplitter::kStacked);

    // Asked, answered "Split screen" without the tick: the preference goes off, the question stays.
    app.SetSettingBool(kSettingAskOverlay, true);
    boxes.button = 1;
    boxes.tick = 0;
    frame->OnCommand(kCmdCloseOverlay);
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_FALSE(app.GetPrefBool(kPrefOverlayDefault));
    EXPECT_TRUE(app.GetSettingBool(kSettingAskOverlay));
}

}  // namespace
}  // namespace corv
