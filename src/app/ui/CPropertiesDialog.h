#pragma once
// The preferences dialog's window: the category list, the banner, the page area whose controls the preference
// set creates at run time, and OK, Cancel, "Apply" and "Restore default". Its logic is CDialogPropertiesManager;
// this class only makes the widgets and passes their signals on. One instance per run, made by
// CPreferencesDialogRunner.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "app/shell/CDialogPropertiesManager.h"
#include "properties/IPropertiesOwner.h"
#include "properties/IPropertyDialogControls.h"

class QListWidget;
class QWidget;

namespace corv {

class CPropertySet;
class ISettingsStore;

// What the dialog leaves to the program: the PDF printer choice, the owner's commands, the refresh after Apply
// and the message for a field that is not a number.
struct TPreferencesDialogHooks {
    std::function<std::optional<std::string>()> choosePdfPrinter;
    std::function<void(int)> sendCommand;
    std::function<void()> afterApply;
    std::function<void(const std::string&)> showMessage;
};

class CPropertiesDialog : public QDialog, public IPropertyDialogControls, public IPreferencesDialogServices {
public:
    static constexpr int kCategoryListWidth = 160;
    static constexpr int kBannerHeight = 30;

    CPropertiesDialog(CPropertySet& set, ISettingsStore* settings, bool reloadDefaults, int initialCaptionId,
                      TPreferencesDialogHooks hooks, QWidget* parent = nullptr);
    ~CPropertiesDialog() override;

    CDialogPropertiesManager& Manager() { return *m_manager; }
    // The widget of a control id (the first one made with it), or null.
    QWidget* Control(int id) const;
    // Clicks a fixed or created button by id, as the user would.
    void Click(int id);

    // IPropertyDialogControls
    int CreateWindow(const TDialogWindow& window) override;
    void ShowWindow(int handle, bool show) override;
    void DestroyWindows() override;
    bool HasControl(int id) const override;
    std::string GetText(int id) const override;
    void SetText(int id, const std::string& text) override;
    bool GetCheck(int id) const override;
    void SetCheck(int id, bool checked) override;
    int GetSelection(int id) const override;
    void SetSelection(int id, int index) override;
    std::vector<std::string> GetEntries(int id) const override;
    void AddEntry(int id, const std::string& text) override;
    int GetPosition(int id) const override;
    void SetPosition(int id, int position) override;
    void GetRange(int id, int& minimum, int& maximum) const override;
    void Enable(int id, bool enable) override;
    bool IsEnabled(int id) const override;
    void SetFocus(int id) override;
    void PaintValueDisplay(int id, const TValueDisplay& display) override;

    // IPreferencesDialogServices
    void ShowNumberError(bool integer) override;
    bool ChooseFont(TLogFont& font) override;
    bool ChooseColour(std::uint32_t& colour) override;
    std::optional<std::string> ChoosePdfPrinter() override;
    std::optional<std::string> ChoosePlugInFile(const std::string& current) override;
    void SendCommand(int commandId) override;
    void AfterApply() override;
    void EndDialog(int result) override;

    void accept() override;
    void reject() override;

private:
    void CreateFixedControls();
    void PlaceButtons();
    void WireSignals(QWidget* widget, const TDialogWindow& window);

    TPreferencesDialogHooks m_hooks;
    QListWidget* m_categories = nullptr;
    QWidget* m_banner = nullptr;
    std::map<int, QWidget*> m_fixed;
    std::vector<QWidget*> m_created;      // by handle
    std::multimap<int, QWidget*> m_byId;  // created windows by control id
    std::unique_ptr<CDialogPropertiesManager> m_manager;
};

// Runs the dialog modally for IPropertiesOwner::RunPreferencesDialog.
class CPreferencesDialogRunner : public IPreferencesDialogRunner {
public:
    CPreferencesDialogRunner(TPreferencesDialogHooks hooks, QWidget* parent)
        : m_hooks(std::move(hooks)), m_parent(parent) {}
    int RunPreferences(CPropertySet& set, ISettingsStore* settings, bool reloadDefaults, int initialCaptionId) override;

private:
    TPreferencesDialogHooks m_hooks;
    QWidget* m_parent;
};

}  // namespace corv
