#pragma once
// One named value of a property store, and its kinds. Every kind keeps three copies: the value (what getters
// return), the edit copy (what the preferences dialog shows and changes) and the declared default. Each kind
// knows how it is kept in the settings store (key: its id in lower-case hex under "Settings") and how its
// record body looks in a DIZ document. The property set owns its items.
//
// Defined in CPropertyItem.cpp: the base and every kind; CreateControls in CPropertySetControls.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "properties/CPropertyControl.h"
#include "properties/TLogFont.h"

namespace corv {

class CDizReadStream;
class CDizWriteStream;
class CPropertyGroup;
class IPropertyDialogControls;
class ISettingsStore;

// Kind letters as stored in documents; also the letters the getters check.
inline constexpr char kKindBool = 'b';
inline constexpr char kKindInt = 'i';
inline constexpr char kKindDouble = 'd';
inline constexpr char kKindString = 's';
inline constexpr char kKindFilePath = 'p';
inline constexpr char kKindFont = 'f';
inline constexpr char kKindDword = '2';
inline constexpr char kKindCommand = 'c';

// Documents before this version keep int and double bodies in one byte.
inline constexpr int kFirstWideNumberVersion = 528;
// Documents up to this version keep a font as a 16-bit length and the 60-byte binary record.
inline constexpr int kLastBinaryFontVersion = 525;

// The settings key of a property id: "%x" (64 -> "40").
std::string SettingsKeyOf(std::int32_t id);

// Doubles are kept as hundredths in 32 unsigned bits, truncated toward zero. Values below 0 (and NaN) are kept
// as 0 and values past the range as its top, since the stored form cannot hold them.
std::uint32_t DoubleToHundredths(double value);
double HundredthsToDouble(std::uint32_t hundredths);

class CPropertyItem {
public:
    CPropertyItem(std::int32_t id, char kind) : m_id(id), m_kind(kind) {}
    virtual ~CPropertyItem() = default;
    CPropertyItem(const CPropertyItem&) = delete;
    CPropertyItem& operator=(const CPropertyItem&) = delete;

    // Writes the value under the item's key; failures are not reported.
    virtual void SaveToRegistry(ISettingsStore& store) const = 0;
    // true: value := edit copy; false: edit copy := value.
    virtual void Sync(bool toValue) = 0;
    // edit copy := default.
    virtual void ResetToDefault() = 0;
    // Reads the stored value, the default when absent or damaged, into the edit copy or the value.
    virtual void LoadFromRegistry(const ISettingsStore& store, bool intoEdit) = 0;
    // The record body (kind letter and value) at the stream's position, in the stream's version. A body that
    // the stream cannot supply leaves the value at its default.
    virtual void ReadStream(CDizReadStream&) {}
    // The record body in the current version.
    virtual void WriteStream(CDizWriteStream&) const {}

    std::int32_t GetId() const { return m_id; }
    char GetKind() const { return m_kind; }

    CPropertyGroup* GetOwnerGroup() const { return m_ownerGroup; }
    void SetOwnerGroup(CPropertyGroup* group) { m_ownerGroup = group; }

    // Whether an auto-saving set writes this item: only items that also take their first value from the settings
    // store do, so a switch meant for one run never reaches the file.
    bool IsPersistent() const { return m_persistent; }
    void SetPersistent(bool persistent) { m_persistent = persistent; }

    EPropertyControlType GetMainControlType() const { return m_mainControlType; }
    void SetMainControlType(EPropertyControlType type) { m_mainControlType = type; }
    std::vector<CPropertyControl>& Controls() { return m_controls; }
    const std::vector<CPropertyControl>& Controls() const { return m_controls; }

    // Creates the windows of every control in declaration order, hidden, moved by (x, y): an edit's browse
    // button or spin and a slider's value label take the control's id + 1. Answers the windows' handles.
    std::vector<int> CreateControls(IPropertyDialogControls& windows, std::int32_t x, std::int32_t y) const;

private:
    std::int32_t m_id;  // never 0 in a document: 0 ends a record list
    char m_kind;
    CPropertyGroup* m_ownerGroup = nullptr;
    bool m_persistent = true;
    EPropertyControlType m_mainControlType = EPropertyControlType::None;
    std::vector<CPropertyControl> m_controls;
};

// The three copies of a value and the operations that only move them.
template <typename T>
class CPropertyValueItem : public CPropertyItem {
public:
    using value_type = T;

    CPropertyValueItem(std::int32_t id, char kind, T defaultValue)
        : CPropertyItem(id, kind), m_value(defaultValue), m_edit(defaultValue), m_default(defaultValue) {}

    void Sync(bool toValue) override {
        if (toValue)
            m_value = m_edit;
        else
            m_edit = m_value;
    }
    void ResetToDefault() override { m_edit = m_default; }

    const T& GetValue() const { return m_value; }
    void SetValue(T value) { m_value = std::move(value); }
    const T& GetEdit() const { return m_edit; }
    void SetEdit(T value) { m_edit = std::move(value); }
    const T& GetDefault() const { return m_default; }

protected:
    T& Target(bool intoEdit) { return intoEdit ? m_edit : m_value; }

