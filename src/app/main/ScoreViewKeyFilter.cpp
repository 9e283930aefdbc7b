/*
 * Turns key presses of a score pane into command numbers and hands them to the `route` callback,
 * swallowing the keys it routes and passing the others on through the base class filter. The tests
 * run in a fixed order, each hiding the later ones: in-place text, fret entry, accelerators, then
 * the key table of CScoreViewKeys. That order matters because plain Delete is both a fret key and
 * an accelerator, and must reach the pane while a fret is awaited.
 */
#include "app/main/ScoreViewKeyFilter.h"

#include "app/shell/CScoreViewKeys.h"

#include <QEvent>
#include <QKeyEvent>

#include <utility>

namespace corv {

CScoreViewKeyFilter::CScoreViewKeyFilter(std::function<bool(int)> route, std::function<bool()> stepAside,
                                         QObject* parent)
    : QObject(parent), m_route(std::move(route)), m_stepAside(std::move(stepAside)) {}

bool CScoreViewKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || (m_stepAside && m_stepAside()))
        return QObject::eventFilter(watched, event);
    const auto* press = static_cast<QKeyEvent*>(event);
    const int key = press->key();
    if (m_fretEntry && IsFretEntryKey(key, press->modifiers()) && m_fretEntry())
        return QObject::eventFilter(watched, event);
    // The answer of m_route is not looked at: an accelerator counts as handled once it has been
    // routed, so the pane does not see the key even if the command did nothing.
    if (const int accelerator = AcceleratorCommand(key, press->modifiers()); accelerator != 0 && m_route) {
        m_route(accelerator);
        return true;
    }
    // Qt's codes for digits and letters run in sequence, so an offset gives the character. Letters
    // come out in upper case whether or not Shift is held; 0 means no table key so far.
    char character = 0;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        character = static_cast<char>('0' + (key - Qt::Key_0));
    else if (key >= Qt::Key_A && key <= Qt::Key_Z)
        character = static_cast<char>('A' + (key - Qt::Key_A));
    const Qt::KeyboardModifiers modifiers = press->modifiers();
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    if (character == 0 && shift)
        character = ShiftedDigit(key, press->nativeScanCode());
    if (character == 0 || (modifiers & Qt::AltModifier) != 0)
        return QObject::eventFilter(watched, event);
    const int command = CScoreViewKeys::CommandForKey(character, ctrl, shift);
    if (command == 0 || !m_route)
        return QObject::eventFilter(watched, event);
    // Taken once, before the nudge is ended, because the same answer decides whether to start it
    // again after the command. It also guarantees that m_palettes is set for both calls.
    const bool keepNudge = shift && !ctrl && m_palettes != nullptr && CScoreViewKeys::IsTemporaryNudge(*m_palettes);
    if (keepNudge)
        CScoreViewKeys::EndTemporaryNudge(*m_palettes);
    m_route(command);
    if (keepNudge)
        CScoreViewKeys::BeginTemporaryNudge(*m_palettes);
    return true;
}

bool CScoreViewKeyFilter::IsFretEntryKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    // The keypad flag is not in the mask, so keypad digits count too, while Shift+Delete stays
    // free to act as an accelerator.
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)) != 0)
        return false;
    return (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Delete ||
           qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter || qtKey == Qt::Key_Escape || qtKey == Qt::Key_Space;
}

int CScoreViewKeyFilter::AcceleratorCommand(int qtKey, Qt::KeyboardModifiers modifiers) {
    struct TAccelerator {
        int key;
        Qt::KeyboardModifiers modifiers;
        int command;
    };
    static const TAccelerator kAccelerators[] = {
        {Qt::Key_Z, Qt::ControlModifier, 57643}, {Qt::Key_Backspace, Qt::AltModifier, 57643},
        {Qt::Key_Y, Qt::ControlModifier, 57644}, {Qt::Key_Delete, Qt::NoModifier, 57632},
        {Qt::Key_X, Qt::ControlModifier, 57635}, {Qt::Key_Delete, Qt::ShiftModifier, 57635},
        {Qt::Key_C, Qt::ControlModifier, 57634}, {Qt::Key_Insert, Qt::ControlModifier, 57634},
        {Qt::Key_V, Qt::ControlModifier, 57637}, {Qt::Key_Insert, Qt::ShiftModifier, 57637},
        {Qt::Key_R, Qt::ControlModifier, 57639}, {Qt::Key_A, Qt::ControlModifier, 57642},
        {Qt::Key_Q, Qt::ControlModifier, 375},   {Qt::Key_S, Qt::ControlModifier, 57603},
        {Qt::Key_P, Qt::ControlModifier, 57607},
    };
    // The keypad's Delete and Insert count as the main ones.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    // Modifiers must match exactly: Ctrl+Shift+Z finds no row and gives 0.
    for (const TAccelerator& accelerator : kAccelerators)
        if (accelerator.key == qtKey && accelerator.modifiers == held)
            return accelerator.command;
    return 0;
}

char CScoreViewKeyFilter::ShiftedDigit(int qtKey, unsigned scanCode) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<char>('0' + (qtKey - Qt::Key_0));
    constexpr unsigned kFirstDigitScanCode = 10;  // the top row's 1
    // Scan code 12, for instance, gives '1' + 2, which is '3'.
    if (scanCode >= kFirstDigitScanCode && scanCode < kFirstDigitScanCode + 9)
        return static_cast<char>('1' + (scanCode - kFirstDigitScanCode));
    return 0;
}

}  // namespace corv
