/*
 * Wraps Qt's event delivery in a catch-all, so an exception from a handler ends in a message
 * instead of unwinding through the event loop.
 */
#include "app/ui/CQtApplication.h"

#include "app/shell/ShellStrings.h"
#include "base/StringTable.h"

#include <cstdio>

namespace corv {

CQtApplication::CQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CQtApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::string text(GetString(kStrCriticalError));
        if (m_onCritical) {
            // A second fault while the message shows must not escape either.
            try {
                m_onCritical(text);
            } catch (...) {
                std::fputs(text.c_str(), stderr);
            }
        } else {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
        // True counts the event as handled, although its handler was cut short.
        return true;
    }
}

}  // namespace corv
