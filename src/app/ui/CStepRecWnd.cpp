/*
 * Clicks on the keypad picture and presses of real keys end in one shared record, Keypad(), which
 * holds the running step recording's window and its callback. A click goes from the picture's
 * notification straight to SendStepCommand. A key event goes through the application filter to
 * StepRecPreTranslate, is turned into a virtual-key number, and OnStepKey then shows it on the
 * picture and sends its command. SetStepKeypad has to name the window first, because until then
 * SendStepCommand drops what it gets and the filter lets the keys pass.
 */
#include "app/ui/CStepRecWnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "app/ui/CBtnBmpStatic.h"
#include "base/StringTable.h"

namespace corv {

namespace {

// Virtual-key numbers of the keypad's keys.
constexpr int kVkReturn = 13;
constexpr int kVkLeft = 37;
constexpr int kVkRight = 39;
constexpr int kVkDelete = 46;
constexpr int kVkNine = 57;
// The ten digits follow each other, so keypad 7 is 96 + 7 = 103.
constexpr int kVkNumpad0 = 96;
constexpr int kVkMultiply = 106;
constexpr int kVkAdd = 107;
constexpr int kVkSubtract = 109;
constexpr int kVkDecimal = 110;
constexpr int kVkDivide = 111;

// One key as both the picture and its buttons use it: LoadKeypadPicture draws the rectangle and
// the CStepRecWnd constructor places a button on it, so changing an entry moves both together.
// `ctrl` is 1 for an entry that stands for the key with Ctrl held.
struct TKey {
    int left, top, right, bottom, command, key, ctrl;
    const char* label;
};

// The keys of the keypad picture: rectangle, command, key, Ctrl, label.
constexpr TKey kKeys[] = {
    {150, 14, 199, 49, 310, kVkDivide, 0, "3\u2669"},
    {200, 14, 249, 49, 311, kVkMultiply, 0, "3\u266A"},
    {250, 14, 298, 49, 312, kVkSubtract, 0, "3\u266C"},
    {101, 50, 149, 99, 313, kVkNumpad0 + 7, 0, "7\n\U0001D15E."},
    {150, 50, 199, 99, 314, kVkNumpad0 + 8, 0, "8\n\u2669."},
    {200, 50, 249, 99, 315, kVkNumpad0 + 9, 0, "9\n\u266A."},
    {101, 101, 149, 149, 320, kVkNumpad0 + 4, 0, "4\n1/16"},
    {150, 101, 199, 149, 321, kVkNumpad0 + 5, 0, "5\n1/32"},
    {200, 101, 249, 149, 322, kVkNumpad0 + 6, 0, "6\n1/64"},
    {101, 150, 149, 199, 317, kVkNumpad0 + 1, 0, "1\n\U0001D15E"},
    {150, 150, 199, 199, 318, kVkNumpad0 + 2, 0, "2\n\u2669"},
    {200, 150, 249, 199, 319, kVkNumpad0 + 3, 0, "3\n\u266A"},
    {101, 200, 199, 234, 316, kVkNumpad0, 0, "0  \U0001D15D"},
    {200, 200, 249, 234, 323, kVkDecimal, 0, "DEL"},
    {8, 53, 37, 80, 324, kVkLeft, 0, "\u2190"},
    {58, 53, 87, 80, 325, kVkRight, 0, "\u2192"},
    {250, 126, 298, 234, 325, kVkReturn, 0, "ENTER\nNext\nBeat"},
    {8, 152, 37, 179, 326, kVkLeft, 1, "\u2190"},
    {58, 152, 87, 179, 327, kVkRight, 1, "\u2192"},
    {250, 50, 298, 124, 327, kVkAdd, 0, "+\nNext\nMeasure"},
};

struct TStepKeypad {
    CStepRecWnd* window = nullptr;
    std::function<void(int)> command;
};

TStepKeypad& Keypad() {
    static TStepKeypad keypad;
    return keypad;
}

// Offers the application's events to the keypad while its window exists.
class CStepRecKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true ends the event here, so the widget with the focus does not see a step key.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override { return StepRecPreTranslate(event); }
};

}  // namespace

