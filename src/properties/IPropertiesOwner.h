#pragma once
// The typed property store of the application and of every score or MIDI document: a preference set (shown in
// the preferences dialog) and a settings set (kept by the program), items addressed by numeric ids. Getters
// never fail: a missing set, a missing id or an item of another kind gives a fixed fallback. The application's
// values live in the settings store (the INI file); a document's are written with the document.
//
// The same declaration calls that create the items describe how the dialog shows them: pages, groups and the
// controls bound to each item. Each declaration acts on the declarer's state (the set being filled and its
// current page, group and item).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "properties/CPropertyDeclarer.h"
#include "properties/CPropertySet.h"
#include "properties/TLogFont.h"

namespace corv {

class CDizReadStream;
class CDizWriteStream;
class ISettingsStore;

// Shows the preferences dialog over a set; the window layer implements it and knows the dialog's owner window.
class IPreferencesDialogRunner {
public:
    virtual ~IPreferencesDialogRunner() = default;
    // Runs the dialog modally over `set`, whose edit copies already hold its values; answers 1 for OK, 2 for
    // Cancel. `reloadDefaults`: "Restore default" also reloads the edit copies from `settings` (may be null).
    virtual int RunPreferences(CPropertySet& set, ISettingsStore* settings, bool reloadDefaults,
                               int initialCaptionId) = 0;
};

class IPropertiesOwner {
public:
    // `settings` (not owned, may be null) is where auto-saving sets write and registry items read.
    explicit IPropertiesOwner(ISettingsStore* settings = nullptr);
    virtual ~IPropertiesOwner();
    IPropertiesOwner(const IPropertiesOwner&) = delete;
    IPropertiesOwner& operator=(const IPropertiesOwner&) = delete;

    ISettingsStore* GetSettingsStore() const { return m_settings; }
    void SetSettingsStore(ISettingsStore* settings) { m_settings = settings; }

    CPropertySet* PreferenceSet() const { return m_preferences.get(); }
    CPropertySet* SettingsSet() const { return m_settingsSet.get(); }
    const CPropertyDeclarer& Declarer() const { return m_declarer; }
    const TLogFont& DefaultFont() const { return m_defaultFont; }

