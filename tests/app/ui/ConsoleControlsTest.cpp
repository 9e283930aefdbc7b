// The console's bitmap controls on the offscreen platform: button looks and their fall-backs, the drop-down's size,
// scrolling and cancelling, the scroll bar's auto-repeat on a hand-moved clock, and the number box's text colour.

#include "app/ui/CChanBox.h"
#include "app/ui/CMCButton.h"
#include "app/ui/CMCComboBox.h"
#include "app/ui/CMCScrollBar.h"
#include "app/ui/ManualToolTimers.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

TEST(CMCButtonTest, LooksOutsideTheThreeAreRefusedAndADisabledLookFallsBackToLookZero) {
    // The Record button: look 0, a lit look 1, and a look 2 given here without a disabled image of its own.
    CMCButton button;
    // The images come in pairs, one pair for each look: the checks below find 657, the first
    // argument, for look 0 and 655, the fifth, for look 2.
    ASSERT_TRUE(button.SetBitmaps(657, 656, 656, 656, 655, 652));
    ASSERT_TRUE(button.SetDisabledBitmaps(658));
    ASSERT_TRUE(button.SetHoverBitmaps(659));
    button.resize(button.GetBitmapSize());
    EXPECT_EQ(button.GetBitmapSize(), QSize(28, 22));

    struct TCase {
        int look;
        int kept;
    };
    // The cases run in order on one button, so a refused look must leave the one set before it.
    // Look 1 is taken, 3 and -1 keep it at 1, then 2 is taken and 7 keeps it at 2.
    for (const TCase& c : {TCase{1, 1}, TCase{3, 1}, TCase{-1, 1}, TCase{2, 2}, TCase{7, 2}, TCase{0, 0}}) {
        button.SetLook(c.look);
        EXPECT_EQ(button.GetLook(), c.kept) << "look " << c.look;
    }

    button.SetLook(2);
    EXPECT_EQ(button.ShownBitmap(), 655);
    button.setEnabled(false);
    EXPECT_EQ(button.ShownBitmap(), 658) << "look 2 has no disabled image: look 0's shows";
    // What is drawn is that image: the grey record mark of 658 at the centre, not look 2's play triangle.
    const QImage drawn = button.grab().toImage();
    // The expected pixel comes from the cached bitmap itself, so the test names no colour. The
    // point (13, 11) lies at the middle of the 28 by 22 image.
    const QImage expected = CMCBitmapCache::Instance().Bitmap(658)->toImage();
    EXPECT_EQ(drawn.pixel(13, 11), expected.pixel(13, 11));
    button.setEnabled(true);
    button.SetLook(0);
    EXPECT_EQ(button.ShownBitmap(), 657);
}

TEST(CMCButtonTest, ACheckBoxFlipsOnPressAndDrawsThePushedImageWhenChecked) {
    QWidget parent;
    // The parent widget owns the box and deletes it at the end of the test.
    auto* box = new CMCCheckBox(&parent);
    box->SetBitmaps(ConsoleImages::kCheckUnchecked, ConsoleImages::kCheckChecked);
    box->SetMask(ConsoleImages::kCheckMask);
    box->setGeometry(0, 0, 14, 14);
    parent.show();
    int clicks = 0;
    bool stateAtClick = false;
    QObject::connect(box, &QAbstractButton::clicked, [&] {
        ++clicks;
        // Read inside the signal to prove that the state has already flipped when listeners hear
        // of the click.
        stateAtClick = box->IsChecked();
    });
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(stateAtClick);
    EXPECT_EQ(box->ShownBitmap(), ConsoleImages::kCheckChecked);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(box->ShownBitmap(), ConsoleImages::kCheckUnchecked);
}

// A window with one combo of numbered entries, whose notification codes are collected in order.
// The callback holds this object's address, so a fixture must stay where it was built.
struct TComboFixture {
    explicit TComboFixture(int entries, int selection) {
        window.setGeometry(100, 100, 300, 200);
        combo = new CMCComboBox(&window, 21131);
        combo->setGeometry(20, 80, 80, 16);
        combo->SetItemHeight(14);
        // Each entry carries ten times its number, so a mix-up of index and data shows: entry 5
        // holds 50.
        for (int entry = 0; entry < entries; ++entry)
            combo->SetItemData(combo->AddString(QString::number(entry)), entry * 10);
        combo->SetCurSel(selection);
        // Attached after the entries and the selection are set, so the list starts without codes
        // from the setup.
        combo->SetNotify([this](int code) { codes.push_back(code); });
        window.show();
    }
    QWidget window;
    CMCComboBox* combo;
    std::vector<int> codes;
};

