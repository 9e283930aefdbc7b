#pragma once
// The percussion map dialog: a tab per staff line count (1 to 5) over CDrumStatic, the picture of one map with
// its staff positions, the drum names and the links between them (the rules live in editor/CDrumMapEditor.h).
// The dialog edits a copy of the staff's drum key maps; OK hands the copy back, Cancel drops every tab's edits.

#include "app/main/SmallEditingDialogs.h"
#include "editor/CDrumMapEditor.h"

#include <QWidget>

#include <functional>

class QTabBar;
class QPushButton;

namespace corv {

class CDrumStatic : public QWidget {
public:
    explicit CDrumStatic(QWidget* parent = nullptr);
    void Init(TDrumKeyMaps* block, int lineCount);
    CDrumMapEditor& Editor() { return m_editor; }
    // Sounds a drum while the user shift-clicks it (null: silent); key 0 stops the sound.
    void SetAudition(std::function<void(int key)> audition) { m_audition = std::move(audition); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Audition(int key);

    CDrumMapEditor m_editor;
    std::function<void(int)> m_audition;
    int m_sounding = 0;
    QPoint m_mouse;
};

class CDrumSetDlg : public CScoreDialog {
public:
    // `maps` is written back on OK only.
    CDrumSetDlg(TDrumKeyMaps& maps, int lineCount, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void accept() override;
    QTabBar* Tabs() const { return m_tabs; }
    CDrumStatic* Picture() const { return m_picture; }
    QPushButton* DefaultButton() const { return m_default; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TDrumKeyMaps& m_maps;
    TDrumKeyMaps m_copy;
    int m_lines;
    QTabBar* m_tabs;
    CDrumStatic* m_picture;
    QPushButton* m_default;
    bool m_switching = false;
};

}  // namespace corv
