/*
 * Tests tool boxes, their buttons and sub-palettes, and the sliders, first by themselves and then
 * under the palette manager. Clicks are simulated with Qt's test events, and the commands that
 * result land in the fixture's vectors for posted and sent ids. Hold times run on a manual clock,
 * so a delay passes only when a test advances it. The last test replaces the post callback with a
 * call into the manager, which closes the circle from a clicked button to the marks on the bars.
 */
#include "app/ui/CCVToolBox.h"

#include "app/shell/CPaletteManager.h"
#include "app/ui/CCVMiniConsole.h"
#include "app/ui/CCVToolBoxBtn.h"
#include "app/ui/CCVToolBoxSlider.h"
#include "app/ui/CPaletteBar.h"
#include "app/ui/CPaletteWindows.h"
#include "app/ui/ManualToolTimers.h"
#include "app/ui/ToolTimer.h"
#include "platform/gdi/qt/QtGuiRuntime.h"
#include "properties/IPropertiesOwner.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace corv {
namespace {

class CRecordingTempo : public ITempoWordSink {
public:
    void SendTempoWord(std::uint32_t word) override { words.push_back(word); }
    std::vector<std::uint32_t> words;
};

// Packs g from bit 12 upwards and f below it, so f must stay under 4096 to keep out of g.
// Word(100, 300) is the tag combined with 0x64000 and 0x12C.
std::uint32_t Word(int g, int f) {
    return CCVTempoToolBoxSlider::kTempoWord | (static_cast<std::uint32_t>(g) << 12) | static_cast<std::uint32_t>(f);
}

class CCVToolBoxTest : public testing::Test {
protected:
    TToolBoxServices Services() {
        return {[this](int command) { posted.push_back(command); },
                [this](int command) { sent.push_back(command); },
                &clock,
                {}};
    }
    // A box of five 23 x 23 buttons in two columns; the first opens a sub-palette of three tools.
    void MakeBox() {
        box = std::make_unique<CCVToolBox>(Services());
        box->Create(0x4000, QStringLiteral("Notes & Rests"));
        box->SetButtonSize(23, 23);
        box->SetColumns(2);
        parent = box->AddButton(16403, CPaletteBar::ToolBitmaps(16403));
        sub = parent->CreateSubPalette(16378, QStringLiteral("Notes"));
        for (int tool : {16402, 16403, 16404})
            sub->AddButton(tool, CPaletteBar::ToolBitmaps(tool));
        // The argument false asks for the grid with the set number of columns; true asks for the
        // docked form with one button per row.
        sub->LayOut(false);
        // The id -1 and the empty bitmaps make this the inert button, which still takes a cell in
        // the grid.
        box->AddButton(-1, {});
        for (int tool : {16409, 16413, 16421})
            box->AddButton(tool, CPaletteBar::ToolBitmaps(tool));
        box->LayOut(false);
        box->FloatAt(QPoint(100, 100));
        // The popup positions and mouse events used later need a window that is really on the
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    }
    // Indexes 0, 1 and 2 stand for tools 16402, 16403 and 16404. The cast holds because MakeBox
    // puts only buttons into the sub-palette.
    CCVToolBoxBtn* SubButton(int index) const {
        return static_cast<CCVToolBoxBtn*>(sub->Controls()[static_cast<std::size_t>(index)]);
    }

