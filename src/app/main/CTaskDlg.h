#pragma once
// The task window: the program's start page, a panel of large picture buttons that each start one common task
// (open the recent score, browse for a score, scan, recognise, new score, MIDI to score, image editor). It runs
// modally; choosing a task closes it and then posts the task's command. While it runs, CloseTaskWindow closes
// it (a document was opened).

#include "app/shell/TaskWindow.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;

namespace corv {

// One picture button: normal, pressed (the pointer pressed on it) or hot (the pointer over it).
class CTaskButton : public QWidget {
public:
    enum EState { kNormal = 0, kPressed = 1, kHot = 2 };

    // The notices go to the task window: the pointer entered or left (CTaskHover), and a click.
    struct TNotices {
        std::function<void(int notice, int id)> hover;
        std::function<void(int id)> click;
    };

    // A 60 by 60 button at (x, y) of `parent` showing the picture `icon` (a resource of the task pictures).
    static CTaskButton* CreateButton(QWidget* parent, int id, int x, int y, const QString& icon, TNotices notices);

    int Id() const { return m_id; }
    EState State() const { return m_state; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CTaskButton(QWidget* parent, int id, const QString& icon, TNotices notices);

    int m_id;
    EState m_state = kNormal;
    QString m_icon;
    TNotices m_notices;
};

class CTaskDlg : public QDialog {
public:
    // `recentScore`: the path of the score opened last (empty: the first task is hidden). `postCommand` runs a
    // command after the window has closed.
    CTaskDlg(std::string recentScore, std::function<void(int command)> postCommand, QWidget* parent = nullptr);
    ~CTaskDlg() override;

    // The open task window, or null.
    static CTaskDlg* Open();

    void OnInitDialog();
    int DoModal();
    void OnOK();
    void OnCancel();
    // A task's button was clicked: the window closes, then the task's command is posted.
    void OnTask(int buttonId);
    // CTaskHover's notice from a button; the description follows the hovered button.
    void OnButtonHover(int notice, int buttonId);

    CTaskButton* Button(int buttonId) const;
    QLabel* Label(int buttonId) const;
    QString Description() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::string m_recentScore;
    std::function<void(int)> m_postCommand;
    CTaskHover m_hover;
    QLabel* m_title;
    QLabel* m_description;
    CTaskButton* m_buttons[kTasks.size()] = {};
    QLabel* m_labels[kTasks.size()] = {};
};

// Closes the task window when one is open.
void CloseTaskWindow();

}  // namespace corv
