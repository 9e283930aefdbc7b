// The windows of the preferences dialog that a property set and its items create from their declarations.

#include "properties/CPropertySet.h"

#include "base/StringTable.h"
#include "properties/IPropertyDialogControls.h"

namespace corv {
namespace {

// Inner origin of a group's controls, from the group's top-left corner on the page.
constexpr std::int32_t kGroupInsetX = 9;
// Both insets are added to a group's corner to place its items. With the page origin at (10, 10),
// a group at (255, 55) puts its controls' zero point at 255 + 10 + 9 = 274 across and 55 + 10 + 20
// = 85 down.
constexpr std::int32_t kGroupInsetY = 20;
// Width of an edit's up-down control, at the edit's right edge.
constexpr std::int32_t kSpinWidth = 16;

TPropertyRect Moved(const TPropertyRect& rect, std::int32_t x, std::int32_t y) {
    return {rect.left + x, rect.top + y, rect.right + x, rect.bottom + y};
}

// A browse edit declared without an auxiliary rectangle has no strings, and front() on an empty
// vector is undefined, so such a control gets empty text.
std::string FirstString(const CPropertyControl& control) {
    return control.strings.empty() ? std::string() : control.strings.front();
}

}  // namespace

// Turns the item's declarations into windows in declaration order. x and y are the group's inner
// origin, to which the declared rectangles are relative. In the returned handles a main window
// comes before its companion; the set files them all under the category it is walking.
std::vector<int> CPropertyItem::CreateControls(IPropertyDialogControls& windows, std::int32_t x, std::int32_t y) const {
    std::vector<int> handles;
    for (const CPropertyControl& control : m_controls) {
        TDialogWindow window;
        window.id = control.controlId;
        window.rect = Moved(control.rect, x, y);
        TDialogWindow aux;
        // A companion window takes the id after its main control's, so an item with a browse
        // button, spin or value label needs that next id left free by the other items of the
        // dialog.
        aux.id = control.controlId + 1;
        bool hasAux = false;
        switch (control.type) {
            case EPropertyControlType::None:
                continue;
            case EPropertyControlType::Label:
                window.kind = EDialogWindowKind::Static;
                window.text = FirstString(control);
                break;
            case EPropertyControlType::PushButton:
                window.kind = EDialogWindowKind::PushButton;
                window.text = FirstString(control);
                break;
            case EPropertyControlType::CheckBox:
                window.kind = EDialogWindowKind::CheckBox;
                window.text = FirstString(control);
                break;
            case EPropertyControlType::RadioButton:
                window.kind = EDialogWindowKind::RadioButton;
                window.text = FirstString(control);
                // Offset 0 marks the first button of a set of choices. Buttons with other offsets
                // are left unmarked, so the one with offset 0 has to be declared first.
                window.startsGroup = control.valueOffset == 0;
                break;
            case EPropertyControlType::Edit:
                window.kind = EDialogWindowKind::Edit;
                if (control.auxKind == EPropertyAuxKind::Browse) {
                    hasAux = true;
                    aux.kind = EDialogWindowKind::PushButton;
                    aux.rect = Moved(control.auxRect, x, y);
                    // AddEdit stores the auxiliary caption as the edit's string, so it goes to the
                    // button and not to the edit.
                    aux.text = FirstString(control);
                } else if (control.auxKind == EPropertyAuxKind::Spin) {
                    hasAux = true;
                    aux.kind = EDialogWindowKind::Spin;
                    // Built from the edit's rectangle after the move, so it must not be moved
                    // again. An edit whose right edge has come to 499 gets a spin from 499 to 515.
                    aux.rect = {window.rect.right, window.rect.top, window.rect.right + kSpinWidth, window.rect.bottom};
                    aux.rangeMinimum = control.rangeMinimum;
                    aux.rangeMaximum = control.rangeMaximum;
                }
                break;
            case EPropertyControlType::ComboBox:
                window.kind = EDialogWindowKind::ComboBox;
                window.entries = control.strings;
                window.sorted = control.sorted;
                break;
            case EPropertyControlType::Slider:
                window.kind = EDialogWindowKind::Slider;
                window.rangeMinimum = control.rangeMinimum;
                window.rangeMaximum = control.rangeMaximum;
                if (control.auxKind == EPropertyAuxKind::ValueLabel) {
                    hasAux = true;
                    // The slider's stored string is the number format for this label, not a
                    // caption, so it is not copied into the text.
                    aux.kind = EDialogWindowKind::Static;
                    aux.rect = Moved(control.auxRect, x, y);
                }
                break;
        }
        handles.push_back(windows.CreateWindow(window));
        if (hasAux)
            handles.push_back(windows.CreateWindow(aux));
    }
    return handles;
}

// Appends to m_windows without clearing it, so DestroyControls has to come before a second call,
// or ShowCategory would still walk the old handles.
void CPropertySet::CreateControls(IPropertyDialogControls& windows, std::int32_t originX, std::int32_t originY) {
    // Counts positions instead of using the map key, to agree with FillCategoryList, which appends
    // captions in the same map order. The two would still match if the keys had gaps.
    int categoryIndex = 0;
    for (const auto& [index, category] : m_categories) {
        for (const auto& [key, group] : category->Groups()) {
            TDialogWindow box;
            box.kind = EDialogWindowKind::GroupBox;
            box.rect = Moved(group->GetRect(), originX, originY);
            box.text = std::string(GetString(group->GetCaptionId()));
            m_windows.push_back({categoryIndex, windows.CreateWindow(box)});
            const std::int32_t innerX = group->GetRect().left + originX + kGroupInsetX;
            const std::int32_t innerY = group->GetRect().top + originY + kGroupInsetY;
            for (const auto& [id, item] : group->Items())
                for (const int handle : item->CreateControls(windows, innerX, innerY))
                    m_windows.push_back({categoryIndex, handle});
        }
        ++categoryIndex;
    }
}

void CPropertySet::DestroyControls(IPropertyDialogControls& windows) {
    // The windows go first and then the handles that named them, so that ShowCategory cannot use a
    // handle of a destroyed window.
    windows.DestroyWindows();
    m_windows.clear();
}

void CPropertySet::FillCategoryList(IPropertyDialogControls& windows, int listId) const {
    for (const auto& [index, category] : m_categories)
        windows.AddEntry(listId, std::string(GetString(category->GetCaptionId())));
}

// Every recorded window gets a call, so an index that matches no category hides them all.
void CPropertySet::ShowCategory(IPropertyDialogControls& windows, int index) const {
    for (const TCreatedWindow& window : m_windows)
        windows.ShowWindow(window.handle, window.category == index);
}

void CPropertySet::PaintValueDisplays(IPropertyDialogControls& windows) const {
    for (const auto& [id, item] : m_items) {
        for (const CPropertyControl& control : item->Controls()) {
            // The sum is cut to 16 bits just as AddControl does when it assigns the id, so both
            // sides agree: item 0x2010 has its display at 0x6010. Labels that are plain captions
            // carry id 0 and are passed over.
            if (control.type != EPropertyControlType::Label ||
                control.controlId != static_cast<std::uint16_t>(id + CPropertyControl::kDisplayIdOffset))
                continue;
            TValueDisplay display;
            display.fill = control.fill;
            display.fillColour = control.fillColour;
            // The edit copy is shown, so a display follows a choice made in the dialog before it
            // reaches the item's value. An item that fits none of the three casts still has its
            // label painted, with the fill alone.
            if (const auto* colour = dynamic_cast<const CPropertyItem_dword*>(item.get())) {
                display.framedColour = true;
                display.colour = colour->GetEdit();
            } else if (const auto* font = dynamic_cast<const CPropertyItem_font*>(item.get())) {
                display.hasText = true;
                display.text = std::string(font->GetEdit().Face());
            } else if (const auto* text = dynamic_cast<const CPropertyItem_string*>(item.get())) {
                display.hasText = true;
                display.text = text->GetEdit();
            }
            windows.PaintValueDisplay(control.controlId, display);
        }
    }
}

}  // namespace corv