    test::CManualTimers clock;
    std::vector<int> posted;
    std::vector<int> sent;
    std::unique_ptr<CCVToolBox> box;
    CCVToolBoxBtn* parent = nullptr;
    CCVToolBox* sub = nullptr;
};

TEST_F(CCVToolBoxTest, ButtonsAreLaidOutInTheGridAndDockedOnePerRow) {
    MakeBox();
    // Cells start 2 pixels in and repeat every 23. Button 4 falls in column 0 of row 2, so it sits
    // at (2, 2 + 2 * 23) = (2, 48).
    const QPoint rows[] = {{2, 2}, {25, 2}, {2, 25}, {25, 25}, {2, 48}};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(box->Controls()[i]->pos(), rows[i]) << i;
    // Two columns and three rows of 23 plus a margin of 2 on each side: 2 * 23 + 4 = 50 and 3 * 23
    // + 4 = 73.
    EXPECT_EQ(box->size(), QSize(50, 73));
    // Docked, the five buttons form one column: 23 + 4 = 27 wide and 5 * 23 + 4 = 119 high.
    EXPECT_EQ(box->LayOut(true), QSize(27, 119));
    EXPECT_EQ(box->Controls()[4]->pos(), QPoint(2, 94));
    // Tool 16404 is only in the sub-palette, so the search has to go down from the box into it.
    EXPECT_EQ(box->FindButton(16404), sub->Controls()[2]);
    EXPECT_EQ(box->FindButton(16555), nullptr);
}

TEST_F(CCVToolBoxTest, ShortClickPostsOnlyAndHoldShiftOrDragOpensTheSubPalette) {
    MakeBox();
    QTest::mouseClick(parent, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(posted, std::vector<int>{16403});
    // Going well past the hold time shows that the release ended the wait; a timer left running
    // would open the sub-palette here.
    clock.Advance(1000);
    EXPECT_FALSE(sub->isVisible());

    const struct {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"held 500 ms",
         [&] {
             QTest::mousePress(parent, Qt::LeftButton, {}, QPoint(5, 5));
             // Stopping one millisecond short pins the limit: closed at 499, open at 500.
             clock.Advance(499);
             EXPECT_FALSE(sub->isVisible());
             clock.Advance(1);
         }},
        {"pressed with Shift",
         [&] {
             QTest::mousePress(parent, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
             // No time passes here, so the opening cannot come from the hold delay.
             clock.Advance(0);
         }},
        {"dragged off",
         [&] {
             QTest::mousePress(parent, Qt::LeftButton, {}, QPoint(5, 5));
             // The button is 23 wide, so x = 40 is outside it. The clock stands still, which
             // leaves the move as the only cause.
             QTest::mouseMove(parent, QPoint(40, 5));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way must start with no recorded command and a closed sub-palette, or the result of
        // the one before would pass for its own.
        posted.clear();
        sub->hide();
        way.open();
        EXPECT_TRUE(sub->isVisible());
        // The button's current tool is chosen as the sub-palette opens, and the release sends nothing more.
        EXPECT_EQ(posted, std::vector<int>{16403});
        QTest::mouseRelease(parent, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(posted.size(), 1u);
        // Top-left at the button's top-right corner, raised by a small caption.
        EXPECT_EQ(sub->frameGeometry().topLeft(),
                  parent->mapToGlobal(QPoint(23, 0)) - QPoint(0, CCVToolBoxBtn::kSmallCaption));
    }
}

TEST_F(CCVToolBoxTest, ChosenToolHidesAnUnmovedSubPaletteAndShowsOnItsButton) {
    MakeBox();
    parent->OpenSubPalette();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sub));
    // Opening the sub-palette already posted the button's current tool; clearing leaves only the
    // click that follows.
    posted.clear();
    QTest::mouseClick(SubButton(2), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(posted, std::vector<int>{16404});
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(parent->CommandId(), 16404);
    EXPECT_EQ(parent->Bitmaps(), CPaletteBar::ToolBitmaps(16404));

    parent->OpenSubPalette();
    // The sub-palette is now away from the place where it was opened, and that makes it stay after
    // a choice. The button still takes over the chosen tool.
    sub->move(sub->pos() + QPoint(30, 30));  // the user moved it
    QTest::mouseClick(SubButton(0), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(parent->CommandId(), 16402);
}

TEST_F(CCVToolBoxTest, InertAndDisabledButtonsIgnoreClicks) {
    MakeBox();
    auto* inert = static_cast<CCVToolBoxBtn*>(box->Controls()[1]);
    QTest::mouseClick(inert, Qt::LeftButton, {}, QPoint(5, 5));
    auto* grace = static_cast<CCVToolBoxBtn*>(box->Controls()[3]);
    grace->setEnabled(false);
    QTest::mouseClick(grace, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(posted.empty());
    // Face 2 is the disabled look and face 3 the checked one, so the button is enabled again
    // before the checked face is read.
    EXPECT_EQ(grace->FaceIndex(), 2);
    grace->setEnabled(true);
    grace->SetChecked(true);
    EXPECT_EQ(grace->FaceIndex(), 3);
}

// The slider rests at 50. Towards 0 the second factor grows to 300, and towards 100 the first one
// does: position 75 gives 200 and position 100 gives 300, with the other factor at 100.
TEST_F(CCVToolBoxTest, TempoSliderSpringsBackAndSendsItsFactors) {
    CRecordingTempo tempo;
    CCVMiniConsole console(Services(), &tempo);
    ASSERT_TRUE(console.Create(501));
    EXPECT_EQ(console.size(), QSize(124, 44));
    EXPECT_EQ(console.Controls()[3]->pos(), QPoint(91, 2));
    CCVTempoToolBoxSlider* slider = console.TempoSlider();
    EXPECT_EQ(slider->pos(), QPoint(2, 26));
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));

    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(60, 8));
    QTest::mouseMove(slider, QPoint(0, 8));
    EXPECT_EQ(slider->Position(), 0);
    // One word after both the press and the move means that the press at the middle sent nothing
    // itself.
    EXPECT_EQ(tempo.words, std::vector<std::uint32_t>{Word(100, 300)});
    // While the thumb is held, the factors go straight to the tempo sink and no command is issued.
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(sent.empty());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(0, 8));
    // Letting go returns the thumb to 50, and the equal factors 100 and 100 follow so that the
    // tempo does not stay changed.
    EXPECT_EQ(tempo.words, (std::vector<std::uint32_t>{Word(100, 300), Word(100, 100)}));
    EXPECT_EQ(slider->Position(), 50);
    EXPECT_EQ(posted, std::vector<int>{kCmdTempoSlider});
    EXPECT_EQ(slider->TempoWord(100), Word(300, 100));
    EXPECT_EQ(slider->TempoWord(75), Word(200, 100));
}

TEST_F(CCVToolBoxTest, PlainSliderSendsEachNewPosition) {
    CCVToolBox holder(Services());
    auto* slider = new CCVToolBoxSlider(holder, 900);
    holder.AddControl(slider);
    slider->SetPosition(120);
    slider->SetPosition(100);
    EXPECT_EQ(slider->Position(), 100);
    // Two calls give one command, because a call that brings no new position stays silent.
    EXPECT_EQ(sent, std::vector<int>{900});
    EXPECT_EQ(slider->ThumbX(), 105);
}

// The palette windows under the palette manager: a tool clicked on a bar is routed back and checks its button.
TEST_F(CCVToolBoxTest, PaletteBarsShowTheManagersSelection) {
    IPropertiesOwner preferences;
    preferences.NewPreferenceSet(false);
    preferences.AddBool(kPrefRecyclePalettes, false, false);
    CPaletteManager manager;
    TToolBoxServices services = Services();
    // Only the post callback changes: a clicked button now reaches the manager, which selects the
    // tool and has the windows show it.
    services.post = [&](int command) { manager.SelectPaletteTool(command); };
    CPaletteWindows windows(services, {});
    ASSERT_TRUE(manager.Create(windows, preferences));
    manager.ResetPlacements();
    manager.ShowAllPalettes(true);
    // Two columns and five rows of 23 with the usual 4 pixels of margin; the sub-palette below has
    // eight columns and two rows.
    EXPECT_EQ(windows.Bar(0)->LayoutSize(), QSize(50, 5 * 23 + 4));
    EXPECT_EQ(windows.Bar(4)->LayoutSize(), QSize(51, 7 * 21 + 4));
    EXPECT_EQ(windows.SubPalette(16380 - kFirstSubPalette)->LayoutSize(), QSize(8 * 23 + 4, 2 * 23 + 4));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.Bar(0)));

