#pragma once
// One control the preferences dialog creates for a property item: its type, texts, rectangle and the window
// id that ties it to the item. Items own their controls; the dialog builds windows from them.

#include <cstdint>
#include <string>
#include <vector>

namespace corv {

enum class EPropertyControlType { None, Label, PushButton, CheckBox, RadioButton, Edit, ComboBox, Slider };

// Edit box: a browse button after it, or a spin buddied to it; slider: a label showing its position.
enum class EPropertyAuxKind { None, Browse, Spin, ValueLabel };

// How a control is tied to its item when declared.
enum EPropertyBind : int {
    kBindNone = 0,
    kBindMain = 1,     // carries the item's id; its type becomes the item's main control type
    kBindDisplay = 2,  // labels only: a value display that the dialog paints
};

// Dialog pixels relative to the group's inner origin.
struct TPropertyRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const TPropertyRect&) const = default;
};

struct CPropertyControl {
    static constexpr std::uint16_t kDisplayIdOffset = 0x4000;
    static constexpr std::uint16_t kOtherControlId = 0xFFFF;

    EPropertyControlType type = EPropertyControlType::None;
    EPropertyAuxKind auxKind = EPropertyAuxKind::None;
    bool sorted = false;
    std::int32_t valueOffset = 0;  // radio button: the value it stands for
    std::int32_t rangeMinimum = 0;
    std::int32_t rangeMaximum = 0;
    // Label text, button caption, drop-down entries, the aux button's caption or the slider label's format.
    std::vector<std::string> strings;
    TPropertyRect rect;
    TPropertyRect auxRect;
    // Item id (+ value offset for a radio button) for bind main, item id + 0x4000 for a display label, 0 for any
    // other label, 0xFFFF for any other control.
    std::uint16_t controlId = kOtherControlId;
    bool fill = false;
    std::uint32_t fillColour = 0;
    int groupKey = -1;  // the group current at declaration, -1 for none
};

}  // namespace corv
