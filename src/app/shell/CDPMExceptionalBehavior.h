#pragma once
// The interactions between preference controls that their declarations cannot say: the zoom calibration
// follows a change of display units, and the autosave rule enables the minute and action counts it uses. The
// preferences dialog owns one and calls it after set-up and after a change of those controls.

namespace corv {

class IPropertyDialogControls;

class CDPMExceptionalBehavior {
public:
    // Control ids of the program preferences this object knows.
    static constexpr int kUnitsId = 0x30;        // drop-down: 0 inches, 1 cm
    static constexpr int kCalibrationId = 0x31;  // edit: a length in those units
    static constexpr int kRuleFirstId = 0x70;    // four radio buttons: minutes, actions, what is first, never
    static constexpr int kMinutesId = 0x74;      // edit, spin at + 1
    static constexpr int kActionsId = 0x76;      // edit, spin at + 1

    explicit CDPMExceptionalBehavior(IPropertyDialogControls& controls) : m_controls(controls) {}

    // Forced (at set-up) only sets the enabling; otherwise also converts the calibration when the units changed,
    // and touches the enabling only when the rule changed.
    void Update(bool forced);
    void Remember();

private:
    // Index of the checked autosave button, -1 when none is.
    int CheckedRule() const;

    IPropertyDialogControls& m_controls;
    int m_units = -1;
    int m_rule = -1;
};

}  // namespace corv