    auto* grace = static_cast<CCVToolBoxBtn*>(windows.Bar(0)->FindButton(kToolGraceNote));
    // The grace note is unavailable until a note is selected; the same button is checked again
    // once the eighth has been chosen.
    EXPECT_FALSE(grace->isEnabled());
    auto* notes = static_cast<CCVToolBoxBtn*>(windows.Bar(0)->Controls()[0]);
    notes->OpenSubPalette();  // chooses the quarter
    EXPECT_TRUE(manager.IsToolSelected(kToolQuarterNote));
    auto* eighth = static_cast<CCVToolBoxBtn*>(windows.SubPalette(16378 - kFirstSubPalette)->FindButton(16404));
    QTest::mouseClick(eighth, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(manager.IsToolSelected(16404));
    EXPECT_TRUE(eighth->IsChecked());
    // The choice in the sub-palette also changes the button that opened it, which takes over both
    // the tool and the check mark.
    EXPECT_EQ(notes->CommandId(), 16404);
    EXPECT_TRUE(notes->IsChecked());
    EXPECT_TRUE(grace->isEnabled());

    // Every face draws something from the font or as text.
    ASSERT_TRUE(LoadMusicFont(CORV_FONT_DIR "/Bravura.otf"));
    QImage image(23, 23, QImage::Format_RGB32);
    for (CCVToolBoxBtn* button : {notes, grace}) {
        // White paper for each button, so that every dark pixel counted afterwards was drawn by
        // that button.
        image.fill(Qt::white);
        button->render(&image);
        int dark = 0;
        // Each comparison adds 0 or 1, so the sum is the number of pixels darker than mid grey.
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 23; ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(dark, 5) << button->CommandId();
    }
}

}  // namespace
}  // namespace corv
