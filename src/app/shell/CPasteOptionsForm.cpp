/*
 * Keeps the checked and enabled state of the paste options in two maps keyed by control id, and
 * turns it into clipboard options. OnInitDialog fills the maps from the clipboard and must run
 * first, since a control without an entry counts as disabled and its clicks are dropped. After
 * that, Click updates the checks, and the group's handler reads them back and writes the options.
 */
#include "app/shell/CPasteOptionsForm.h"

#include <array>

#include "model/CScoreClipboard.h"

namespace corv {
namespace {

constexpr std::array<int, 3> kBarModes{CPasteOptionsForm::kInsert, CPasteOptionsForm::kMerge,
                                       CPasteOptionsForm::kReplace};
constexpr std::array<int, 2> kPositions{CPasteOptionsForm::kBeforeBarline, CPasteOptionsForm::kAfterBarline};

}  // namespace

void CPasteOptionsForm::OnInitDialog() {
    const CPasteOptions& options = m_clipboard.GetOptions();
    // Insert takes precedence: when it is set, Merge and Replace both stay unchecked, whatever
    // `replace` holds.
    const bool insert = options.insertNewBars == 1;
    SetChecked(kInsert, insert);
    SetChecked(kMerge, !insert && options.replace == 0);
    SetChecked(kReplace, !insert && options.replace != 0);
    EnablePosition(insert);
    SetChecked(kBeforeBarline, options.beforeBarline == 1);
    SetChecked(kAfterBarline, options.beforeBarline != 1);
    SetChecked(kShowDialog, true);
    for (const int control : {kMerge, kInsert, kReplace, kShowDialog})
        m_enabled[control] = true;
}

void CPasteOptionsForm::Click(int control) {
    if (!IsEnabled(control))
        return;
    // Sets every member of the group, so exactly one stays checked even when the same button is
    // clicked twice.
    const auto select = [this, control](const auto& group) {
        for (const int member : group)
            SetChecked(member, member == control);
    };
    switch (control) {
        case kInsert:
        case kMerge:
        case kReplace:
            select(kBarModes);
            OnBarModeClicked();
            break;
        case kBeforeBarline:
        case kAfterBarline:
            select(kPositions);
            OnPositionClicked();
            break;
        case kShowDialog:
            SetChecked(kShowDialog, !IsChecked(kShowDialog));
            OnShowDialogClicked();
            break;
        default:
            break;
    }
}

// Writes both options for the checked mode: Insert gives insertNewBars 1 and replace 0, Merge
// gives 0 and 0, Replace gives 0 and 1. The position buttons are usable with Insert only, but
// their choice is kept while they are disabled.
void CPasteOptionsForm::OnBarModeClicked() {
    CPasteOptions& options = m_clipboard.GetOptions();
    for (const int control : kBarModes) {
        if (!IsChecked(control))
            continue;
        EnablePosition(control == kInsert);
        options.insertNewBars = control == kInsert ? 1 : 0;
        options.replace = control == kReplace ? 1 : 0;
    }
}

void CPasteOptionsForm::OnPositionClicked() {
    CPasteOptions& options = m_clipboard.GetOptions();
    if (IsChecked(kBeforeBarline))
        options.beforeBarline = 1;
    else if (IsChecked(kAfterBarline))
        options.beforeBarline = 0;
}

void CPasteOptionsForm::OnShowDialogClicked() {
    m_clipboard.SetShowPasteDialog(IsChecked(kShowDialog) ? 1 : 0);
}

bool CPasteOptionsForm::IsChecked(int control) const {
    // Looks the id up without adding an entry, so an unknown control reads as unchecked.
    const auto found = m_checked.find(control);
    return found != m_checked.end() && found->second;
}

bool CPasteOptionsForm::IsEnabled(int control) const {
    const auto found = m_enabled.find(control);
    return found != m_enabled.end() && found->second;
}

void CPasteOptionsForm::EnablePosition(bool enabled) {
    for (const int control : kPositions)
        m_enabled[control] = enabled;
}

}  // namespace corv
