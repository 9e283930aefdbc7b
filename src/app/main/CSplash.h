#pragma once
// The start-up picture: a window without frame in the screen's top-left corner that closes itself after three
// seconds, or when start-up has the main window ready. The application holds one.

#include <QWidget>

class QTimer;

namespace corv {

class CSplash : public QWidget {
public:
    static constexpr int kWidth = 454;
    static constexpr int kHeight = 548;
    static constexpr int kCloseAfterMs = 3000;

    CSplash();
    void ShowSplash();
    void CloseSplash();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
};

}  // namespace corv
