#pragma once
// The recognition's warning: a message and two buttons whose captions the caller gives. The first button answers
// 1, the second and the window's close box 2. The recognition run asks it from a worker through the UI thread.

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace corv {

class CRecognitionWarningDlg : public QDialog {
public:
    explicit CRecognitionWarningDlg(QWidget* parent = nullptr);

    // The texts the dialog opens with; set before it runs.
    std::string m_message;
    std::string m_first;
    std::string m_second;

    // Shows the texts and runs the dialog: 1 or 2.
    int DoModal();
    QPushButton* FirstButton() const { return m_firstButton; }
    QPushButton* SecondButton() const { return m_secondButton; }
    QLabel* Message() const { return m_text; }

private:
    QLabel* m_text;
    QPushButton* m_firstButton;
    QPushButton* m_secondButton;
};

}  // namespace corv
