/*
 * Translates Qt key events into virtual-key numbers and offers them to the computer-keyboard input
 * before the watched object sees them. The event filter asks the input whether it is active, looks
 * up the key, and passes on the number with the shift, control and auto-repeat states. The input's
 * answer decides whether the event stops here or goes on to normal dispatch.
 */
#include "app/main/PcKeyboardFilter.h"

#include <QKeyEvent>

#include "playback/CPcKeyboardInput.h"

namespace corv {

namespace {
struct TKeyPair {
    int qtKey;
    int virtualKey;
};

// Keys whose virtual-key number is not their character code. Shifted punctuation is its unshifted key.
constexpr TKeyPair kKeys[] = {
    {Qt::Key_Backspace, 0x08},    {Qt::Key_Tab, 0x09},        {Qt::Key_Backtab, 0x09},    {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},        {Qt::Key_Shift, 0x10},      {Qt::Key_Control, 0x11},    {Qt::Key_Alt, 0x12},
    {Qt::Key_Pause, 0x13},        {Qt::Key_CapsLock, 0x14},   {Qt::Key_Escape, 0x1B},     {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},       {Qt::Key_PageDown, 0x22},   {Qt::Key_End, 0x23},        {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},         {Qt::Key_Up, 0x26},         {Qt::Key_Right, 0x27},      {Qt::Key_Down, 0x28},
    {Qt::Key_Insert, 0x2D},       {Qt::Key_Delete, 0x2E},     {Qt::Key_Semicolon, 0xBA},  {Qt::Key_Colon, 0xBA},
    {Qt::Key_Equal, 0xBB},        {Qt::Key_Plus, 0xBB},       {Qt::Key_Comma, 0xBC},      {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},        {Qt::Key_Underscore, 0xBD}, {Qt::Key_Period, 0xBE},     {Qt::Key_Greater, 0xBE},
    {Qt::Key_Slash, 0xBF},        {Qt::Key_Question, 0xBF},   {Qt::Key_QuoteLeft, 0xC0},  {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BracketLeft, 0xDB},  {Qt::Key_BraceLeft, 0xDB},  {Qt::Key_Backslash, 0xDC},  {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE}, {Qt::Key_QuoteDbl, 0xDE},
    {Qt::Key_Exclam, '1'},        {Qt::Key_At, '2'},          {Qt::Key_NumberSign, '3'},  {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},       {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'},   {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},     {Qt::Key_ParenRight, '0'},
};
}  // namespace

// Returns 0 for an unmapped key, which the event filter takes as "leave this event alone". Keypad
// digits arrive from Qt with the same key numbers as the top row, so both give the same result.
int VirtualKeyFromQtKey(int qtKey) {
    // Letters and digits are their own (capital) character codes; F1..F24 follow on from 0x70.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    // F5 gives 0x70 + 4 = 0x74, and F24 gives 0x87.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    // The key numbers here are already resolved by Qt, so Shift+1 arrives as Key_Exclam and gives
    // '1', the number of the unshifted key.
    for (const TKeyPair& pair : kKeys) {
        if (pair.qtKey == qtKey)
            return pair.virtualKey;
    }
    return 0;
}

// The input is held by reference and must outlive the filter. Constructing the filter does not
// install it; that is left to the caller.
CPcKeyboardFilter::CPcKeyboardFilter(CPcKeyboardInput& input, QObject* parent) : QObject(parent), m_input(input) {}

bool CPcKeyboardFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The type test must come before the cast below, since only key events are QKeyEvent objects.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && m_input.IsActive()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int virtualKey = VirtualKeyFromQtKey(key->key());
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        const bool control = key->modifiers() & Qt::ControlModifier;
        // A release that belongs to an auto-repeat is no release of the key.
        if (virtualKey != 0 && type == QEvent::KeyPress &&
            m_input.KeyDown(virtualKey, shift, control, key->isAutoRepeat()))
            return true;
        if (virtualKey != 0 && type == QEvent::KeyRelease) {
            // Leaves before KeyUp, so a held key is not reported as released at each repeat. The
            // event is swallowed only in recording mode, and not for the space key.
            if (key->isAutoRepeat())
                return virtualKey != CPcKeyboardInput::kVirtualKeySpace && m_input.IsRecordingMode();
            if (m_input.KeyUp(virtualKey, shift, control))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corv
