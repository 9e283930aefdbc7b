/*
 * Moves each kind of property value between its item and two stored forms: an entry in the
 * settings store, keyed by the item's id, and a record in a DIZ document that starts with a kind
 * letter. Saving and writing take the value, not the edit copy, so an edit counts only once Sync
 * has copied it over. A settings load fills either copy, while a document read changes the value
 * alone. Writers produce one current form; readers also accept older forms, chosen by the stream's
 * version, and run inside ReadGuarded so that a cut-off record falls back to the default.
 */
#include "properties/CPropertyItem.h"

#include <cmath>
#include <cstdio>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "platform/CodePage.h"
#include "properties/ISettingsStore.h"

namespace corv {
namespace {

// Reads a body and puts the default back when the stream runs out inside it, so a damaged document never
// leaves a half-read value behind.
template <typename Item, typename ReadBody>
void ReadGuarded(Item& item, CDizReadStream& in, ReadBody readBody) {
    const bool wasDamaged = in.IsDamaged();
    in.ReadBE(1);  // the kind letter; the set has checked it
    readBody();
    if (!wasDamaged && in.IsDamaged())
        item.SetValue(item.GetDefault());
}

// Old documents keep numbers in one byte.
std::uint32_t ReadNumberBody(CDizReadStream& in) {
    // Version 527 takes one byte and 528 four. A double shares this: an old byte of 250 is 250
    // hundredths, 2.5.
    return in.GetVersion() < kFirstWideNumberVersion ? in.ReadBE(1) : in.ReadBE(4);
}

}  // namespace

// Eight hex digits and the terminator fit the buffer, whatever the id; a negative id is formatted
// as its unsigned bits. Letter case matters, since CIniSettingsStore compares keys exactly.
std::string SettingsKeyOf(std::int32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(id));
    return text;
}

std::uint32_t DoubleToHundredths(double value) {
    // Written as a negation because every ordering comparison with NaN is false, so NaN lands here
    // too.
    if (!(value > 0))
        return 0;
    // A value read back from hundredths (2.99) multiplies to just below the whole number (298.999...); the small
    // nudge keeps such values stable over any number of save and load cycles.
    const double hundredths = std::floor(value * 100.0 + 1e-6);
    // Clamped before the cast, since converting a double outside the target's range is undefined;
    // infinity ends here as well.
    return hundredths >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(hundredths);
}

double HundredthsToDouble(std::uint32_t hundredths) {
    return hundredths / 100.0;
}

void CPropertyItem_bool::SaveToRegistry(ISettingsStore& store) const {
    store.WriteNumber(kSettingsSection, SettingsKeyOf(GetId()), m_value ? 1 : 0);
}

void CPropertyItem_bool::LoadFromRegistry(const ISettingsStore& store, bool intoEdit) {
    const auto stored = store.ReadNumber(kSettingsSection, SettingsKeyOf(GetId()));
    Target(intoEdit) = stored ? *stored != 0 : m_default;
}

void CPropertyItem_bool::ReadStream(CDizReadStream& in) {
    ReadGuarded(*this, in, [&] {
        const std::uint32_t stored = in.ReadBE(1);
        // Anything but 0 and 1 was never written; keep the default rather than guess.
        m_value = stored <= 1 ? stored == 1 : m_default;
    });
}

void CPropertyItem_bool::WriteStream(CDizWriteStream& out) const {
    out.WriteBE(kKind, 1);
    out.WriteBE(m_value ? 1 : 0, 1);
}

void CPropertyItem_int::SaveToRegistry(ISettingsStore& store) const {
    // A negative number travels as its bits: -1 becomes 0xFFFFFFFF here, and the cast in
    // LoadFromRegistry makes it -1 again.
    store.WriteNumber(kSettingsSection, SettingsKeyOf(GetId()), static_cast<std::uint32_t>(m_value));
}

