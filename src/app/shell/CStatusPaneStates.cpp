/*
 * Tracks how five icon panes look and translates clicks into requests. The mode, the enabled flags
 * and the mouse each feed the shared m_states, and UpdatePaneIcons settles conflicts between them:
 * disabled beats current, and current beats hovered.
 */
#include "app/shell/CStatusPaneStates.h"

namespace corv {

namespace {

// Indexed by icon pane, so the order must match the indicator ids from kPaneAddPage to
// kPaneLongView.
constexpr int kIconPaneCommands[CStatusPaneStates::kIconPaneCount] = {
    kCmdAddEmptyPages, kCmdViewHorizontal, kCmdViewVertical, kCmdViewFacing, kCmdViewLongView};

}  // namespace

int CStatusPaneStates::IconPaneOf(int indicator) {
    // Relies on the five ids being consecutive: 362 gives pane 2, and an id outside 360 to 364
    // gives -1.
    return indicator >= kPaneAddPage && indicator <= kPaneLongView ? indicator - kPaneAddPage : -1;
}

void CStatusPaneStates::SetPaneEnabled(bool addPage, bool horizontal, bool vertical, bool facing, bool longView) {
    m_disabled = {!addPage, !horizontal, !vertical, !facing, !longView};
    UpdatePaneIcons();
}

// The order of the passes matters: re-enabled panes are released first, then the mode is marked,
// and disabled panes are overwritten last.
void CStatusPaneStates::UpdatePaneIcons() {
    for (int i = 0; i < kIconPaneCount; ++i)
        if (!m_disabled[i] && m_states[i] == kDisabled)
            m_states[i] = kNormal;
    // The paging panes are icon panes 1..4 for modes 0..3; the add-page pane has no mode.
    for (int i = 1; i < kIconPaneCount; ++i) {
        // Mode 2 marks pane 3. kNoMode is 5 and matches no pane, so a former current pane returns
        // to normal.
        if (i - 1 == m_mode)
            m_states[i] = kCurrent;
        else if (m_states[i] == kCurrent)
            m_states[i] = kNormal;
    }
    for (int i = 0; i < kIconPaneCount; ++i)
        if (m_disabled[i])
            m_states[i] = kDisabled;
}

void CStatusPaneStates::OnMouseMove(const std::array<bool, kIconPaneCount>& inside) {
    for (int i = 0; i < kIconPaneCount; ++i)
        if (!m_disabled[i])
            m_states[i] = inside[i] ? kHovered : kNormal;
    // The loop above also overwrites the current pane; this call marks it again, so it never stays
    // shown as hovered.
    UpdatePaneIcons();
}

TStatusClick CStatusPaneStates::OnClick(int indicator, bool paneEnabled) const {
    using EKind = TStatusClick::EKind;
    // An empty result has the kind Framework and carries no command.
    if (!paneEnabled)
        return {};
    switch (indicator) {
        case kPanePart:
            return {EKind::PostCommand, kCmdGoTo, kGoToPartField};
        case kPanePage:
            return {EKind::PostCommand, kCmdGoTo, kGoToPageField};
        case kPanePosition:
            return {EKind::PostCommand, kCmdGoTo, kGoToPositionField};
        case kPanePageSize:
            return {EKind::PageSetup, kCmdPageSetup, 0};
        case kPaneZoom:
            return {EKind::ZoomMenu, 0, 0};
        default:
            break;
    }
    const int pane = IconPaneOf(indicator);
    if (pane >= 0 && !m_disabled[static_cast<std::size_t>(pane)])
        return {EKind::PostCommand, kIconPaneCommands[pane], 0};
    return {};
}

}  // namespace corv
