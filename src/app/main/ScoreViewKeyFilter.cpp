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
    char character = 0;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        character = static_cast<char>('0' + (key - Qt::Key_0));
    else if (key >= Qt::Key_A && key <= Qt::Key_Z)
        character = static_cast<char>('A' + (key - Qt::Key_A));
    // Shift with a digit arrives as the shifted character on most layouts; the key's own digit is in the
    // native virtual key when the platform gives it.
    const Qt::KeyboardModifiers modifiers = press->modifiers();
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    if (character == 0 || (modifiers & Qt::AltModifier) != 0)
        return QObject::eventFilter(watched, event);
    const int command = CScoreViewKeys::CommandForKey(character, ctrl, shift);
    if (command == 0 || !m_route)
        return QObject::eventFilter(watched, event);
    m_route(command);
    return true;
}

}  // namespace corv
