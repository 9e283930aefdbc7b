/*
 * Keeps dependent preference controls in step by comparing the current unit and autosave choice
 * with those stored by the last Remember. Update therefore has to run before Remember: once the
 * new choice is stored, the difference that triggers a conversion is gone.
 */
#include "app/shell/CDPMExceptionalBehavior.h"

#include "properties/IPropertyDialogControls.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace corv {
namespace {

constexpr double kCentimetresPerInch = 2.54;

}  // namespace

int CDPMExceptionalBehavior::CheckedRule() const {
    for (int rule = 0; rule < 4; ++rule)
        if (m_controls.GetCheck(kRuleFirstId + rule))
            return rule;
    return -1;
}

void CDPMExceptionalBehavior::Update(bool forced) {
    if (!forced && m_controls.HasControl(kUnitsId)) {
        const int units = m_controls.GetSelection(kUnitsId);
        // The stored unit is -1 until Remember has run, so only a switch between 0 and 1 converts.
        if (units != m_units && (units == 0 || units == 1) && (m_units == 0 || m_units == 1)) {
            const std::string text = m_controls.GetText(kCalibrationId);
            char* end = nullptr;
            double value = std::strtod(text.c_str(), &end);
            if (end != text.c_str()) {  // a field the user emptied stays as it is
                // Going to centimetres, 4.00 becomes 10.16; going back, the division gives 4.00
                // again.
                value = units == 1 ? value * kCentimetresPerInch : value / kCentimetresPerInch;
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "%.2f", value);
                m_controls.SetText(kCalibrationId, buffer);
            }
        }
    }
    const int rule = CheckedRule();
    if (rule < 0 || (!forced && rule == m_rule))
        return;
    // Rule 2 enables both counts; rule 3 passes neither test, so all four controls are disabled.
    const bool minutes = rule == 0 || rule == 2;
    const bool actions = rule == 1 || rule == 2;
    m_controls.Enable(kMinutesId, minutes);
    m_controls.Enable(kMinutesId + 1, minutes);
    m_controls.Enable(kActionsId, actions);
    m_controls.Enable(kActionsId + 1, actions);
}

void CDPMExceptionalBehavior::Remember() {
    if (m_controls.HasControl(kUnitsId))
        m_units = m_controls.GetSelection(kUnitsId);
    // With no button checked, the last known rule is kept rather than replaced by -1.
    if (const int rule = CheckedRule(); rule >= 0)
        m_rule = rule;
}

}  // namespace corv