    T m_value;
    T m_edit;
    T m_default;
};

class CPropertyItem_bool : public CPropertyValueItem<bool> {
public:
    static constexpr char kKind = kKindBool;
    CPropertyItem_bool(std::int32_t id, bool defaultValue) : CPropertyValueItem(id, kKind, defaultValue) {}
    void SaveToRegistry(ISettingsStore& store) const override;
    void LoadFromRegistry(const ISettingsStore& store, bool intoEdit) override;
    void ReadStream(CDizReadStream& in) override;
    void WriteStream(CDizWriteStream& out) const override;
};

class CPropertyItem_int : public CPropertyValueItem<std::int32_t> {
public:
    static constexpr char kKind = kKindInt;
    CPropertyItem_int(std::int32_t id, std::int32_t defaultValue) : CPropertyValueItem(id, kKind, defaultValue) {}
    void SaveToRegistry(ISettingsStore& store) const override;
    void LoadFromRegistry(const ISettingsStore& store, bool intoEdit) override;
    void ReadStream(CDizReadStream& in) override;
    void WriteStream(CDizWriteStream& out) const override;
};

// A 32-bit value that the dialog shows as a colour (0x00BBGGRR).
class CPropertyItem_dword : public CPropertyValueItem<std::uint32_t> {
public:
    static constexpr char kKind = kKindDword;
    CPropertyItem_dword(std::int32_t id, std::uint32_t defaultValue) : CPropertyValueItem(id, kKind, defaultValue) {}
    void SaveToRegistry(ISettingsStore& store) const override;
    void LoadFromRegistry(const ISettingsStore& store, bool intoEdit) override;
    void ReadStream(CDizReadStream& in) override;
    void WriteStream(CDizWriteStream& out) const override;
};

// Non-negative, resolution 0.01.
class CPropertyItem_double : public CPropertyValueItem<double> {
public:
    static constexpr char kKind = kKindDouble;
    CPropertyItem_double(std::int32_t id, double defaultValue) : CPropertyValueItem(id, kKind, defaultValue) {}
    void SaveToRegistry(ISettingsStore& store) const override;
    void LoadFromRegistry(const ISettingsStore& store, bool intoEdit) override;
    void ReadStream(CDizReadStream& in) override;
    void WriteStream(CDizWriteStream& out) const override;
};

// UTF-8 text.
class CPropertyItem_string : public CPropertyValueItem<std::string> {
public:
    static constexpr char kKind = kKindString;
    CPropertyItem_string(std::int32_t id, std::string defaultValue)
        : CPropertyValueItem(id, kKind, std::move(defaultValue)) {}
    void SaveToRegistry(ISettingsStore& store) const override;
    void LoadFromRegistry(const ISettingsStore& store, bool intoEdit) override;
    void ReadStream(CDizReadStream& in) override;
    void WriteStream(CDizWriteStream& out) const override;

protected:
    CPropertyItem_string(std::int32_t id, char kind, std::string defaultValue)
        : CPropertyValueItem(id, kind, std::move(defaultValue)) {}
};

// A string the dialog edits with a browse button; the string getters do not return it.
class CPropertyItem_filepath : public CPropertyItem_string {
public:
    static constexpr char kKind = kKindFilePath;
    CPropertyItem_filepath(std::int32_t id, std::string defaultValue)
        : CPropertyItem_string(id, kKind, std::move(defaultValue)) {}
};

class CPropertyItem_font : public CPropertyValueItem<TLogFont> {
public:
    static constexpr char kKind = kKindFont;
    CPropertyItem_font(std::int32_t id, const TLogFont& defaultValue) : CPropertyValueItem(id, kKind, defaultValue) {}
    void SaveToRegistry(ISettingsStore& store) const override;
    void LoadFromRegistry(const ISettingsStore& store, bool intoEdit) override;
    void ReadStream(CDizReadStream& in) override;
    void WriteStream(CDizWriteStream& out) const override;
};

// A push button in the dialog that sends a command; it has no value and nothing is stored but its id.
class CPropertyItem_command : public CPropertyItem {
public:
    static constexpr char kKind = kKindCommand;
    CPropertyItem_command(std::int32_t id, std::int32_t commandId) : CPropertyItem(id, kKind), m_commandId(commandId) {}
    void SaveToRegistry(ISettingsStore&) const override {}
    void Sync(bool) override {}
    void ResetToDefault() override {}
    void LoadFromRegistry(const ISettingsStore&, bool) override {}

    std::int32_t GetCommandId() const { return m_commandId; }

private:
    std::int32_t m_commandId;
};

// A fresh item of a stored kind letter with a zero default ('b', 'i', 'd', 's', 'p', 'f', '2'); nothing for
// any other letter. Used to step over records of ids no longer declared.
std::unique_ptr<CPropertyItem> MakeItemOfStoredKind(char kind, std::int32_t id);

}  // namespace corv
