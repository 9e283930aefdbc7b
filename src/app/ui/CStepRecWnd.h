#pragma once
// The step-time recording keypad: a small modeless window with a picture of a numeric keypad whose keys choose
// the value of the next step, take the last step back or move by beat or measure. The same commands come from the
// real numeric keypad and the arrow keys while the window exists: the application's event filter offers every
// key press and release to StepRecPreTranslate first.
//
// The step recording that runs names its keypad window and where the commands go (SetStepKeypad); a keypad
// window that is not that one sends nothing.

#include <functional>

#include <QDialog>

class QCheckBox;
class QEvent;
class QPushButton;

namespace corv {

class CBtnBmpStatic;

// A modeless window of a picture, a check box and a Close button. Closing (the button, Escape or the close box)
// reads the check box and hides the window; it is not destroyed.
class CCheckedWindow : public QDialog {
public:
    explicit CCheckedWindow(QWidget* parent = nullptr);
    // Sets the title, the check box's text and the picture (the window fits the picture's size) and shows the
    // window when asked; false, with no window made, when a text or the picture is missing.
    bool Create(int titleId, int checkTextId, int bitmapId, bool show);
    bool IsCreated() const { return m_created; }
    CBtnBmpStatic& Picture() const { return *m_picture; }
    QCheckBox& CheckBox() const { return *m_checkBox; }
    QPushButton& CloseButton() const { return *m_close; }
    int CheckState() const { return m_check; }

    void reject() override;
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CloseWindow();

    QCheckBox* m_checkBox;
    CBtnBmpStatic* m_picture;
    QPushButton* m_close;
    int m_check = 0;
    bool m_created = false;
};

class CStepRecWnd : public CCheckedWindow {
public:
    static constexpr int kTitle = 146;      // "Step Time Recording Keyboard"
    static constexpr int kCheckText = 145;  // "Do not display this window in the future"
    static constexpr int kPicture = 259;    // the keypad, 300 x 236

    // Made hidden, with the twenty keys of the keypad; `pictureId` other than the keypad's finds no picture.
    explicit CStepRecWnd(QWidget* parent = nullptr, int pictureId = kPicture);
    ~CStepRecWnd() override;
};

// The picture of a picture id: the keypad (300 x 236) drawn with its keys and labels; null for any other id.
QImage LoadKeypadPicture(int bitmapId);

// The step recording's keypad window (null: none runs) and where its commands go.
void SetStepKeypad(CStepRecWnd* window, std::function<void(int command)> command);
CStepRecWnd* CurrentStepKeypad();
// The command of a virtual key in step recording; 0 for a key that is none.
int StepRecKeyToCommand(int key, bool ctrl);
// Hands the command to the running step recording when `window` is its keypad; otherwise nothing happens.
void SendStepCommand(CStepRecWnd* window, int command);
// A key of the keypad goes down or up on the window's picture; a step key going down sends its command.
void OnStepKey(CStepRecWnd* window, int key, bool ctrl, bool down);
// Offered every event before it is dispatched: key presses and releases of step keys while a keypad window
// exists are taken (true). Typed characters are never step keys.
bool StepRecPreTranslate(QEvent* event);
// The virtual-key number of a key event of the keypad's keys (the numeric keypad's told apart); 0 for others.
int StepRecVirtualKey(int qtKey, bool keypad);

}  // namespace corv
