/*
 * Checks the icon panes of the status bar and what a click on any pane asks for. Enabled flags,
 * the current mode and the mouse position combine into one state number per icon pane: 0 plain, 1
 * hovered, 2 current, 3 disabled. Disabled wins over current, and current over hovered. A click is
 * only described in the returned value, which the test compares field by field.
 */
#include "app/shell/CStatusPaneStates.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

using S = CStatusPaneStates;

// Gathers the states into one array, so each check also covers the panes that should not have
// changed.
std::array<int, S::kIconPaneCount> States(const S& panes) {
    std::array<int, S::kIconPaneCount> states{};
    for (int i = 0; i < S::kIconPaneCount; ++i)
        states[i] = panes.State(i);
    return states;
}

TEST(CStatusPaneStatesTest, ModeHoverAndDisabledStatesCombine) {
    S panes;
    // Until SetPaneEnabled is called, every icon pane counts as disabled.
    EXPECT_EQ(States(panes), (std::array<int, 5>{3, 3, 3, 3, 3}));
    // Mode 5 (no score view) marks no paging pane.
    panes.SetPaneEnabled(true, true, true, true, false);
    EXPECT_EQ(States(panes), (std::array<int, 5>{0, 0, 0, 0, 3}));
    // Vertical paging is the current mode.
    panes.SetMode(1);
    // Mode 1 marks the pane at index 2, so mode numbers are not pane indexes.
    panes.UpdatePaneIcons();
    EXPECT_EQ(States(panes), (std::array<int, 5>{0, 0, 2, 0, 3}));
    // Hovering the current pane keeps it current; hovering the disabled one keeps it disabled.
    panes.OnMouseMove({false, false, true, false, false});
    EXPECT_EQ(States(panes), (std::array<int, 5>{0, 0, 2, 0, 3}));
    panes.OnMouseMove({false, false, false, false, true});
    EXPECT_EQ(States(panes), (std::array<int, 5>{0, 0, 2, 0, 3}));
    panes.OnMouseMove({true, false, false, false, false});
    EXPECT_EQ(States(panes), (std::array<int, 5>{1, 0, 2, 0, 3}));
    // Leaving the bar clears every hover.
    panes.OnMouseLeave();
    EXPECT_EQ(States(panes), (std::array<int, 5>{0, 0, 2, 0, 3}));
}

TEST(CStatusPaneStatesTest, ClicksPostThePanesCommands) {
    S panes;
    // Only the facing pane is disabled, which the "disabled facing" row relies on: its enabled
    // argument is true, yet the click goes to the framework because the pane's own flag is off.
    panes.SetPaneEnabled(true, true, true, false, true);
    using EKind = TStatusClick::EKind;
    // The three go-to panes post the same command and differ only in the field. Page size carries
    // a command but has its own kind, and zoom carries none because it opens a menu.
    const struct {
        const char* name;
        int indicator;
        bool enabled;
        EKind kind;
        int command;
        std::uint32_t field;
    } cases[] = {
        {"part", kPanePart, true, EKind::PostCommand, kCmdGoTo, kGoToPartField},
        {"page", kPanePage, true, EKind::PostCommand, kCmdGoTo, kGoToPageField},
        {"position", kPanePosition, true, EKind::PostCommand, kCmdGoTo, kGoToPositionField},
        {"disabled text pane", kPanePage, false, EKind::Framework, 0, 0},
        {"page size", kPanePageSize, true, EKind::PageSetup, kCmdPageSetup, 0},
        {"zoom", kPaneZoom, true, EKind::ZoomMenu, 0, 0},
        {"add page", kPaneAddPage, true, EKind::PostCommand, kCmdAddEmptyPages, 0},
        {"horizontal", kPaneHorizontal, true, EKind::PostCommand, kCmdViewHorizontal, 0},
        {"vertical", kPaneVertical, true, EKind::PostCommand, kCmdViewVertical, 0},
        {"disabled facing", kPaneFacing, true, EKind::Framework, 0, 0},
        {"long view", kPaneLongView, true, EKind::PostCommand, kCmdViewLongView, 0},
        {"elsewhere", 0, true, EKind::Framework, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TStatusClick click = panes.OnClick(c.indicator, c.enabled);
        EXPECT_EQ(click.kind, c.kind);
        EXPECT_EQ(click.command, c.command);
        EXPECT_EQ(click.goToField, c.field);
    }
}

}  // namespace
}  // namespace corv
