#pragma once
// The clickable panes of the main window's status bar, without the bar: the states of the five icon panes (add
// page and the four paging modes: normal, hovered, current mode, disabled), and what a click on each pane asks
// for. The status bar (CCVStatusBar) owns one and shows its states as icons; the score view writes the mode and
// which panes are enabled.

#include <array>
#include <cstdint>

namespace corv {

// Indicator ids of the panes; the string of the same number is the pane's width template.
constexpr int kPaneZoom = 16;
constexpr int kPanePageSize = 18;
constexpr int kPanePart = 21;
constexpr int kPanePage = 22;
constexpr int kPanePosition = 40000;
constexpr int kPaneAddPage = 360;
constexpr int kPaneHorizontal = 361;
constexpr int kPaneVertical = 362;
constexpr int kPaneFacing = 363;
constexpr int kPaneLongView = 364;

// Commands the panes post.
constexpr int kCmdGoTo = 32876;
constexpr int kCmdPageSetup = 32818;
constexpr int kCmdImageInformation = 32815;
constexpr int kCmdAddEmptyPages = 906;
constexpr int kCmdViewHorizontal = 904;
constexpr int kCmdViewVertical = 905;
constexpr int kCmdViewFacing = 903;
constexpr int kCmdViewLongView = 902;

// The Go To dialog's field, ORed into the application's pending-action flags before Go To is posted.
constexpr std::uint32_t kGoToPartField = 0x100;
constexpr std::uint32_t kGoToPageField = 0x200;
constexpr std::uint32_t kGoToPositionField = 0x300;

// What a click on the bar asks for.
struct TStatusClick {
    enum class EKind { Framework, PostCommand, PageSetup, ZoomMenu };
    EKind kind = EKind::Framework;
    int command = 0;
    std::uint32_t goToField = 0;  // with kCmdGoTo
};

class CStatusPaneStates {
public:
    static constexpr int kIconPaneCount = 5;
    static constexpr int kNormal = 0;
    static constexpr int kHovered = 1;
    static constexpr int kCurrent = 2;
    static constexpr int kDisabled = 3;
    // No paging mode (no score view yet).
    static constexpr int kNoMode = 5;

    // Icon pane 0..4 of an indicator id, or -1.
    static int IconPaneOf(int indicator);

    int State(int iconPane) const { return m_states.at(static_cast<std::size_t>(iconPane)); }
    bool IsDisabled(int iconPane) const { return m_disabled.at(static_cast<std::size_t>(iconPane)); }
    // 0 horizontal, 1 vertical, 2 facing pages, 3 long view, kNoMode none. Call UpdatePaneIcons after.
    void SetMode(int mode) { m_mode = mode; }
    int Mode() const { return m_mode; }
    void SetPaneEnabled(bool addPage, bool horizontal, bool vertical, bool facing, bool longView);
    // Restores the mode's and the disabled panes' states over the hover states.
    void UpdatePaneIcons();
    // `inside[i]`: the mouse is over icon pane i. Leaving the bar is a move with nothing inside.
    void OnMouseMove(const std::array<bool, kIconPaneCount>& inside);
    void OnMouseLeave() { OnMouseMove({}); }

    // A click on the pane `indicator` (0 for none); `paneEnabled` is whether the bar shows that pane enabled.
    TStatusClick OnClick(int indicator, bool paneEnabled) const;

private:
    std::array<int, kIconPaneCount> m_states{kDisabled, kDisabled, kDisabled, kDisabled, kDisabled};
    std::array<bool, kIconPaneCount> m_disabled{true, true, true, true, true};
    int m_mode = kNoMode;
};

}  // namespace corv
