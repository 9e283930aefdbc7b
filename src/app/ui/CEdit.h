#pragma once
// Our single-line edit: a thin layer over QLineEdit that reads and writes its text as UTF-8 and selects a
// character range by positions, -1 as the end meaning "to the end of the text".

#include <string>

#include <QLineEdit>

namespace corv {

class CEdit : public QLineEdit {
public:
    explicit CEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

    std::string GetWindowText() const { return text().toStdString(); }
    void SetWindowText(const std::string& text) { setText(QString::fromStdString(text)); }
    // Selects from `start` to `end` (characters); start 0 and end -1 select everything.
    void SetSel(int start, int end);
};

}  // namespace corv
