#pragma once
// The credits behind the About box's picture: four pages shown one after another with "Next". The pages are
// kept scrambled in the string table (ScrambleCredits) and unscrambled to be shown.

#include <string>

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace corv {

// Every character from the space up combined with the program's one-byte key; the same call unscrambles.
std::string ScrambleCredits(std::string text);

class CAboutDevelopersDlg : public QDialog {
public:
    static constexpr int kFirstPageId = 1300;
    static constexpr int kPageCount = 4;

    explicit CAboutDevelopersDlg(QWidget* parent = nullptr);

    std::string PageText() const;
    std::string NextButtonText() const;
    // "Next": the following page, or the end after the last.
    void OnNext();
    // Shift + double-click: the box's text scrambled, its line breaks and backslashes written as escapes, selected
    // and copied to the clipboard.
    void OnDoubleClick(Qt::KeyboardModifiers modifiers);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ShowPage(int page);

    QPlainTextEdit* m_text;
    QPushButton* m_next;
    int m_counter = 0;
};

}  // namespace corv
