/*
 * Runs a preferences dialog for a property set: OnInitDialog creates the controls, picks a
 * category and shows the items' edit values. Values travel both ways through ExchangeItem, which
 * goes by the main control type and the item's class. OnButton handles the dialog's own ids first,
 * then looks for an item with the id or one id below. The choosers change edit values; Apply
 * checks the fields, takes them over, then syncs and saves the set. Changes of the special
 * controls come in separately and go to m_exceptional.
 */
#include "app/shell/CDialogPropertiesManager.h"

#include "base/StringTable.h"
#include "properties/CPropertySet.h"
#include "properties/IPropertyDialogControls.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace corv {
namespace {

// The installer buttons of the PDF page; the commands they send may change the driver choice.
constexpr std::int32_t kInstallerButtonIds[] = {0x2093, 0x2094, 0x2095};

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Text made of blanks alone ends here, so the subtraction below has a real first position. For
    // " 12 " the result is "12".
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<std::int32_t> ParseInt(const std::string& text) {
    const std::string trimmed = Trimmed(text);
    if (trimmed.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(trimmed.c_str(), &end, 10);
    // The whole text must be a decimal number within 32 bits: "12" passes, "12a" stops at the
    // letter, and "3000000000" fits long long but not the range.
    if (*end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<double> ParseDouble(const std::string& text) {
    const std::string trimmed = Trimmed(text);
    if (trimmed.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(trimmed.c_str(), &end);
    // Only NaN differs from itself, so the text "nan", which strtod accepts, is refused here.
    if (*end != '\0' || errno == ERANGE || value != value)
        return std::nullopt;
    return value;
}

std::string IntText(std::int32_t value) {
    return std::to_string(value);
}

std::string DoubleText(double value) {
    char buffer[64];
    // Fifteen significant digits show 0.1 as "0.1", without the digits of its binary rounding
    // error.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// An item may carry several controls; the main one has both the item's main type and its id,
// compared as 16 bits. Callers must expect null when none matches.
const CPropertyControl* MainControl(const CPropertyItem& item) {
    for (const CPropertyControl& control : item.Controls())
        if (control.type == item.GetMainControlType() && control.controlId == static_cast<std::uint16_t>(item.GetId()))
            return &control;
    return nullptr;
}

// The 32-bit value of a bool or int item, for check boxes, radio groups, drop-downs and sliders.
std::optional<std::int32_t> IntEdit(const CPropertyItem& item) {
    if (const auto* flag = dynamic_cast<const CPropertyItem_bool*>(&item))
        return flag->GetEdit() ? 1 : 0;
    if (const auto* number = dynamic_cast<const CPropertyItem_int*>(&item))
        return number->GetEdit();
    // Items of other classes have no such value, and ExchangeItem then leaves their controls
    // alone.
    return std::nullopt;
}

// Writes what IntEdit reads; an item that is neither bool nor int is left unchanged.
void SetIntEdit(CPropertyItem& item, std::int32_t value) {
    if (auto* flag = dynamic_cast<CPropertyItem_bool*>(&item))
        flag->SetEdit(value != 0);
    else if (auto* number = dynamic_cast<CPropertyItem_int*>(&item))
        number->SetEdit(value);
}

}  // namespace

// The settings store may be null: Apply then skips saving, and restoring the defaults skips the
// reload.
CDialogPropertiesManager::CDialogPropertiesManager(CPropertySet& set, IPropertyDialogControls& controls,
                                                   IPreferencesDialogServices& services, ISettingsStore* settings,
                                                   bool reloadDefaults, int initialCaptionId)
    : m_set(set),
      m_controls(controls),
      m_services(services),
      m_settings(settings),
      m_reloadDefaults(reloadDefaults),
      m_initialCaptionId(initialCaptionId),
      m_title(set.GetCaption()),
      m_exceptional(controls) {}

CDialogPropertiesManager::~CDialogPropertiesManager() {
    // The controls must still exist at this point, since the set removes from them what
    // OnInitDialog created.
    m_set.DestroyControls(m_controls);
}

void CDialogPropertiesManager::OnInitDialog(std::int32_t originX, std::int32_t originY) {
    // The order is fixed: the controls have to exist before the category list can be filled, and
    // the list before a caption can be looked up in it.
    m_set.CreateControls(m_controls, originX, originY);
    m_set.FillCategoryList(m_controls, kIdCategoryList);
    // The first category stays selected when no caption was asked for or none matches.
    m_controls.SetSelection(kIdCategoryList, 0);
    if (m_initialCaptionId > 0) {
        const std::string_view caption = GetString(m_initialCaptionId);
        const std::vector<std::string> entries = m_controls.GetEntries(kIdCategoryList);
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == caption) {
                m_controls.SetSelection(kIdCategoryList, static_cast<int>(i));
                break;
            }
    }
    m_set.ShowCategory(m_controls, m_controls.GetSelection(kIdCategoryList));
    m_set.PaintValueDisplays(m_controls);
    DoDataExchange(false);
    // This comes after the exchange because it reads the autosave buttons the exchange has just
    // set. Remember then stores the starting point for later comparisons.
    m_exceptional.Update(true);
    m_exceptional.Remember();
}

void CDialogPropertiesManager::OnCategoryChanged() {
    m_set.ShowCategory(m_controls, m_controls.GetSelection(kIdCategoryList));
}

std::string CDialogPropertiesManager::BannerText() const {
    const int selected = m_controls.GetSelection(kIdCategoryList);
    const std::vector<std::string> entries = m_controls.GetEntries(kIdCategoryList);
    // Without a valid selection the banner is empty.
    return selected >= 0 && selected < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(selected)]
                                                                        : std::string();
}

void CDialogPropertiesManager::OnSpecialControlChanged() {
    m_exceptional.Update(false);
    m_exceptional.Remember();
}

bool CDialogPropertiesManager::DoDataExchange(bool saving) {
    return Exchange(saving, true);
}

// With saving set and store clear, number fields are parsed but no edit value changes; Apply uses
// this as its check pass. The walk ends at the first refused field, which gets the focus, and the
// message depends on whether an integer or another number was expected.
bool CDialogPropertiesManager::Exchange(bool saving, bool store) {
    for (const auto& [id, item] : m_set.Items()) {
        // An item without a control in the dialog keeps its edit value and can't fail the
        // exchange.
        if (!m_controls.HasControl(id))
            continue;
        if (!ExchangeItem(*item, saving, store)) {
            m_services.ShowNumberError(dynamic_cast<const CPropertyItem_int*>(item.get()) != nullptr);
            m_controls.SetFocus(id);
            return false;
        }
    }
    return true;
}

// The result is false only when saving a number field whose text doesn't parse; the remaining
// control types return true.
bool CDialogPropertiesManager::ExchangeItem(CPropertyItem& item, bool saving, bool store) {
    const int id = item.GetId();
    switch (item.GetMainControlType()) {
        case EPropertyControlType::CheckBox:
            if (const auto value = IntEdit(item)) {
                if (!saving)
                    m_controls.SetCheck(id, *value != 0);
                else if (store)
                    SetIntEdit(item, m_controls.GetCheck(id) ? 1 : 0);
            }
            return true;
        case EPropertyControlType::RadioButton: {
            const CPropertyControl* first = MainControl(item);
            const auto value = IntEdit(item);
            // The loops below count buttons from 0, so the group is handled only when its main
            // button has offset 0.
            if (first == nullptr || first->valueOffset != 0 || !value)
                return true;
            // The group is the item's buttons; a button's index is its place among them.
            std::vector<int> buttons;
            for (const CPropertyControl& control : item.Controls())
                if (control.type == EPropertyControlType::RadioButton)
                    buttons.push_back(control.controlId);
            if (!saving) {
                for (std::size_t i = 0; i < buttons.size(); ++i)
                    m_controls.SetCheck(buttons[i], static_cast<std::int32_t>(i) == *value);
            } else if (store) {
                // The first checked button wins: if the third is checked, 2 is stored. The value
                // -1 remains when none is.
                std::int32_t checked = -1;
                for (std::size_t i = 0; i < buttons.size() && checked < 0; ++i)
                    if (m_controls.GetCheck(buttons[i]))
                        checked = static_cast<std::int32_t>(i);
                SetIntEdit(item, checked);
            }
            return true;
        }
        case EPropertyControlType::Edit:
            if (auto* real = dynamic_cast<CPropertyItem_double*>(&item)) {
                if (!saving) {
                    m_controls.SetText(id, DoubleText(real->GetEdit()));
                    return true;
                }
                // Parsing happens even when nothing is to be stored, so the check pass can report
                // a bad number.
                const auto parsed = ParseDouble(m_controls.GetText(id));
                if (parsed && store)
                    real->SetEdit(*parsed);
                return parsed.has_value();
            }
            if (auto* number = dynamic_cast<CPropertyItem_int*>(&item)) {
                if (!saving) {
                    m_controls.SetText(id, IntText(number->GetEdit()));
                    // A spin control, where there is one, has the id after its edit field. It is
                    // kept in step because OnSpinDelta counts from the spin's position, not from
                    // the text.
                    if (m_controls.HasControl(id + 1) && m_controls.GetPosition(id + 1) != number->GetEdit())
                        m_controls.SetPosition(id + 1, number->GetEdit());
                    return true;
                }
                const auto parsed = ParseInt(m_controls.GetText(id));
                if (parsed && store)
                    number->SetEdit(*parsed);
                return parsed.has_value();
            }
            if (auto* text = dynamic_cast<CPropertyItem_string*>(&item)) {
                if (!saving)
                    m_controls.SetText(id, text->GetEdit());
                else if (store)
                    text->SetEdit(m_controls.GetText(id));
            }
            return true;
        case EPropertyControlType::ComboBox:
            if (auto* number = dynamic_cast<CPropertyItem_int*>(&item)) {
                if (!saving)
                    m_controls.SetSelection(id, number->GetEdit());
                else if (store)
                    number->SetEdit(m_controls.GetSelection(id));
            } else if (auto* text = dynamic_cast<CPropertyItem_string*>(&item)) {
                // A text item is matched by the entry's text, an int item by its position. Text
                // that isn't among the entries shows no selection, and saving without a selection
                // keeps the item's text.
                const std::vector<std::string> entries = m_controls.GetEntries(id);
                const int selected = m_controls.GetSelection(id);
                if (!saving) {
                    int match = -1;
                    for (std::size_t i = 0; i < entries.size() && match < 0; ++i)
                        if (entries[i] == text->GetEdit())
                            match = static_cast<int>(i);
                    m_controls.SetSelection(id, match);
                } else if (store && selected >= 0 && selected < static_cast<int>(entries.size())) {
                    text->SetEdit(entries[static_cast<std::size_t>(selected)]);
                }
            }
            return true;
        case EPropertyControlType::Slider:
            if (auto* number = dynamic_cast<CPropertyItem_int*>(&item)) {
                if (!saving) {
                    // The position has to be set first, because FillSliderLabel reads it back from
                    // the control.
                    m_controls.SetPosition(id, number->GetEdit());
                    FillSliderLabel(item);
                } else if (store) {
                    number->SetEdit(m_controls.GetPosition(id));
                }
            }
            return true;
        default:
            return true;
    }
}

bool CDialogPropertiesManager::Apply() {
    m_set.PaintValueDisplays(m_controls);
    // Every field is checked before anything changes, so a refused field never leaves the preferences half
    // applied.
    if (!Exchange(true, false))
        return false;
    // The same texts have just been parsed in the check pass, so the result isn't tested again.
    Exchange(true, true);
    // AfterApply comes last, so the services are told only once the set has been synced and, with
    // a store, saved.
    m_set.SyncAll(true);
    if (m_settings != nullptr)
        m_set.SaveAll(*m_settings);
    m_services.AfterApply();
    m_set.PaintValueDisplays(m_controls);
    return true;
}

void CDialogPropertiesManager::OnButton(int id) {
    switch (id) {
        case kIdOk:
            // A refused field leaves the dialog open with the focus on that field.
            if (Apply())
                m_services.EndDialog(kIdOk);
            return;
        case kIdCancel:
            m_services.EndDialog(kIdCancel);
            return;
        case kIdApply:
            Apply();
            return;
        case kIdRestoreDefault:
            // The fields are refreshed last, from the edit values that the reset and the optional
            // reload leave behind. SaveAll isn't called here; that waits for Apply.
            m_set.ResetAll();
            if (m_reloadDefaults && m_settings != nullptr)
                m_set.LoadAll(*m_settings, true);
            m_set.PaintValueDisplays(m_controls);
            DoDataExchange(false);
            return;
        default:
            break;
    }
    // An exact id wins over the one below: button 65 is first tried as item 65, and only when
    // there is none as the auxiliary button of item 64.
    if (CPropertyItem* item = m_set.Find(id))
        ItemButton(*item);
    else if (CPropertyItem* owner = m_set.Find(id - 1))
        AuxButton(*owner);
    else
        return;
    m_set.PaintValueDisplays(m_controls);
}

void CDialogPropertiesManager::ItemButton(CPropertyItem& item) {
    // OnSpinDelta also gets here with the id of an edit field; such an item needs only the repaint
    // that follows in OnButton.
    if (item.GetMainControlType() != EPropertyControlType::PushButton)
        return;
    if (auto* font = dynamic_cast<CPropertyItem_font*>(&item)) {
        // The chooser works on a copy, so a cancelled choice leaves the edit value as it was. The
        // colour branch does the same.
        TLogFont chosen = font->GetEdit();
        if (m_services.ChooseFont(chosen))
            font->SetEdit(chosen);
    } else if (auto* colour = dynamic_cast<CPropertyItem_dword*>(&item)) {
        std::uint32_t chosen = colour->GetEdit();
        if (m_services.ChooseColour(chosen))
            colour->SetEdit(chosen);
    } else if (auto* text = dynamic_cast<CPropertyItem_string*>(&item); text && item.GetId() == kIdPdfPrinterName) {
        const std::optional<std::string> printer = m_services.ChoosePdfPrinter();
        if (printer && !printer->empty()) {
            text->SetEdit(*printer);
            // Choosing a printer also switches the driver item, and the exchange then shows both.
            if (auto* driver = dynamic_cast<CPropertyItem_int*>(m_set.Find(kIdPdfDriver)))
                driver->SetEdit(kPdfDriverOther);
            DoDataExchange(false);
        }
    } else if (auto* command = dynamic_cast<CPropertyItem_command*>(&item)) {
        // The fields go into the items before the command is sent, so the refresh below shows them
        // again rather than older edit values.
        DoDataExchange(true);
        m_services.SendCommand(command->GetCommandId());
        const bool installer = std::find(std::begin(kInstallerButtonIds), std::end(kInstallerButtonIds),
                                         item.GetId()) != std::end(kInstallerButtonIds);
        if (auto* driver = dynamic_cast<CPropertyItem_int*>(m_set.Find(kIdPdfDriver)); installer && driver) {
            // The edit value was filled from the field before the command ran, so it is replaced
            // by the item's current value. The field and the category are then shown anew.
            driver->SetEdit(driver->GetValue());
            DoDataExchange(false);
            OnCategoryChanged();
        }
    }
}

void CDialogPropertiesManager::AuxButton(CPropertyItem& item) {
    // Only a file path in an edit field has an auxiliary button that acts here; those of other
    // items are ignored.
    auto* path = dynamic_cast<CPropertyItem_filepath*>(&item);
    if (path == nullptr || item.GetMainControlType() != EPropertyControlType::Edit)
        return;
    if (const std::optional<std::string> chosen = m_services.ChoosePlugInFile(path->GetEdit())) {
        path->SetEdit(*chosen);
        DoDataExchange(false);
    }
}

void CDialogPropertiesManager::OnSpinDelta(int spinId, int delta) {
    int minimum = 0;
    int maximum = 0;
    m_controls.GetRange(spinId, minimum, maximum);
    // The sum is made in long long so that a position near the int limit can't overflow before it
    // is clamped. With a range of 1 to 60, position 59 and a delta of 5 give 64, which becomes 60.
    const long long wanted = static_cast<long long>(m_controls.GetPosition(spinId)) + delta;
    const int value = static_cast<int>(std::clamp<long long>(wanted, minimum, maximum));
    m_controls.SetPosition(spinId, value);
    m_controls.SetText(spinId - 1, IntText(value));
    // Taking the edit field's id through OnButton ends in a repaint of the value displays when the
    // set has that item.
    OnButton(spinId - 1);
}

void CDialogPropertiesManager::FillSliderLabel(const CPropertyItem& item) {
    const CPropertyControl* slider = MainControl(item);
    // Sliders without a value label, or with no format string, have nothing to fill; this test
    // also protects the front() call below.
    if (slider == nullptr || slider->type != EPropertyControlType::Slider ||
        slider->auxKind != EPropertyAuxKind::ValueLabel || slider->strings.empty())
        return;
    // The declared format holds one integer conversion; anything else in it is copied as text.
    const std::string& format = slider->strings.front();
    const std::string position = IntText(m_controls.GetPosition(item.GetId()));
    std::string label;
    bool used = false;
    // At position 40 the format "%d %%" becomes "40 %": the first conversion takes the number and
    // the doubled sign turns into one. A second "%d" would stay as text because `used` is already
    // set.
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            label += '%';
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && !used &&
                   (format[i + 1] == 'd' || format[i + 1] == 'i' || format[i + 1] == 'u')) {
            label += position;
            used = true;
            ++i;
        } else {
            label += format[i];
        }
    }
    // The label control has the id after its slider.
    m_controls.SetText(item.GetId() + 1, label);
}

// The result tells the caller whether the id belongs to a slider with a value label; an unknown id
// gives false.
bool CDialogPropertiesManager::UpdateSliderLabel(int sliderId) {
    const CPropertyItem* item = m_set.Find(sliderId);
    const CPropertyControl* slider = item ? MainControl(*item) : nullptr;
    if (slider == nullptr || slider->type != EPropertyControlType::Slider ||
        slider->auxKind != EPropertyAuxKind::ValueLabel || slider->strings.empty())
        return false;
    FillSliderLabel(*item);
    return true;
}

}  // namespace corv