QImage LoadKeypadPicture(int bitmapId) {
    if (bitmapId != CStepRecWnd::kPicture)
        return {};
    // The size has to hold every rectangle of kKeys, which reach 298 to the right and 234 down.
    QImage picture(300, 236, QImage::Format_RGB32);
    picture.fill(QColor(0xD4, 0xD0, 0xC8));
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const TKey& key : kKeys) {
        const QRect area(key.left, key.top, key.right - key.left, key.bottom - key.top);
        // Drawing one pixel inside the rectangle leaves the panel colour visible as a line between
        // neighbouring keys.
        painter.fillRect(area.adjusted(1, 1, -1, -1), QColor(0xE8, 0xE6, 0xE0));
        painter.drawText(area, Qt::AlignCenter, QString::fromUtf8(key.label));
    }
    // The captions beside the arrow keys.
    painter.drawText(QRect(0, 82, 100, 16), Qt::AlignCenter, QStringLiteral("Prev. / Next Beat"));
    painter.drawText(QRect(0, 181, 100, 16), Qt::AlignCenter, QStringLiteral("Prev. / Next Measure"));
    painter.drawText(QRect(0, 197, 100, 16), Qt::AlignCenter, QStringLiteral("(with Ctrl)"));
    return picture;
}

CCheckedWindow::CCheckedWindow(QWidget* parent)
    : QDialog(parent),
      m_checkBox(new QCheckBox(this)),
      m_picture(new CBtnBmpStatic(this)),
      m_close(new QPushButton(QStringLiteral("&Close"), this)) {
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture);
    layout->addWidget(m_checkBox);
    layout->addWidget(m_close, 0, Qt::AlignRight);
    // The window follows its layout's size hint, so it takes its size from the picture once that
    // is loaded and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_close, &QPushButton::clicked, this, [this] { CloseWindow(); });
}

// Both texts and the picture are fetched before anything is set. A failure therefore leaves
// IsCreated false, and StepRecPreTranslate then takes no keys for this window.
bool CCheckedWindow::Create(int titleId, int checkTextId, int bitmapId, bool show) {
    const std::string title(GetString(titleId));
    const std::string checkText(GetString(checkTextId));
    const QImage picture = LoadKeypadPicture(bitmapId);
    if (title.empty() || checkText.empty() || picture.isNull())
        return false;
    setWindowTitle(QString::fromStdString(title));
    m_checkBox->setText(QString::fromStdString(checkText));
    m_checkBox->setChecked(m_check != 0);
    m_picture->LoadPicture(picture);
    m_created = true;
    if (show)
        this->show();
    return true;
}

// The button, reject, done and closeEvent all end here. CheckState changes nowhere else, so it
// tells the box's state as of the last closing, not while the window is open.
void CCheckedWindow::CloseWindow() {
    m_check = m_checkBox->isChecked() ? 1 : 0;
    hide();
}

void CCheckedWindow::reject() {
    CloseWindow();
}

// QDialog's own done is not called, so closing emits neither finished nor accepted or rejected.
void CCheckedWindow::done(int /*result*/) {
    CloseWindow();
}

void CCheckedWindow::closeEvent(QCloseEvent* event) {
    CloseWindow();
    // Ignoring the event stops Qt from carrying out the close itself; the window has just been
    // hidden and can be shown again.
    event->ignore();
}

CStepRecWnd::CStepRecWnd(QWidget* parent, int pictureId) : CCheckedWindow(parent) {
    if (!Create(kTitle, kCheckText, pictureId, false))
        return;
    for (const TKey& key : kKeys)
        Picture().AddButton(key.left, key.top, key.right, key.bottom, key.command, key.key, key.ctrl);
    Picture().SetNotify([this](int command) {
        // 310 to 327 is the span of the commands in kKeys.
        if (command >= 310 && command <= 327)
            SendStepCommand(this, command);
    });
    // The filter is a child of this window and is destroyed with it, which also takes it off the
    // application.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(new CStepRecKeyFilter(this));
}

