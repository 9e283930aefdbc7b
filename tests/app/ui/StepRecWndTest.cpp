// The step-time keypad: keys of the computer keyboard and clicks on the picture send the step commands of the
// running step recording, light the key they press, and leave typed text alone; only the keypad window of the
// running recording sends; closing keeps the window and reads its check box; without a picture there is no window.

#include "app/ui/CStepRecWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <vector>

#include "app/ui/CBtnBmpStatic.h"

namespace corv {
namespace {

class StepRecWndTest : public testing::Test {
protected:
    void SetUp() override {
        SetStepKeypad(&window, [this](int command) { sent.push_back(command); });
    }
    void TearDown() override { SetStepKeypad(nullptr, {}); }

    // Sends a mouse event to the picture at the centre of a button, or at a point.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        CBtnBmpStatic& picture = window.Picture();
        QMouseEvent event(type, QPointF(at), picture.mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&picture, &event);
    }
    QPoint Centre(int button) const {
        const CBtnBmpStatic::CBtnData& data = window.Picture().Buttons()[static_cast<std::size_t>(button)];
        return {(data.left + data.right) / 2, (data.top + data.bottom) / 2};
    }

    CStepRecWnd window;
    std::vector<int> sent;
};

TEST_F(StepRecWndTest, KeysSendTheirCommandsAndLightTheirButtons) {
    ASSERT_TRUE(window.IsCreated());
    ASSERT_EQ(window.Picture().Buttons().size(), 20u);
    EXPECT_EQ(window.Picture().size(), QSize(300, 236));
    EXPECT_EQ(window.Picture().SelectedButton(), 10) << "the quarter at start";
    QLineEdit typing;
    typing.show();
    struct TCase {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int command;  // 0: nothing sent and the key goes its normal way
        int lit;      // the key button while the key is down
    };
    const std::vector<TCase> cases = {
        {"Delete: 323, no button lit", Qt::Key_Delete, Qt::NoModifier, {}, 323, -1},
        {"the keypad's decimal point lights DEL", Qt::Key_Delete, Qt::KeypadModifier, {}, 323, 13},
        {"Right: next beat", Qt::Key_Right, Qt::NoModifier, {}, 325, 15},
        {"Ctrl+Right: next measure", Qt::Key_Right, Qt::ControlModifier, {}, 327, 18},
        {"numpad 9: dotted eighth", Qt::Key_9, Qt::KeypadModifier, "9", 315, 5},
        {"main-keyboard 9: dotted eighth, no button", Qt::Key_9, Qt::NoModifier, "9", 315, -1},
        {"numpad 2: quarter", Qt::Key_2, Qt::KeypadModifier, "2", 318, 10},
        {"Enter: next beat", Qt::Key_Enter, Qt::KeypadModifier, "\r", 325, 16},
        {"a typed a is text", Qt::Key_A, Qt::NoModifier, "a", 0, -1},
        {"a typed full stop is text", Qt::Key_Period, Qt::NoModifier, ".", 0, -1},
        {"a typed per cent sign is text", Qt::Key_Percent, Qt::ShiftModifier, "%", 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        typing.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QApplication::sendEvent(&typing, &press);
        EXPECT_EQ(window.Picture().KeyButton(), c.lit);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, c.text);
        QApplication::sendEvent(&typing, &release);
        EXPECT_EQ(window.Picture().KeyButton(), -1) << "let go";
        EXPECT_EQ(sent, c.command ? std::vector<int>{c.command} : std::vector<int>{});
        EXPECT_EQ(typing.text().isEmpty(), c.command != 0) << "a step key is taken, text reaches the text box";
    }
    EXPECT_EQ(window.Picture().SelectedButton(), 10) << "numpad 2 chose the quarter again";
}

TEST_F(StepRecWndTest, AClickSendsOnlyWhenLetGoOverItsButton) {
    Mouse(QEvent::MouseButtonPress, Centre(3), Qt::LeftButton);
    EXPECT_EQ(window.Picture().MouseButton(), 3);
    EXPECT_EQ(window.Picture().SelectedButton(), 3) << "a note value stays chosen";
    Mouse(QEvent::MouseButtonRelease, Centre(3), Qt::NoButton);
    EXPECT_EQ(sent, std::vector<int>{313});

    // Dragged off and let go elsewhere: nothing; the pressed look goes while off.
    sent.clear();
    Mouse(QEvent::MouseButtonPress, Centre(15), Qt::LeftButton);
    EXPECT_TRUE(window.Picture().HasPressedLook());
    Mouse(QEvent::MouseMove, QPoint(5, 5), Qt::LeftButton);
    EXPECT_FALSE(window.Picture().HasPressedLook());
    Mouse(QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(window.Picture().MouseButton(), -1);

    // The keypad of another step recording: its clicks send nothing.
    CStepRecWnd other;
    ASSERT_TRUE(other.IsCreated());
    const CBtnBmpStatic::CBtnData& data = other.Picture().Buttons()[16];
    const QPoint at((data.left + data.right) / 2, (data.top + data.bottom) / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), other.Picture().mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&other.Picture(), &event);
    }
    EXPECT_TRUE(sent.empty());
}

TEST_F(StepRecWndTest, CloseHidesTheWindowAndReadsTheCheckBox) {
    window.show();
    EXPECT_EQ(window.windowTitle().toStdString(), "Step Time Recording Keyboard");
    EXPECT_EQ(window.CheckBox().text().toStdString(), "Do not display this window in the future");
    window.CheckBox().setChecked(true);
    QTest::mouseClick(&window.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.CheckState(), 1);
    // Escape and the close box do the same; the window stays to be shown again.
    window.show();
    window.CheckBox().setChecked(false);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.CheckState(), 0);
    EXPECT_EQ(CurrentStepKeypad(), &window);
}

TEST_F(StepRecWndTest, WithoutItsPictureThereIsNoWindowAndKeysGoTheirWay) {
    CStepRecWnd missing(nullptr, 999);
    EXPECT_FALSE(missing.IsCreated());
    EXPECT_TRUE(missing.Picture().Buttons().empty());
    SetStepKeypad(&missing, [this](int command) { sent.push_back(command); });
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    EXPECT_FALSE(StepRecPreTranslate(&right));
    EXPECT_TRUE(sent.empty());
    SetStepKeypad(nullptr, {});
    EXPECT_FALSE(StepRecPreTranslate(&right)) << "no step recording runs";
}

}  // namespace
}  // namespace corv
