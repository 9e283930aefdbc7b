#pragma once
// The program's own tool box: a grid of small owner-drawn controls (buttons, separators, sliders) that post their
// command ids to the main window. The main window's mini console and the symbol palettes derive from it; a button
// can own a second tool box, its sub-palette, that floats beside it. A box lives inside its owner (a tool bar of
// the main window) or floats on its own as a tool window placed at screen positions.

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>
#include <climits>
#include <functional>
#include <vector>

namespace corv {

class CCVToolBoxBtn;
class CCVToolBoxCtrl;
class IToolTimerSource;

// What the controls of a box reach outside it; sub-palettes share their button's box's services.
struct TToolBoxServices {
    std::function<void(int command)> post;  // later, from the event loop (a button's click)
    std::function<void(int command)> send;  // at once (a slider's new position)
    IToolTimerSource* timers = nullptr;     // the press-and-hold timers
    // A right click on the box or one of its controls, at a point in the box.
    std::function<void(class CCVToolBox& box, QPoint at)> contextMenu;
};

class CCVToolBox : public QWidget {
public:
    explicit CCVToolBox(TToolBoxServices services, QWidget* parent = nullptr);
    ~CCVToolBox() override;

    // Window title `title`, object name "toolbox<id>".
    bool Create(int id, const QString& title);
    int Id() const { return m_id; }
    const TToolBoxServices& Services() const { return m_services; }

    void SetButtonSize(int width, int height) {
        m_buttonWidth = width;
        m_buttonHeight = height;
    }
    int ButtonWidth() const { return m_buttonWidth; }
    int ButtonHeight() const { return m_buttonHeight; }
    void SetColumns(int columns) { m_columns = columns; }
    int Columns() const { return m_columns; }

    // A button of the box's button size (0 keeps it) appended to the controls.
    CCVToolBoxBtn* AddButton(int command, std::array<int, 4> bitmaps, int width = 0, int height = 0);
    void AddSeparator();
    // Takes ownership of a control made on this box.
    void AddControl(CCVToolBoxCtrl* control);
    const std::vector<CCVToolBoxCtrl*>& Controls() const { return m_controls; }

    // Places the controls in rows (`column` false) or one per row (docked vertically) and sizes the box.
    virtual QSize LayOut(bool column);
    QSize LayoutSize() const { return m_size; }
    // Asks each control's command state of the router's update handlers.
    virtual void UpdateCommandStates(const std::function<void(CCVToolBoxCtrl&)>& update);

    // The control that sends `command`, searched in order, sub-palettes included; null when none.
    CCVToolBoxCtrl* FindButton(int command) const;
    void NotifyToolChanged(int command);
    // The parent button takes `button`'s look; with `hideWhenUnmoved`, an unmoved sub-palette is hidden.
    void TakeOverButton(const CCVToolBoxBtn& button, bool hideWhenUnmoved);
    void CloseSubPalettes();
    // Floats the box as a tool window with its frame's top-left corner at the screen point, and shows it.
    void FloatAt(QPoint screen);
    void SetParentButton(CCVToolBoxBtn* button) { m_parentButton = button; }
    CCVToolBoxBtn* ParentButton() const { return m_parentButton; }
    // Remembers the frame rectangle right after a sub-palette opened, to see later whether it was moved.
    void MarkOpened() { m_opened = frameGeometry(); }
    // The top-left corner of the box's frame on the screen.
    QPoint FrameCorner() const;

    void PostCommand(int command) const;
    void SendCommand(int command) const;
    void RightClicked(QPoint at);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TToolBoxServices m_services;
    int m_id = 0;
    std::vector<CCVToolBoxCtrl*> m_controls;  // children of this widget: Qt deletes them with it
    QSize m_size{40, 40};
    int m_buttonWidth = 40;
    int m_buttonHeight = 40;
    int m_columns = INT_MAX;
    CCVToolBoxBtn* m_parentButton = nullptr;
    QRect m_opened;
};

// The command-state update of one control: Enable and SetCheck repaint the control only when they change it.
class CCVToolCmdUI {
public:
    explicit CCVToolCmdUI(CCVToolBoxCtrl& control) : m_control(control) {}
    int Id() const;
    void Enable(bool enabled);
    void SetCheck(int check);

private:
    CCVToolBoxCtrl& m_control;
};

}  // namespace corv