TEST(CMCComboBoxTest, NineEntriesOpenWithoutBarAsTallAsTheirRowsAndTenShowNineRowsWithABar) {
    struct TCase {
        int entries;
        int height;
        bool bar;
        int width;
    };
    // A row is 14 pixels high and the frame adds 2: one entry gives 16, nine give 128, and ten
    // stay at 128 because only nine rows show. The popup is as wide as the combo, 80, and the bar
    // adds 11.
    for (const TCase& c : {TCase{1, 16, false, 80}, TCase{9, 9 * 14 + 2, false, 80}, TCase{10, 9 * 14 + 2, true, 91}}) {
        TComboFixture f(c.entries, 0);
        f.combo->ShowDropDown();
        CMCPopUnrollWnd& popup = f.combo->Popup();
        ASSERT_TRUE(popup.isVisible());
        EXPECT_EQ(popup.height(), c.height) << c.entries << " entries";
        EXPECT_EQ(popup.width(), c.width) << c.entries << " entries";
        EXPECT_EQ(popup.ScrollBar().isVisible(), c.bar) << c.entries << " entries";
        if (c.bar) {
            // The highest top row is the count less the nine visible rows, so ten entries can
            // scroll by one.
            EXPECT_EQ(popup.ScrollBar().GetScrollMax(), c.entries - 9);
        }
        popup.HideDropDown(false);
    }
}

TEST(CMCComboBoxTest, TheLastOfFiftyOpensScrolledSoThatItShowsOnTheComboCentre) {
    TComboFixture f(50, 49);
    f.combo->ShowDropDown();
    CMCPopUnrollWnd& popup = f.combo->Popup();
    // Nine rows show, so the last page holds entries 41 to 49 and its top index is 50 - 9 = 41.
    EXPECT_EQ(popup.TopIndex(), 41);
    const QRect shown = popup.List().visualItemRect(popup.List().item(49));
    EXPECT_GE(shown.top(), 0) << "the selection is visible";
    EXPECT_LE(shown.bottom(), popup.List().viewport()->height() - 1) << "the selection is visible";
    EXPECT_EQ(popup.ScrollBar().GetScrollPos(), 41);
    // Entry 49 is row 8 of the window: its centre lies on the combo's centre unless the screen's edge moved it.
    const int comboCentre = f.combo->mapToGlobal(QPoint(0, 0)).y() + f.combo->height() / 2;
    // One pixel of frame, eight full rows and half a row put this centre 120 pixels below the
    // popup's top. With the window at y 100 the combo's centre is at 188, so the popup starts at
    // 68.
    const int rowCentre = popup.geometry().top() + 1 + 8 * 14 + 7;
    const QRect area = f.combo->screen()->availableGeometry();
    // A popup that touches the top of the screen area may have been pushed down, and then the two
    // centres need not agree.
    if (popup.geometry().top() > area.top()) {
        EXPECT_EQ(rowCentre, comboCentre);
    }
    EXPECT_GE(popup.geometry().top(), area.top());
}