// Clears the record while the window is still a CStepRecWnd. The filter lives until the base class
// deletes its children, and it would otherwise find a dangling pointer.
CStepRecWnd::~CStepRecWnd() {
    if (Keypad().window == this)
        Keypad() = {};
}

void SetStepKeypad(CStepRecWnd* window, std::function<void(int)> command) {
    Keypad().window = window;
    Keypad().command = window ? std::move(command) : std::function<void(int)>();
}

CStepRecWnd* CurrentStepKeypad() {
    return Keypad().window;
}

int StepRecKeyToCommand(int key, bool ctrl) {
    switch (key) {
        case kVkLeft:
            return ctrl ? 326 : 324;
        case kVkRight:
            return ctrl ? 327 : 325;
        case kVkAdd:
            return 327;
        case kVkReturn:
            return 325;
        case kVkDelete:
        case kVkDecimal:
            return 323;
        case kVkNine:
        case kVkNumpad0 + 9:
            return 315;
        case kVkNumpad0 + 7:
            return 313;
        case kVkNumpad0 + 8:
            return 314;
        case kVkMultiply:
            return 311;
        case kVkSubtract:
            return 312;
        case kVkDivide:
            return 310;
        default:
            // Covers keypad 0 to 6, whose commands run in step with the digits: key 100 (digit 4)
            // gives 316 + 4 = 320. Digits 7 to 9 have commands 313 to 315 and need their own
            // cases.
            if (key >= kVkNumpad0 && key <= kVkNumpad0 + 6)
                return 316 + (key - kVkNumpad0);
            return 0;
    }
}

void SendStepCommand(CStepRecWnd* window, int command) {
    const TStepKeypad& keypad = Keypad();
    if (window != nullptr && keypad.window == window && keypad.command)
        keypad.command(command);
}

void OnStepKey(CStepRecWnd* window, int key, bool ctrl, bool down) {
    if (window == nullptr)
        return;
    window->Picture().PressKey(key, ctrl ? 1 : 0, down);
    // The picture follows both directions, but the command goes out on the press alone. A key held
    // down repeats as new presses, and each sends again.
    if (const int command = StepRecKeyToCommand(key, ctrl); down && command != 0)
        SendStepCommand(window, command);
}

int StepRecVirtualKey(int qtKey, bool keypad) {
    // On the keypad, 4 becomes 96 + 4 = 100. In the main row 9 alone is a step key; the other
    // digits give 0 and stay ordinary typing.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? kVkNumpad0 + (qtKey - Qt::Key_0) : (qtKey == Qt::Key_9 ? kVkNine : 0);
    switch (qtKey) {
        case Qt::Key_Left:
            return kVkLeft;
        case Qt::Key_Right:
            return kVkRight;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kVkReturn;
        case Qt::Key_Delete:
            return keypad ? kVkDecimal : kVkDelete;
        // Some keyboard layouts have a comma on the keypad's decimal key.
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return keypad ? kVkDecimal : 0;
        case Qt::Key_Plus:
            return keypad ? kVkAdd : 0;
        case Qt::Key_Minus:
            return keypad ? kVkSubtract : 0;
        case Qt::Key_Asterisk:
            return keypad ? kVkMultiply : 0;
        case Qt::Key_Slash:
            return keypad ? kVkDivide : 0;
        default:
            return 0;
    }
}

bool StepRecPreTranslate(QEvent* event) {
    CStepRecWnd* window = Keypad().window;
    if (window == nullptr || event == nullptr || !window->IsCreated())
        return false;
    // Only key presses and releases are step keys: text typed anywhere goes its normal way.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool keypad = (key->modifiers() & Qt::KeypadModifier) != 0;
    const int code = StepRecVirtualKey(key->key(), keypad);
    // Testing without Ctrl is enough, since Ctrl changes which command an arrow gives but not
    // whether it has one.
    if (code == 0 || StepRecKeyToCommand(code, false) == 0)
        return false;
    const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
    OnStepKey(window, code, ctrl, event->type() == QEvent::KeyPress);
    // Releases are taken as well, so no widget receives a release without its press. Visibility is
    // not tested: a hidden keypad window still takes the keys.
    return true;
}

}  // namespace corv
