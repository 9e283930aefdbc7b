#pragma once
// One set of properties of an owner (its preferences or its settings): the items by id, and the pages and
// groups through which the preferences dialog shows them. Owned by an IPropertiesOwner.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "properties/CPropertyCategory.h"
#include "properties/CPropertyItem.h"

namespace corv {

class CDizReadStream;
class CDizWriteStream;
class IPropertyDialogControls;
class ISettingsStore;
struct TValueDisplay;

class CPropertySet {
public:
    explicit CPropertySet(bool autoSave) : m_autoSave(autoSave) {}

    // When set, every change through a setter or the dialog's Apply is written to the settings store at once.
    bool IsAutoSave() const { return m_autoSave; }
    const std::string& GetCaption() const { return m_caption; }
    void SetCaption(std::string caption) { m_caption = std::move(caption); }

    std::map<int, std::unique_ptr<CPropertyCategory>>& Categories() { return m_categories; }
    const std::map<int, std::unique_ptr<CPropertyCategory>>& Categories() const { return m_categories; }
    // In ascending id order.
    const std::map<std::int32_t, std::unique_ptr<CPropertyItem>>& Items() const { return m_items; }

    // Takes the item unless the set already holds its id (ids are unique within a set); answers the item kept
    // for the new declaration, or nothing when it was refused.
    CPropertyItem* Add(std::unique_ptr<CPropertyItem> item);
    CPropertyItem* Find(std::int32_t id) const;

    void SyncAll(bool toValue);
    // Writes every persistent item, but only when the set auto-saves.
    void SaveAll(ISettingsStore& store) const;
    void ResetAll();
    void LoadAll(const ISettingsStore& store, bool intoEdit);

    // The preferences dialog's windows (CPropertySetControls.cpp). CreateControls makes, for every category in
    // index order and every group in key order, the group box at the group's rectangle moved by the page origin
    // and then the controls of its items at the group's inner origin, all hidden. The set keeps the handles until
    // DestroyControls.
    void CreateControls(IPropertyDialogControls& windows, std::int32_t originX, std::int32_t originY);
    void DestroyControls(IPropertyDialogControls& windows);
    // Appends every category's caption to the list `listId`, so that list position = category index.
    void FillCategoryList(IPropertyDialogControls& windows, int listId) const;
    // Shows the windows of category `index` and hides all others.
    void ShowCategory(IPropertyDialogControls& windows, int index) const;
    // Repaints every label declared as a value display (id = item id + 0x4000) from its item's edit copy.
    void PaintValueDisplays(IPropertyDialogControls& windows) const;

    // The items in ascending id order, each as id and body, then a 32-bit zero.
    void WriteStream(CDizWriteStream& out) const;
    // Reads one list written by WriteStream (in any version). Ids the set holds take the stored values; others
    // are stepped over. A set of nothing (`set` null) steps over the whole list. False when a record's kind
    // cannot be recognised, after which the list's end is unknown; the stream is then marked damaged.
    static bool ReadStream(CDizReadStream& in, CPropertySet* set);

private:
    bool m_autoSave;
    std::string m_caption;
    std::map<int, std::unique_ptr<CPropertyCategory>> m_categories;
    std::map<std::int32_t, std::unique_ptr<CPropertyItem>> m_items;
    struct TCreatedWindow {
        int category;
        int handle;
    };
    std::vector<TCreatedWindow> m_windows;
};

}  // namespace corv
