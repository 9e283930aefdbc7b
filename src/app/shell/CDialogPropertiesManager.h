#pragma once
// The logic of the preferences dialog over one preference set: it builds the pages from the set's
// declarations, moves values between the controls and the items' edit copies, and handles Apply, "Restore
// default" and the buttons of the items. It knows the windows only through IPropertyDialogControls and the
// other dialogs only through IPreferencesDialogServices; the Qt dialog owns one for each run.

#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/CDPMExceptionalBehavior.h"

namespace corv {

class CPropertyItem;
class CPropertySet;
class IPropertyDialogControls;
class ISettingsStore;
struct TLogFont;

// What the dialog asks of the program around it.
class IPreferencesDialogServices {
public:
    virtual ~IPreferencesDialogServices() = default;
    // The message for a field whose text is not a number (`integer`: a whole number was expected).
    virtual void ShowNumberError(bool integer) = 0;
    // The font dialog on `font`, which it replaces on OK.
    virtual bool ChooseFont(TLogFont& font) = 0;
    // The colour dialog started on `colour` (0x00BBGGRR), which it replaces on OK.
    virtual bool ChooseColour(std::uint32_t& colour) = 0;
    // The PDF printer dialog: the chosen printer's name, nothing for Cancel.
    virtual std::optional<std::string> ChoosePdfPrinter() = 0;
    // The open-file dialog for a plug-in library (an existing file), nothing for Cancel.
    virtual std::optional<std::string> ChoosePlugInFile(const std::string& current) = 0;
    // Sends a command to the dialog's owner window, or the main window when there is none, and returns after it
    // ran.
    virtual void SendCommand(int commandId) = 0;
    // After the values changed: the active score view re-reads them and the main window repaints.
    virtual void AfterApply() = 0;
    virtual void EndDialog(int result) = 0;
};

class CDialogPropertiesManager {
public:
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdApply = 3;
    static constexpr int kIdRestoreDefault = 4;
    static constexpr int kIdCategoryList = 2039;
    static constexpr int kIdBanner = 2040;
    // The PDF page: the printer name for "Other", the driver choice and the three installer buttons.
    static constexpr std::int32_t kIdPdfPrinterName = 0x2091;
    static constexpr std::int32_t kIdPdfDriver = 0x2090;
    static constexpr std::int32_t kPdfDriverOther = 4;

    // `settings` (may be null) is where Apply saves an auto-saving set and where "Restore default" reloads from
    // when `reloadDefaults` is set.
    CDialogPropertiesManager(CPropertySet& set, IPropertyDialogControls& controls, IPreferencesDialogServices& services,
                             ISettingsStore* settings, bool reloadDefaults, int initialCaptionId);
    ~CDialogPropertiesManager();
    CDialogPropertiesManager(const CDialogPropertiesManager&) = delete;
    CDialogPropertiesManager& operator=(const CDialogPropertiesManager&) = delete;

    const std::string& Title() const { return m_title; }

    // Builds the pages at the page origin (dialog pixels), selects the initial page and fills the controls.
    void OnInitDialog(std::int32_t originX, std::int32_t originY);
    // The category list's selection changed.
    void OnCategoryChanged();
    // The text the banner shows: the selected category's caption.
    std::string BannerText() const;
    // Every click of a button, fixed or created.
    void OnButton(int id);
    // An up-down control asked to move by `delta`.
    void OnSpinDelta(int spinId, int delta);
    // A slider moved; false when it is not a slider with a value label.
    bool UpdateSliderLabel(int sliderId);
    // The units drop-down or an autosave button changed.
    void OnSpecialControlChanged();

    // Controls into edit copies (`saving`) or edit copies into controls. Saving stops at the first field that
    // does not parse, shows the message and gives it the focus; false then.
    bool DoDataExchange(bool saving);
    // Checks every field first; only when all parse are the edit copies and then the values changed and saved.
    bool Apply();

private:
    // Saving with `store` false only checks that every field parses.
    bool Exchange(bool saving, bool store);
    bool ExchangeItem(CPropertyItem& item, bool saving, bool store);
    void ItemButton(CPropertyItem& item);
    void AuxButton(CPropertyItem& item);
    void FillSliderLabel(const CPropertyItem& item);

    CPropertySet& m_set;
    IPropertyDialogControls& m_controls;
    IPreferencesDialogServices& m_services;
    ISettingsStore* m_settings;
    bool m_reloadDefaults;
    int m_initialCaptionId;
    std::string m_title;
    CDPMExceptionalBehavior m_exceptional;
};

}  // namespace corv
