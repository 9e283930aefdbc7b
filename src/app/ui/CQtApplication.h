#pragma once
// The Qt application object with a catch-all around the handling of every event: an exception escaping a handler
// is shown once as the critical-error message and the loop goes on with the next event.

#include <functional>
#include <string>

#include <QApplication>

namespace corv {

class CQtApplication : public QApplication {
public:
    CQtApplication(int& argc, char** argv);

    // Shows the critical-error text; the application sets it to its message box.
    void SetCriticalErrorHandler(std::function<void(const std::string&)> handler) { m_onCritical = std::move(handler); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::function<void(const std::string&)> m_onCritical;
};

}  // namespace corv
