/*
 * Keeps an owner's preference set and settings set, and offers the calls that declare, read,
 * change, stream and edit them. Declaration runs through one shared cursor, m_declarer: opening a
 * set, page, group or item makes it current, and the next calls attach to it, so a call made too
 * early has no effect. Getters and setters find an item by id and exact kind, with fallback values
 * or silence when there is none. Setters also write through to the settings store when the set
 * auto-saves. Both sets are streamed as two lists in fixed order.
 */
#include "properties/IPropertiesOwner.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/StringTable.h"
#include "properties/ISettingsStore.h"

namespace corv {
namespace {

// The item of that id when it is of exactly that kind (a file path is not a string here).
template <typename Item>
const Item* FindOfKind(const CPropertySet* set, std::int32_t id) {
    // The kind test is what makes the static_cast valid. An id held with another kind gives null,
    // just like an unknown id or a null set.
    const CPropertyItem* item = set ? set->Find(id) : nullptr;
    return item && item->GetKind() == Item::kKind ? static_cast<const Item*>(item) : nullptr;
}

// Separates two failures. GetPrefInt, for example, answers 0 when no preference set exists, but -1
// when the set lacks the id or holds it as another kind.
template <typename Item>
typename Item::value_type GetValue(const CPropertySet* set, std::int32_t id, typename Item::value_type noSet,
                                   typename Item::value_type missing) {
    if (!set)
        return noSet;
    const Item* item = FindOfKind<Item>(set, id);
    return item ? item->GetValue() : missing;
}

// What the string getters answer for an id that the existing set does not hold as a string.
const char* const kMissingString = "error";

}  // namespace

// The store may be null: items then keep their declared defaults, and setters and reloads skip the
// registry.
IPropertiesOwner::IPropertiesOwner(ISettingsStore* settings) : m_settings(settings), m_defaultFont(DefaultLogFont()) {}

// Defined where CPropertySet is complete, which unique_ptr needs in order to delete the sets.
IPropertiesOwner::~IPropertiesOwner() = default;

void IPropertiesOwner::NewSet(std::unique_ptr<CPropertySet>& slot, bool autoSave) {
    // The declarer points into the old set; clear it before the set goes.
    m_declarer.Reset(nullptr);
    // Destroys the previous set with its items, so item pointers obtained from it are no longer
    // valid.
    slot = std::make_unique<CPropertySet>(autoSave);
    m_declarer.Reset(slot.get());
}

void IPropertiesOwner::NewPreferenceSet(bool autoSave) {
    NewSet(m_preferences, autoSave);
}

void IPropertiesOwner::NewSettingsSet(bool autoSave) {
    NewSet(m_settingsSet, autoSave);
}

void IPropertiesOwner::SetPreferencesCaption(std::string text) {
    // Without a preference set the caption is dropped, so NewPreferenceSet has to be called first.
    if (m_preferences)
        m_preferences->SetCaption(std::move(text));
}

void IPropertiesOwner::BeginPage(int captionId) {
    CPropertySet* set = m_declarer.target;
    if (!set)
        return;
    auto category = std::make_unique<CPropertyCategory>(set, captionId);
    // The raw pointer is taken before the move, after which `category` is empty. The set owns the
    // page and the declarer just points to it.
    m_declarer.currentCategory = category.get();
    set->Categories()[m_declarer.categoryCounter++] = std::move(category);
    // Keeps an item declared before the next BeginGroup from falling into the last group of the
    // previous page.
    m_declarer.currentGroup = nullptr;
}

void IPropertiesOwner::BeginGroup(int captionId, std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) {
    CPropertyCategory* category = m_declarer.currentCategory;
    if (!category)
        return;
    auto group = std::make_unique<CPropertyGroup>(category, captionId, TPropertyRect{left, top, right, bottom});
    m_declarer.currentGroup = group.get();
    // The counter is not restarted by BeginPage, so group keys run on through the pages of a set.
    // If the first page has one group with key 0, the second page begins with key 1.
    category->Groups()[m_declarer.groupCounter++] = std::move(group);
}

// Takes ownership of the item, gives it its starting value and passes it to the current set.
// Ownership stays with the set; the group and the declarer refer to the same object.
void IPropertiesOwner::AddItem(std::unique_ptr<CPropertyItem> item, bool fromRegistry) {
    // Cleared before anything can fail, so that after a refused item the following controls are
    // discarded instead of attaching to the item before it.
    m_declarer.currentItem = nullptr;
    if (!m_declarer.target)
        return;
    item->SetOwnerGroup(m_declarer.currentGroup);
    item->SetPersistent(fromRegistry);
    // The stored value goes into the item's value, and Sync(false) then carries it to the edit
    // copy, so the two agree from the start.
    if (fromRegistry && m_settings) {
        item->LoadFromRegistry(*m_settings, false);
        item->Sync(false);
    }
    // A repeated id keeps the first declaration; the controls that follow the repeat go nowhere.
    CPropertyItem* kept = m_declarer.target->Add(std::move(item));
    if (!kept)
        return;
    // An item may have no group, as in a settings set. It can still be read, changed and streamed,
    // but gets no windows, because those are created group by group.
    if (m_declarer.currentGroup)
        m_declarer.currentGroup->Items()[kept->GetId()] = kept;
    m_declarer.currentItem = kept;
}

void IPropertiesOwner::AddBool(std::int32_t id, bool fromRegistry, bool defaultValue) {
    AddItem(std::make_unique<CPropertyItem_bool>(id, defaultValue), fromRegistry);
}

void IPropertiesOwner::AddInt(std::int32_t id, bool fromRegistry, std::int32_t defaultValue) {
    AddItem(std::make_unique<CPropertyItem_int>(id, defaultValue), fromRegistry);
}

void IPropertiesOwner::AddDouble(std::int32_t id, bool fromRegistry, double defaultValue) {
    AddItem(std::make_unique<CPropertyItem_double>(id, defaultValue), fromRegistry);
}

void IPropertiesOwner::AddString(std::int32_t id, bool fromRegistry, std::string defaultValue) {
    AddItem(std::make_unique<CPropertyItem_string>(id, std::move(defaultValue)), fromRegistry);
}

void IPropertiesOwner::AddDword(std::int32_t id, bool fromRegistry, std::uint32_t defaultValue) {
    AddItem(std::make_unique<CPropertyItem_dword>(id, defaultValue), fromRegistry);
}

void IPropertiesOwner::AddCommand(std::int32_t id, std::int32_t commandId) {
    // Declared as not persistent, so SaveAll passes over it.
    AddItem(std::make_unique<CPropertyItem_command>(id, commandId), false);
}

// Attaches a control to the current item and returns it for the caller to complete. The reference
// points into the item's vector, so it holds until another control is added there; callers fill it
// in at once.
CPropertyControl& IPropertiesOwner::AddControl(EPropertyControlType type, const TPropertyRect& rect, int bind,
                                               std::int32_t valueOffset) {
    CPropertyItem* item = m_declarer.currentItem;
    if (!item) {
        // With no current item the caller still gets a real object to write to and needs no check
        // of its own. It is reset each time so that nothing is left from an earlier discarded
        // control.
        m_discardedControl = CPropertyControl{};
        return m_discardedControl;
    }
    CPropertyControl control;
    control.type = type;
    control.rect = rect;
    control.valueOffset = valueOffset;
    // Window ids are 16 bits wide, so the low half of the item's id is used.
    const auto base = static_cast<std::uint16_t>(item->GetId());
    if (bind == kBindMain) {
        // The offset gives radio buttons of one item separate ids: for item 0x2010, the button
        // with offset 2 gets 0x2012. Other controls use offset 0 and share the item's id.
        control.controlId = static_cast<std::uint16_t>(base + valueOffset);
        item->SetMainControlType(type);
    } else if (type == EPropertyControlType::Label) {
        // A value display gets its own id, such as 0x6010 for item 0x2010, by which
        // PaintValueDisplays finds it. A plain caption gets 0.
        control.controlId =
            bind == kBindDisplay ? static_cast<std::uint16_t>(base + CPropertyControl::kDisplayIdOffset) : 0;
    }
    // Group keys are counted from 0, so the current group is the last one handed out.
    control.groupKey = m_declarer.currentGroup ? m_declarer.groupCounter - 1 : -1;
    item->Controls().push_back(std::move(control));
    return item->Controls().back();
}

void IPropertiesOwner::AddLabel(int captionId, const TPropertyRect& rect, int bind, bool fill,
                                std::uint32_t fillColour) {
    // Caption id 0 means no text and is not looked up.
    AddLabelText(captionId == 0 ? std::string() : std::string(GetString(captionId)), rect, bind, fill, fillColour);
}

void IPropertiesOwner::AddLabelText(std::string text, const TPropertyRect& rect, int bind, bool fill,
                                    std::uint32_t fillColour) {
    CPropertyControl& control = AddControl(EPropertyControlType::Label, rect, bind);
    control.strings.push_back(std::move(text));
    control.fill = fill;
    control.fillColour = fillColour;
}

void IPropertiesOwner::AddButton(int captionId, const TPropertyRect& rect, int bind) {
    // The caption becomes the control's first string, which is where CreateControls looks for the
    // window's text.
    AddControl(EPropertyControlType::PushButton, rect, bind).strings.emplace_back(GetString(captionId));
}

void IPropertiesOwner::AddCheckBox(int captionId, const TPropertyRect& rect, int bind) {
    AddControl(EPropertyControlType::CheckBox, rect, bind).strings.emplace_back(GetString(captionId));
}

void IPropertiesOwner::AddRadioButton(int captionId, const TPropertyRect& rect, int bind, std::int32_t valueOffset) {
    // The offset serves two ends: it is added to the item's id for the window, and 0 marks the
    // button that starts the group.
    AddControl(EPropertyControlType::RadioButton, rect, bind, valueOffset).strings.emplace_back(GetString(captionId));
}

void IPropertiesOwner::AddEdit(const TPropertyRect& rect, int bind, EPropertyAuxKind auxKind, std::int32_t rangeMinimum,
                               std::int32_t rangeMaximum, const TPropertyRect* auxRect, int auxCaptionId) {
    CPropertyControl& control = AddControl(EPropertyControlType::Edit, rect, bind);
    control.auxKind = auxKind;
    control.rangeMinimum = rangeMinimum;
    control.rangeMaximum = rangeMaximum;
    // The rectangle and caption matter for a browse button, so that kind should be given both. A
    // spin needs neither, as its place is worked out from the edit.
    if (auxRect) {
        control.auxRect = *auxRect;
        control.strings.emplace_back(auxCaptionId == 0 ? std::string_view{} : GetString(auxCaptionId));
    }
}

void IPropertiesOwner::AddComboStrings(std::vector<std::string> strings, const TPropertyRect& rect, int bind,
                                       bool sorted) {
    CPropertyControl& control = AddControl(EPropertyControlType::ComboBox, rect, bind);
    control.strings = std::move(strings);
    control.sorted = sorted;
}

void IPropertiesOwner::AddComboIds(const std::vector<int>& stringIds, const TPropertyRect& rect, int bind) {
    std::vector<std::string> strings;
    strings.reserve(stringIds.size());
    for (int id : stringIds)
        strings.emplace_back(GetString(id));
    // The texts are fixed at declaration, and the list stays in the order of the ids because it is
    // not sorted.
    AddComboStrings(std::move(strings), rect, bind, false);
}

void IPropertiesOwner::AddSlider(const TPropertyRect& rect, std::int32_t rangeMinimum, std::int32_t rangeMaximum,
                                 int bind, bool valueLabel, const TPropertyRect* labelRect, std::string labelFormat) {
    CPropertyControl& control = AddControl(EPropertyControlType::Slider, rect, bind);
    control.rangeMinimum = rangeMinimum;
    control.rangeMaximum = rangeMaximum;
    if (valueLabel) {
        control.auxKind = EPropertyAuxKind::ValueLabel;
        if (labelRect)
            control.auxRect = *labelRect;
        // Stores the number format in the place where other controls keep their caption; a slider
        // has no caption of its own.
        control.strings.push_back(std::move(labelFormat));
    }
}

bool IPropertiesOwner::GetPrefBool(std::int32_t id) const {
    return GetValue<CPropertyItem_bool>(m_preferences.get(), id, false, false);
}

std::int32_t IPropertiesOwner::GetPrefInt(std::int32_t id) const {
    return GetValue<CPropertyItem_int>(m_preferences.get(), id, 0, -1);
}

double IPropertiesOwner::GetPrefDouble(std::int32_t id) const {
    return GetValue<CPropertyItem_double>(m_preferences.get(), id, 0.0, -1.0);
}

std::string IPropertiesOwner::GetPrefString(std::int32_t id) const {
    return GetValue<CPropertyItem_string>(m_preferences.get(), id, std::string(), kMissingString);
}

std::uint32_t IPropertiesOwner::GetPrefDword(std::int32_t id) const {
    // Both fallbacks are 0, so a caller cannot tell an unknown id from a stored 0.
    return GetValue<CPropertyItem_dword>(m_preferences.get(), id, 0, 0);
}

bool IPropertiesOwner::GetSettingBool(std::int32_t id) const {
    return GetValue<CPropertyItem_bool>(m_settingsSet.get(), id, false, false);
}

std::int32_t IPropertiesOwner::GetSettingInt(std::int32_t id) const {
    return GetValue<CPropertyItem_int>(m_settingsSet.get(), id, 0, -1);
}

std::string IPropertiesOwner::GetSettingString(std::int32_t id) const {
    return GetValue<CPropertyItem_string>(m_settingsSet.get(), id, std::string(), kMissingString);
}

std::uint32_t IPropertiesOwner::GetSettingDword(std::int32_t id) const {
    return GetValue<CPropertyItem_dword>(m_settingsSet.get(), id, 0, 0);
}

// Changes an item through the getters' lookup. An unknown id, another kind or a null set leaves
// everything as it was, and the caller is not told.
template <typename Item>
void IPropertiesOwner::SetValue(CPropertySet* set, std::int32_t id, typename Item::value_type value) {
    // FindOfKind returns const because the getters share it. The set here is not const, so the
    // item may be changed.
    auto* item = const_cast<Item*>(FindOfKind<Item>(set, id));
    if (!item)
        return;
    item->SetValue(std::move(value));
    // The value is set first, so the store receives the new one. `set` cannot be null here, since
    // an item was found in it. All three conditions are needed: an auto-saving set, a persistent
    // item and a store.
    if (set->IsAutoSave() && item->IsPersistent() && m_settings)
        item->SaveToRegistry(*m_settings);
}

void IPropertiesOwner::SetPrefBool(std::int32_t id, bool value) {
    SetValue<CPropertyItem_bool>(m_preferences.get(), id, value);
}

void IPropertiesOwner::SetPrefInt(std::int32_t id, std::int32_t value) {
    SetValue<CPropertyItem_int>(m_preferences.get(), id, value);
}

void IPropertiesOwner::SetSettingBool(std::int32_t id, bool value) {
    SetValue<CPropertyItem_bool>(m_settingsSet.get(), id, value);
}

void IPropertiesOwner::SetSettingInt(std::int32_t id, std::int32_t value) {
    SetValue<CPropertyItem_int>(m_settingsSet.get(), id, value);
}

void IPropertiesOwner::SetSettingString(std::int32_t id, std::string value) {
    SetValue<CPropertyItem_string>(m_settingsSet.get(), id, std::move(value));
}

void IPropertiesOwner::SetSettingDword(std::int32_t id, std::uint32_t value) {
    SetValue<CPropertyItem_dword>(m_settingsSet.get(), id, value);
}

void IPropertiesOwner::ResetAllToDefaults() {
    for (CPropertySet* set : {m_preferences.get(), m_settingsSet.get()}) {
        if (!set)
            continue;
        set->ResetAll();
        // Carries the edit copies into the values. Nothing is written to the settings store, even
        // for a set that auto-saves.
        set->SyncAll(true);
    }
}

void IPropertiesOwner::ReloadAllFromRegistry() {
    if (!m_settings)
        return;
    for (CPropertySet* set : {m_preferences.get(), m_settingsSet.get()}) {
        if (!set)
            continue;
        // Loads into the edit copies and then commits them with SyncAll. In the opposite order the
        // values would take the old edits and miss what was loaded.
        set->LoadAll(*m_settings, true);
        set->SyncAll(true);
    }
}

void IPropertiesOwner::WriteStream(CDizWriteStream& out) const {
    WriteStream(out, this);
}

// Static, so a caller with no owner can still write a well-formed part of the stream: a null owner
// gives two 32-bit zeros, eight bytes in all.
void IPropertiesOwner::WriteStream(CDizWriteStream& out, const IPropertiesOwner* owner) {
    // ReadStream always reads two lists, so a missing set (or owner) is written as an empty list.
    for (const CPropertySet* set :
         {owner ? owner->m_preferences.get() : nullptr, owner ? owner->m_settingsSet.get() : nullptr}) {
        if (set)
            set->WriteStream(out);
        else
            out.WriteBE(0, 4);
    }
}

bool IPropertiesOwner::ReadStream(CDizReadStream& in) {
    // The lists are read in the order they were written. If the first fails, its end is unknown,
    // so && keeps the second from being read at a wrong place. Preferences read before the failure
    // keep their new values.
    return CPropertySet::ReadStream(in, m_preferences.get()) && CPropertySet::ReadStream(in, m_settingsSet.get());
}

int IPropertiesOwner::RunPreferencesDialog(IPreferencesDialogRunner& runner, bool reloadDefaults,
                                           int initialCaptionId) {
    if (!m_preferences)
        return 2;
    // Copies the values into the edit copies, so the dialog opens on the current state and drops
    // edits left over from an earlier run.
    m_preferences->SyncAll(false);
    return runner.RunPreferences(*m_preferences, m_settings, reloadDefaults, initialCaptionId);
}

}  // namespace corv
