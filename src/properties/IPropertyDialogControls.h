#pragma once
// The windows of the preferences dialog as the property store sees them: the set creates one window per
// declared control and group box through this interface, and the dialog's logic reads and writes the controls
// by their ids. The Qt dialog implements it with widgets; tests implement it with plain records.

#include <cstdint>
#include <string>
#include <vector>

#include "properties/CPropertyControl.h"

namespace corv {

enum class EDialogWindowKind {
    GroupBox,
    Static,      // a label, a value display or a slider's value label
    PushButton,  // also an edit's browse button
    CheckBox,
    RadioButton,
    Edit,
    Spin,      // an up-down control buddied to the edit of id - 1
    ComboBox,  // a drop-down list
    Slider,
};

// What one window is made of; rectangles are dialog pixels, already moved by their origin.
struct TDialogWindow {
    EDialogWindowKind kind = EDialogWindowKind::Static;
    int id = CPropertyControl::kOtherControlId;
    TPropertyRect rect;
    std::string text;
    std::vector<std::string> entries;  // drop-down entries
    bool sorted = false;
    bool startsGroup = false;       // a radio button that starts a new radio group
    std::int32_t rangeMinimum = 0;  // spin and slider
    std::int32_t rangeMaximum = 0;
};

// How a value display is painted (see CPropertySet::PaintValueDisplays).
struct TValueDisplay {
    bool fill = false;
    std::uint32_t fillColour = 0;  // 0x00BBGGRR
    bool framedColour = false;     // a colour inside a black frame
    std::uint32_t colour = 0;
    bool hasText = false;
    std::string text;
};

class IPropertyDialogControls {
public:
    virtual ~IPropertyDialogControls() = default;

    // Creates the window hidden; answers a handle that stays valid until DestroyWindows.
    virtual int CreateWindow(const TDialogWindow& window) = 0;
    virtual void ShowWindow(int handle, bool show) = 0;
    virtual void DestroyWindows() = 0;

    // Controls by id. An id that names no control answers false, 0 or empty and ignores writes.
    virtual bool HasControl(int id) const = 0;
    virtual std::string GetText(int id) const = 0;
    virtual void SetText(int id, const std::string& text) = 0;
    virtual bool GetCheck(int id) const = 0;
    virtual void SetCheck(int id, bool checked) = 0;
    // Drop-down lists and the category list: the selected index, -1 for none.
    virtual int GetSelection(int id) const = 0;
    virtual void SetSelection(int id, int index) = 0;
    virtual std::vector<std::string> GetEntries(int id) const = 0;
    virtual void AddEntry(int id, const std::string& text) = 0;
    // Slider and spin positions.
    virtual int GetPosition(int id) const = 0;
    virtual void SetPosition(int id, int position) = 0;
    // Spin: its range.
    virtual void GetRange(int id, int& minimum, int& maximum) const = 0;
    virtual void Enable(int id, bool enable) = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void SetFocus(int id) = 0;
    virtual void PaintValueDisplay(int id, const TValueDisplay& display) = 0;
};

}  // namespace corv
