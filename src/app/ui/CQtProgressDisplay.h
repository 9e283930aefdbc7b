#pragma once
// The "Please Wait" window of long work: a bar, the status text, the elapsed, total and remaining clocks, one bar
// and line per thread entry, and Cancel. It stays hidden for the first 500 ms, so short work never shows it, and
// closes as soon as the work has finished. The application owns one and hands it to documents and workers.

#include "progress/IProgressView.h"

class QWidget;

namespace corv {

class CQtProgressDisplay : public IProgressDisplay {
public:
    explicit CQtProgressDisplay(QWidget* parent = nullptr) : m_parent(parent) {}
    void RunModal(IProgressView& view) override;
    void PumpEvents() override;
    // Whether the window of the last RunModal became visible.
    bool LastRunShowedWindow() const { return m_shown; }

private:
    QWidget* m_parent;
    bool m_shown = false;
};

}  // namespace corv