void CPropertyItem_int::LoadFromRegistry(const ISettingsStore& store, bool intoEdit) {
    const auto stored = store.ReadNumber(kSettingsSection, SettingsKeyOf(GetId()));
    Target(intoEdit) = stored ? static_cast<std::int32_t>(*stored) : m_default;
}

void CPropertyItem_int::ReadStream(CDizReadStream& in) {
    ReadGuarded(*this, in, [&] { m_value = static_cast<std::int32_t>(ReadNumberBody(in)); });
}

void CPropertyItem_int::WriteStream(CDizWriteStream& out) const {
    out.WriteBE(kKind, 1);
    out.WriteBE(static_cast<std::uint32_t>(m_value), 4);
}

void CPropertyItem_dword::SaveToRegistry(ISettingsStore& store) const {
    store.WriteNumber(kSettingsSection, SettingsKeyOf(GetId()), m_value);
}

void CPropertyItem_dword::LoadFromRegistry(const ISettingsStore& store, bool intoEdit) {
    const auto stored = store.ReadNumber(kSettingsSection, SettingsKeyOf(GetId()));
    Target(intoEdit) = stored ? *stored : m_default;
}

void CPropertyItem_dword::ReadStream(CDizReadStream& in) {
    // Four bytes in every version; unlike int and double, this kind has no one-byte form to allow
    // for.
    ReadGuarded(*this, in, [&] { m_value = in.ReadBE(4); });
}

void CPropertyItem_dword::WriteStream(CDizWriteStream& out) const {
    out.WriteBE(kKind, 1);
    out.WriteBE(m_value, 4);
}

void CPropertyItem_double::SaveToRegistry(ISettingsStore& store) const {
    store.WriteNumber(kSettingsSection, SettingsKeyOf(GetId()), DoubleToHundredths(m_value));
}

void CPropertyItem_double::LoadFromRegistry(const ISettingsStore& store, bool intoEdit) {
    const auto stored = store.ReadNumber(kSettingsSection, SettingsKeyOf(GetId()));
    // The default goes through hundredths as well, so an absent entry gives the same value as one
    // saved from the default: 0.125 becomes 12 and then 0.12.
    Target(intoEdit) = HundredthsToDouble(stored ? *stored : DoubleToHundredths(m_default));
}

void CPropertyItem_double::ReadStream(CDizReadStream& in) {
    ReadGuarded(*this, in, [&] { m_value = HundredthsToDouble(ReadNumberBody(in)); });
}

void CPropertyItem_double::WriteStream(CDizWriteStream& out) const {
    out.WriteBE(kKind, 1);
    out.WriteBE(DoubleToHundredths(m_value), 4);
}

void CPropertyItem_string::SaveToRegistry(ISettingsStore& store) const {
    store.WriteText(kSettingsSection, SettingsKeyOf(GetId()), m_value);
}

void CPropertyItem_string::LoadFromRegistry(const ISettingsStore& store, bool intoEdit) {
    auto stored = store.ReadText(kSettingsSection, SettingsKeyOf(GetId()));
    Target(intoEdit) = stored ? std::move(*stored) : m_default;
}

void CPropertyItem_string::ReadStream(CDizReadStream& in) {
    ReadGuarded(*this, in, [&] { m_value = in.ReadString(kTextCodeUtf8); });
}

void CPropertyItem_string::WriteStream(CDizWriteStream& out) const {
    // CPropertyItem_filepath inherits this method, so the letter comes from the item; kKind would
    // write 's' for a path, and its record would then pass for a plain string.
    out.WriteBE(static_cast<std::uint8_t>(GetKind()), 1);
    out.WriteString(m_value, kTextCodeUtf8);
}

void CPropertyItem_font::SaveToRegistry(ISettingsStore& store) const {
    const auto bytes = m_value.ToBytes();
    store.WriteBinary(kSettingsSection, SettingsKeyOf(GetId()), bytes);
}