    // Declaration. A new set replaces the old one with all its items and becomes the target.
    void NewPreferenceSet(bool autoSave);
    void NewSettingsSet(bool autoSave);
    void SetPreferencesCaption(std::string text);
    void BeginPage(int captionId);
    void BeginGroup(int captionId, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

    // Items. With `fromRegistry` the first value is the stored one under the same id ("Settings"), the default
    // when there is none; otherwise the default. An auto-saving set writes only the items read from the store.
    void AddBool(std::int32_t id, bool fromRegistry, bool defaultValue);
    void AddInt(std::int32_t id, bool fromRegistry, std::int32_t defaultValue);
    void AddDouble(std::int32_t id, bool fromRegistry, double defaultValue);
    void AddString(std::int32_t id, bool fromRegistry, std::string defaultValue);
    void AddDword(std::int32_t id, bool fromRegistry, std::uint32_t defaultValue);
    void AddCommand(std::int32_t id, std::int32_t commandId);

    // Controls of the current item (ignored when there is none). Caption ids are string-table ids; `bind` is
    // one of EPropertyBind.
    void AddLabel(int captionId, const TPropertyRect& rect, int bind, bool fill = false, std::uint32_t fillColour = 0);
    void AddLabelText(std::string text, const TPropertyRect& rect, int bind, bool fill = false,
                      std::uint32_t fillColour = 0);
    void AddButton(int captionId, const TPropertyRect& rect, int bind);
    void AddCheckBox(int captionId, const TPropertyRect& rect, int bind);
    void AddRadioButton(int captionId, const TPropertyRect& rect, int bind, std::int32_t valueOffset);
    // The aux caption and rectangle are kept only when `auxRect` is given.
    void AddEdit(const TPropertyRect& rect, int bind, EPropertyAuxKind auxKind, std::int32_t rangeMinimum,
                 std::int32_t rangeMaximum, const TPropertyRect* auxRect = nullptr, int auxCaptionId = 0);
    void AddComboStrings(std::vector<std::string> strings, const TPropertyRect& rect, int bind, bool sorted);
    void AddComboIds(const std::vector<int>& stringIds, const TPropertyRect& rect, int bind);
    void AddSlider(const TPropertyRect& rect, std::int32_t rangeMinimum, std::int32_t rangeMaximum, int bind,
                   bool valueLabel, const TPropertyRect* labelRect, std::string labelFormat);

    // The preferences dialog over the preference set: edit copies := values, then `runner` shows it, opened on the
    // page whose caption is string `initialCaptionId` (-1 or 0: the first page). Answers the dialog's result, 2
    // when there is no preference set.
    int RunPreferencesDialog(IPreferencesDialogRunner& runner, bool reloadDefaults, int initialCaptionId);

    // Getters: value, else the fallbacks (no set / id missing or other kind).
    bool GetPrefBool(std::int32_t id) const;            // false / false
    std::int32_t GetPrefInt(std::int32_t id) const;     // 0 / -1
    double GetPrefDouble(std::int32_t id) const;        // 0.0 / -1.0
    std::string GetPrefString(std::int32_t id) const;   // "" / "error" (also for a file-path item)
    std::uint32_t GetPrefDword(std::int32_t id) const;  // 0 / 0
    bool GetSettingBool(std::int32_t id) const;
    std::int32_t GetSettingInt(std::int32_t id) const;
    std::string GetSettingString(std::int32_t id) const;
    std::uint32_t GetSettingDword(std::int32_t id) const;

    // Setters replace the value (edit copy and default stay) and write it at once when the set auto-saves and
    // the item persists.
    // Nothing happens without a set, an item of that id, or an item of that kind.
    void SetPrefBool(std::int32_t id, bool value);
    void SetPrefInt(std::int32_t id, std::int32_t value);
    void SetSettingBool(std::int32_t id, bool value);
    void SetSettingInt(std::int32_t id, std::int32_t value);
    void SetSettingString(std::int32_t id, std::string value);
    void SetSettingDword(std::int32_t id, std::uint32_t value);

    // Preference set then settings set: every item back to its default (edit copy, then value).
    void ResetAllToDefaults();
    // Preference set then settings set: every item from the settings store (edit copy, then value).
    void ReloadAllFromRegistry();

    // A document's two sets, preferences first; a missing set is written as an empty list, so that the block
    // always reads back as two lists.
    void WriteStream(CDizWriteStream& out) const;
    // The same for an owner that may be absent (a score saved without its document): two empty lists then.
    static void WriteStream(CDizWriteStream& out, const IPropertiesOwner* owner);
    // Reads both lists. False when a list cannot be read to its end (the stream is then damaged); values read
    // before the fault stay, the others keep what they had.
    bool ReadStream(CDizReadStream& in);

private:
    void NewSet(std::unique_ptr<CPropertySet>& slot, bool autoSave);
    void AddItem(std::unique_ptr<CPropertyItem> item, bool fromRegistry);
    CPropertyControl& AddControl(EPropertyControlType type, const TPropertyRect& rect, int bind,
                                 std::int32_t valueOffset = 0);
    template <typename Item>
    void SetValue(CPropertySet* set, std::int32_t id, typename Item::value_type value);

    ISettingsStore* m_settings;
    std::unique_ptr<CPropertySet> m_preferences;
    std::unique_ptr<CPropertySet> m_settingsSet;
    CPropertyDeclarer m_declarer;
    TLogFont m_defaultFont;
    // Catches controls declared with no current item, so declaration code needs no checks.
    CPropertyControl m_discardedControl;
};

}  // namespace corv
