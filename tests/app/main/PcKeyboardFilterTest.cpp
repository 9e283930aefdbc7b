// The computer-keyboard drum kit on Qt's key events: the filter on the application turns key presses into drum
// notes while a drum-kit recording runs, ignores auto-repeats, leaves the space bar alone and passes every key
// through otherwise.

#include "app/main/PcKeyboardFilter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "playback/CPcKeyboardInput.h"

namespace corv {
namespace {

class CKeyCountingWidget : public QWidget {
public:
    int received = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++received; }
    void keyReleaseEvent(QKeyEvent*) override { ++received; }
};

class PcKeyboardFilterTest : public testing::Test {
protected:
    PcKeyboardFilterTest() : m_filter(m_input) {
        m_input.LoadKeyMap(CPcKeyboardInput::DefaultKeyCodes());
        qApp->installEventFilter(&m_filter);
    }
    ~PcKeyboardFilterTest() override { qApp->removeEventFilter(&m_filter); }

    void SwitchOn() {
        m_input.SwitchOn(true, 0, [this](std::uint32_t word, std::int32_t mask) {
            m_words.push_back(word);
            m_masks.push_back(mask);
        });
    }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        QKeyEvent event(type, key, modifiers, QString(), repeat);
        QApplication::sendEvent(&m_widget, &event);
    }

    CPcKeyboardInput m_input;
    CPcKeyboardFilter m_filter;
    CKeyCountingWidget m_widget;
    std::vector<std::uint32_t> m_words;
    std::vector<std::int32_t> m_masks;
};

TEST_F(PcKeyboardFilterTest, AHeldKeyPlaysOneNoteOnAndOneNoteOff) {
    SwitchOn();
    Key(QEvent::KeyPress, Qt::Key_Z);
    for (int repeat = 0; repeat < 3; ++repeat) {
        Key(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, true);
        Key(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, true);
    }
    Key(QEvent::KeyRelease, Qt::Key_Z);
    // Note 35 (the z key) on channel 10 with velocity 85, then its note-off, as keyboard words of the library.
    EXPECT_EQ(m_words, (std::vector<std::uint32_t>{0x9E552399u, 0x9E002389u}));
    EXPECT_EQ(m_masks, (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(m_widget.received, 0) << "the drum kit took every event of the key";
}

TEST_F(PcKeyboardFilterTest, KeysOutsideTheMapAndOutsideTheRecordingPass) {
    SwitchOn();
    // The space bar keeps starting and stopping playback.
    Key(QEvent::KeyPress, Qt::Key_Space);
    Key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(m_widget.received, 2);
    // Shift+Z is key code 0x405A, which has no note: taken, nothing played.
    EXPECT_EQ(m_input.NoteOfKey(CPcKeyboardInput::KeyCode(VirtualKeyFromQtKey(Qt::Key_Z), true, false)), -1);
    EXPECT_EQ(CPcKeyboardInput::KeyCode(VirtualKeyFromQtKey(Qt::Key_Z), true, false), 0x405A);
    Key(QEvent::KeyPress, Qt::Key_Z, Qt::ShiftModifier);
    Key(QEvent::KeyRelease, Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_TRUE(m_words.empty());
    // Switched off, every key reaches the window.
    m_input.SwitchOff();
    m_widget.received = 0;
    Key(QEvent::KeyPress, Qt::Key_X);
    Key(QEvent::KeyRelease, Qt::Key_X);
    EXPECT_EQ(m_widget.received, 2);
    EXPECT_TRUE(m_words.empty());
}

TEST(PcKeyboardKeysTest, TheDefaultMapAndTheKeyTableAgree) {
    CPcKeyboardInput input;
    input.LoadKeyMap(CPcKeyboardInput::DefaultKeyCodes());
    const struct {
        int qtKey;
        int note;
    } keys[] = {{Qt::Key_Z, 35}, {Qt::Key_X, 36}, {Qt::Key_C, 38},   {Qt::Key_V, 40},     {Qt::Key_A, 41},
                {Qt::Key_N, 42}, {Qt::Key_M, 44}, {Qt::Key_S, 45},   {Qt::Key_Comma, 46}, {Qt::Key_D, 48},
                {Qt::Key_J, 49}, {Qt::Key_H, 51}, {Qt::Key_B, 54},   {Qt::Key_G, 63},     {Qt::Key_F, 64},
                {Qt::Key_K, 81}, {Qt::Key_L, -1}, {Qt::Key_Less, 46}};
    for (const auto& k : keys)
        EXPECT_EQ(input.NoteOfKey(CPcKeyboardInput::KeyCode(VirtualKeyFromQtKey(k.qtKey), false, false)), k.note)
            << k.qtKey;
    // A later note with the same key wins.
    auto codes = CPcKeyboardInput::DefaultKeyCodes();
    codes[90] = codes[35];
    input.LoadKeyMap(codes);
    EXPECT_EQ(input.NoteOfKey(0x5A), 90);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_F1), 0x70);
    EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Space), 0x20);
}

}  // namespace
}  // namespace corv
