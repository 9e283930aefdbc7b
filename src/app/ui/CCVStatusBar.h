#pragma once
// The main window's status bar: text panes (zoom, page size, part, page, cursor position) that open the Go To
// dialog, page setup or the zoom menu when clicked, and five icon panes (add page and the four paging modes)
// that show a hover state, mark the score view's current mode and post their commands. The states live in
// CStatusPaneStates; this widget shows them with the program's own icons. Owned by the main window.

#include "app/shell/CStatusPaneStates.h"

#include <QStatusBar>

#include <array>
#include <functional>
#include <map>

class QLabel;
class QMenu;
class QPixmap;

namespace corv {

class CCVStatusBar : public QStatusBar {
public:
    // Pane indicators in the order the bar shows them.
    static constexpr std::array<int, 10> kIndicators = {kPaneZoom,     kPanePageSize, kPanePart,       kPanePage,
                                                        kPanePosition, kPaneAddPage,  kPaneHorizontal, kPaneVertical,
                                                        kPaneFacing,   kPaneLongView};
    static constexpr int kMinHeight = 22;
    static constexpr int kStrCantFindMenu = 90903;

    // What the bar asks of the program.
    struct TActions {
        std::function<void(int)> postCommand;
        // Runs a command at once; false when nobody handled it.
        std::function<bool(int)> sendCommand;
        // Ored into the application's pending-action flags.
        std::function<void(std::uint32_t)> addRequestFlags;
        // The menu holding the View > Zoom items, null when there is none.
        std::function<QMenu*()> zoomMenu;
        std::function<void(int)> showMessageId;
    };

    explicit CCVStatusBar(QWidget* parent = nullptr);
    ~CCVStatusBar() override;

    void SetActions(TActions actions) { m_actions = std::move(actions); }
    // Pane styles, tool tips, widths from the template strings, the minimum height.
    void InitPanes();
    // Written by the score view when it is activated or deactivated.
    void SetPaneEnabled(bool addPage, bool horizontal, bool vertical, bool facing, bool longView);
    void SetMode(int mode);
    void UpdatePaneIcons();
    void SetPaneText(int indicator, const QString& text);

    const CStatusPaneStates& States() const { return m_states; }
    QLabel* Pane(int indicator) const;
    // The icon pane's picture for its state; null where the icon set has none.
    const QPixmap* Icon(int iconPane, int state) const;

    // The pointer as the bar sees it, (-1, -1) when it left.
    void MouseMovedTo(const QPoint& point);
    void ClickAt(const QPoint& point);

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int IndicatorAt(const QPoint& point) const;
    void PopUpZoomMenu(const QPoint& globalPoint);

    CStatusPaneStates m_states;
    TActions m_actions;
    std::map<int, QLabel*> m_panes;
    std::array<std::array<QPixmap*, 4>, CStatusPaneStates::kIconPaneCount> m_icons{};
};

}  // namespace corv