TEST(CMCComboBoxTest, EscapeRestoresTheSelectionAndSendsOnlyTheCancelCode) {
    TComboFixture f(12, 3);
    f.combo->ShowDropDown();
    CMCPopUnrollWnd& popup = f.combo->Popup();
    // Hot tracking moves the selection with the pointer.
    popup.List().setCurrentRow(7);
    QTest::keyClick(&popup.List(), Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(f.combo->GetCurSel(), 3);
    // The move to row 7 sends no code of its own; a listener hears only of the cancel.
    EXPECT_EQ(f.codes, std::vector<int>{CMCComboBox::kSelEndCancel});

    // A click on an entry chooses it: 1, then 9, and the text follows.
    f.codes.clear();
    f.combo->ShowDropDown();
    // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
    // the list widget.
    const QRect row = popup.List().visualItemRect(popup.List().item(5));
    QTest::mouseClick(popup.List().viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(f.codes, (std::vector<int>{CMCComboBox::kSelChange, CMCComboBox::kSelEndOk}));
    EXPECT_EQ(f.combo->GetCurSel(), 5);
    EXPECT_EQ(f.combo->GetItemData(5), 50);
    EXPECT_EQ(f.combo->Text(), "5");
    EXPECT_FALSE(popup.isVisible());
}

TEST(CMCScrollBarTest, HeldOnTheTrackItStepsAtOnceThenAfter350150And50MsAndPausesOffTheBar) {
    // The bar takes its time from this clock, so the test decides when a repeat is due and never
    // sleeps.
    test::CManualTimers clock;
    QWidget window;
    auto* bar = new CMCScrollBar(Qt::Horizontal, &window, clock);
    bar->setGeometry(0, 0, 206, 12);
    ASSERT_TRUE(bar->SetBitmaps(ConsoleImages::kBarTrack, ConsoleImages::kBarThumb, 3, 0, 203, 12,
                                ConsoleImages::kBarTrackMask, ConsoleImages::kBarThumbMask));
    bar->SetScrollRange(0, 100);
    bar->SetScrollPos(0);
    window.show();
    std::vector<long> steps;
    bar->SetScrollHandler([&](int code, int) {
        EXPECT_EQ(code, CMCScrollBar::kLineForward);
        // Stores the clock's time and not the position, so the list shows the delays themselves.
        steps.push_back(clock.m_now);
        bar->SetScrollPos(bar->GetScrollPos() + 1);
    });
    // The thumb stands at position 0 on the left, so a press at x 190 hits the track beyond it and
    // steps forward.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(190, 6));
    clock.AdvanceStepwise(560);
    // The press steps at 0, then the waits of 350, 150 and 50 ms add up to 350, 500 and 550. The
    // next step would come at 600, after the 560 ms advanced here.
    EXPECT_EQ(steps, (std::vector<long>{0, 350, 500, 550}));

    // Off the bar the repeats pause; back on it they go on every 50 ms.
    QMouseEvent away(QEvent::MouseMove, QPointF(190, 40), bar->mapToGlobal(QPointF(190, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // At y 40 the pointer is below the 12-pixel bar, while the event still reports the left button
    // as held.
    QApplication::sendEvent(bar, &away);
    clock.AdvanceStepwise(300);
    EXPECT_EQ(steps.size(), 4u);
    QMouseEvent back(QEvent::MouseMove, QPointF(190, 6), bar->mapToGlobal(QPointF(190, 6)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &back);
    clock.AdvanceStepwise(100);
    // Two repeats fit into 100 ms at 50 ms each, so four steps become six.
    EXPECT_EQ(steps.size(), 6u);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(190, 6));
    clock.AdvanceStepwise(500);
    // After the release even 500 ms bring no further step.
    EXPECT_EQ(steps.size(), 6u);
    EXPECT_FALSE(bar->IsRepeating());
}

TEST(CMCScrollBarTest, TheThumbMapsPositionsOntoItsTravelAndADragReportsTrackThenPosition) {
    QWidget window;
    auto* bar = new CMCScrollBar(Qt::Horizontal, &window);
    bar->setGeometry(0, 0, 109, 12);
    // Travel 3..106 with a 9-pixel thumb: 94 pixels of room.
    ASSERT_TRUE(bar->SetBitmaps(ConsoleImages::kBarTrack, ConsoleImages::kBarThumb, 3, 0, 106, 12));
    // The range is as long as the room for the thumb, so one position is one pixel and the lead is
    // 3 plus the position: 47 gives 50, and 94 gives 97, where the thumb ends at 106.
    bar->SetScrollRange(0, 94);
    struct TCase {
        int position;
        int lead;
    };
    for (const TCase& c : {TCase{0, 3}, TCase{47, 50}, TCase{94, 97}}) {
        EXPECT_EQ(bar->ThumbLead(c.position), c.lead);
        EXPECT_EQ(bar->PositionOfLead(c.lead), c.position);
    }
    // With equal limits a plain ratio would divide by zero, so this case needs an answer of its
    // own: 3 + 47 = 50.
    bar->SetScrollRange(5, 5);
    EXPECT_EQ(bar->ThumbLead(5), 3 + 94 / 2) << "an empty range puts the thumb in the middle";

    bar->SetScrollRange(0, 94);
    bar->SetScrollPos(0);
    window.show();
    std::vector<std::pair<int, int>> reports;
    bar->SetScrollHandler([&](int code, int position) { reports.emplace_back(code, position); });
    // The press at x 5 is inside the thumb, which starts at 3 and is 9 wide. Moving to 25 drags it
    // 20 pixels, which is 20 positions here.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mouseMove(bar, QPoint(25, 6));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(25, 6));
    // One move and one release give exactly two reports, the first during the drag and the second
    // when it ends.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], std::make_pair(CMCScrollBar::kThumbTrack, 20));
    EXPECT_EQ(reports[1], std::make_pair(CMCScrollBar::kThumbPosition, 20));
    EXPECT_EQ(bar->GetScrollPos(), 20);
}

TEST(CChanBoxTest, DigitsAreBlackOnPaleColoursAndWhiteOnDarkOnes) {
    struct TCase {
        QColor colour;
        QColor text;
    };
    CChanBox box;
    // The last two colours lie close to the switch: the channels of (128, 64, 64) add up to 256
    // and get white digits, those of the grey add up to 300 and get black ones.
    for (const TCase& c : {TCase{QColor(255, 255, 192), Qt::black}, TCase{QColor(0, 0, 128), Qt::white},
                           TCase{QColor(128, 64, 64), Qt::white}, TCase{QColor(100, 100, 100), Qt::black}}) {
        box.SetColor(c.colour);
        EXPECT_EQ(box.TextColor(), c.text) << c.colour.name().toStdString();
    }
    // The number counts from zero and is shown plus one, padded to two characters: 9 gives "10"
    // and 0 gives " 1". A negative number leaves the box empty.
    box.SetNumber(9);
    EXPECT_EQ(box.text(), "10");
    box.SetNumber(0);
    EXPECT_EQ(box.text(), " 1");
    box.SetNumber(-1);
    EXPECT_EQ(box.text(), "");
}

}  // namespace
}  // namespace corv