void CPropertyItem_font::LoadFromRegistry(const ISettingsStore& store, bool intoEdit) {
    // An absent value leaves the target as it was; a present one is laid over it, at most 60 bytes.
    if (const auto stored = store.ReadBinary(kSettingsSection, SettingsKeyOf(GetId())))
        Target(intoEdit).OverlayBytes(*stored);
}

void CPropertyItem_font::ReadStream(CDizReadStream& in) {
    ReadGuarded(*this, in, [&] {
        // Up to version 525 the font is one binary record, from 526 on it is separate fields.
        // Those numbers are four bytes wide even in 526 and 527, so ReadNumberBody must not be
        // used for them.
        if (in.GetVersion() <= kLastBinaryFontVersion) {
            std::vector<std::uint8_t> record;
            in.ReadByteVector(record);
            if (record.size() < TLogFont::kStoredSize) {
                // Too short to be the record: keep the default instead of a partial font.
                m_value = m_default;
                // Leaves only the lambda; ReadGuarded still makes its damage check afterwards.
                return;
            }
            // Bytes past the record (never written by a known version) are stepped over with the rest.
            TLogFont font;
            font.OverlayBytes(record);
            const std::string face(font.Face());
            // The old record holds the face name in Windows-1252, while the item keeps it in
            // UTF-8.
            font.SetFace(ConvertCodePage(face, kCodePageWindows1252, kCodePageUtf8));
            m_value = font;
            return;
        }
        TLogFont font;
        // The fields come in the order WriteStream puts them; a change on one side needs the same
        // on the other. The casts restore the sign, as LOGFONT heights are often negative.
        font.height = static_cast<std::int32_t>(in.ReadBE(4));
        font.width = static_cast<std::int32_t>(in.ReadBE(4));
        font.escapement = static_cast<std::int32_t>(in.ReadBE(4));
        font.orientation = static_cast<std::int32_t>(in.ReadBE(4));
        font.weight = static_cast<std::int32_t>(in.ReadBE(4));
        for (std::uint8_t* flag : {&font.italic, &font.underline, &font.strikeOut, &font.charSet, &font.outPrecision,
                                   &font.clipPrecision, &font.quality, &font.pitchAndFamily})
            *flag = static_cast<std::uint8_t>(in.ReadBE(1));
        font.SetFace(in.ReadString(kTextCodeUtf8));
        m_value = font;
    });
}

void CPropertyItem_font::WriteStream(CDizWriteStream& out) const {
    // One letter, five numbers of four bytes and eight single bytes make 29 bytes ahead of the
    // face name.
    out.WriteBE(kKind, 1);
    for (std::int32_t number : {m_value.height, m_value.width, m_value.escapement, m_value.orientation, m_value.weight})
        out.WriteBE(static_cast<std::uint32_t>(number), 4);
    for (std::uint8_t flag : {m_value.italic, m_value.underline, m_value.strikeOut, m_value.charSet,
                              m_value.outPrecision, m_value.clipPrecision, m_value.quality, m_value.pitchAndFamily})
        out.WriteBE(flag, 1);
    out.WriteString(m_value.Face(), kTextCodeUtf8);
}

// The kind must be right for the caller to step over a record, since the body's length depends on
// it. For the letter 'c' and unknown ones the answer is null, which the caller has to check.
std::unique_ptr<CPropertyItem> MakeItemOfStoredKind(char kind, std::int32_t id) {
    switch (kind) {
        case kKindBool:
            return std::make_unique<CPropertyItem_bool>(id, false);
        case kKindInt:
            return std::make_unique<CPropertyItem_int>(id, 0);
        case kKindDouble:
            return std::make_unique<CPropertyItem_double>(id, 0.0);
        case kKindString:
            return std::make_unique<CPropertyItem_string>(id, std::string());
        case kKindFilePath:
            return std::make_unique<CPropertyItem_filepath>(id, std::string());
        case kKindFont:
            return std::make_unique<CPropertyItem_font>(id, TLogFont{});
        case kKindDword:
            return std::make_unique<CPropertyItem_dword>(id, 0);
        default:
            return nullptr;
    }
}

}  // namespace corv
