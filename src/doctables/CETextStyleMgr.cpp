/*
 * Holds text styles in an array and finds, adds, merges, writes and reads them. A style is known
 * by its index, so Add appends at the end and leaves the existing indices alone. Merging looks
 * before it adds: FindOrAddStyle appends only when FindEqual has no match, and MergeStyles runs it
 * for each style of another array to build the index map. In streams, WriteStyle and ReadStyle
 * handle one record and have to agree field by field, while Write and Read put the count in front.
 */
#include "doctables/CETextStyleMgr.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"
#include "base/StringTable.h"
#include "doctables/FixedTextField.h"
#include "doctables/TableStrings.h"
#include "platform/CodePage.h"

namespace corv {
namespace {

struct TFixedStyle {
    int nameId;
    // Negative heights follow the LOGFONT convention: they give the character height, not the cell
    // height.
    std::int32_t height;
    std::int32_t weight;
    std::uint8_t italic;
    std::uint32_t colour;
};

// The styles every score has at indices 0 to 4; titles, composer lines, part names and lyrics are drawn in them.
constexpr TFixedStyle kFixedStyles[CETextStyleMgr::kFixedStyleCount] = {
    {kStrStyleDefault, -16, 0, 0, 0x000000},     {kStrStyleLyric, -13, 0, 0, 0xFF0000},
    {kStrStyleTitle, -32, 700, 1, 0x000000},     {kStrStyleComposer, -18, 700, 1, 0x000000},
    {kStrStylePartNames, -12, 700, 1, 0x000000},
};

constexpr const char* kDefaultFace = "Times New Roman";

bool SameField(const char* a, const char* b, std::size_t size) {
    return FieldText(a, size) == FieldText(b, size);
}

// The smallest body a record can have: two empty strings, five 32-bit and eight 8-bit fields, colour, flags.
int MinimumRecordSize(const CDizReadStream& in) {
    // With coded text an empty string takes 3 bytes, before that 2, so the smallest record is 42
    // or 40 bytes.
    const int emptyString = in.GetVersion() >= kDizFirstCodedTextVersion ? 3 : 2;
    return 2 * emptyString + 5 * 4 + 8 + 4 + 4;
}

}  // namespace

CETextStyleMgr::CETextStyleMgr() : m_styles(kFixedStyleCount) {
    SetDefaultStyles();
}

void CETextStyleMgr::SetDefaultStyles() {
    // The array is only ever grown here, so styles from index 5 on survive when the defaults are
    // set again.
    if (GetSize() < kFixedStyleCount)
        SetSize(kFixedStyleCount);
    for (int i = 0; i < kFixedStyleCount; ++i) {
        tagETextStyle& style = m_styles[static_cast<std::size_t>(i)];
        const TFixedStyle& fixed = kFixedStyles[i];
        style.SetName(GetString(fixed.nameId));
        style.lfHeight = fixed.height;
        style.lfCharSet = 1;
        style.SetFaceName(kDefaultFace);
        // Style 0 keeps whatever colour its record has, just as styles 0 and 1 keep their weight
        // and italic below; the table's values for those are not written.
        if (i >= 1)
            style.colour = fixed.colour;
        if (i >= 2) {
            style.lfWeight = fixed.weight;
            style.lfItalic = fixed.italic;
        }
    }
}

const tagETextStyle& CETextStyleMgr::GetAt(int index) const {
    assert(index >= 0 && index < GetSize() && "style index outside the array");
    return m_styles[static_cast<std::size_t>(index)];
}

tagETextStyle& CETextStyleMgr::GetAt(int index) {
    assert(index >= 0 && index < GetSize() && "style index outside the array");
    return m_styles[static_cast<std::size_t>(index)];
}

int CETextStyleMgr::Add(const tagETextStyle& style) {
    m_styles.push_back(style);
    return GetSize() - 1;
}

void CETextStyleMgr::SetAtGrow(int index, const tagETextStyle& style) {
    assert(index >= 0 && "style index outside the array");
    // Storing at index 7 in an array of 5 makes it 8 long and leaves zero-filled records at 5 and
    // 6.
    if (index >= GetSize())
        SetSize(index + 1);
    m_styles[static_cast<std::size_t>(index)] = style;
}

void CETextStyleMgr::SetAt(int index, const tagETextStyle& style) {
    GetAt(index) = style;
}

void CETextStyleMgr::RemoveAt(int index) {
    assert(index >= 0 && index < GetSize() && "style index outside the array");
    // Later styles move down by one: after index 5 is removed, the old 6 is found at 5. Indices
    // held elsewhere are not adjusted here.
    m_styles.erase(m_styles.begin() + index);
}

void CETextStyleMgr::SetSize(int count) {
    m_styles.resize(static_cast<std::size_t>(count > 0 ? count : 0));
}

int CETextStyleMgr::FindByName(std::string_view utf8Name) const {
    std::string stored;
    // The records hold Windows-1252 bytes, so the name is converted once here instead of
    // converting each record's name.
    ConvertFromUtf8(utf8Name, kTextCodeWindows1252, stored);
    for (int i = 0; i < GetSize(); ++i) {
        if (FieldText(m_styles[static_cast<std::size_t>(i)].name, tagETextStyle::kNameSize) == stored)
            return i;
    }
    return -1;
}

int CETextStyleMgr::FindEqual(const tagETextStyle& style) const {
    for (int i = 0; i < GetSize(); ++i) {
        const tagETextStyle& s = m_styles[static_cast<std::size_t>(i)];
        if (s.colour == style.colour && s.flags == style.flags && s.lfHeight == style.lfHeight &&
            s.lfWidth == style.lfWidth && s.lfItalic == style.lfItalic && s.lfUnderline == style.lfUnderline &&
            SameField(s.name, style.name, tagETextStyle::kNameSize) &&
            SameField(s.lfFaceName, style.lfFaceName, tagETextStyle::kFaceNameSize))
            return i;
    }
    return -1;
}

int CETextStyleMgr::FindRecognitionStyle(int height, bool italic) const {
    // Starts behind the fixed styles, so an upright height of 16 does not match the default style
    // at -16 and gives -1 if no later style fits. Names aren't compared, so a document's own style
    // can be the answer too.
    for (int i = kFixedStyleCount; i < GetSize(); ++i) {
        const tagETextStyle& s = m_styles[static_cast<std::size_t>(i)];
        if (s.lfHeight == -height && (s.lfItalic != 0) == italic)
            return i;
    }
    return -1;
}

int CETextStyleMgr::AddRecognitionStyle(int height, bool italic) {
    if (m_styles.empty())
        return -1;
    // A copy, so style 0 stays as it is; it supplies the face, colour and other fields that aren't
    // set below.
    tagETextStyle style = m_styles.front();
    char name[tagETextStyle::kNameSize];
    // The format comes from the string table and must take exactly one int, the height. The
    // std::string provides it zero-terminated, and snprintf cuts a long result to the size of the
    // name field.
    std::snprintf(name, sizeof name, std::string(GetString(kStrRecognitionStyle)).c_str(), height);
    style.SetName(name);
    style.lfHeight = -height;
    style.lfItalic = italic ? 1 : 0;
    return Add(style);
}

int CETextStyleMgr::FindOrAddStyle(const CETextStyleMgr& other, int index) {
    const tagETextStyle& style = other.GetAt(index);
    // A style that differs only in weight or strike-out counts as found, and the record here keeps
    // its own values for them.
    const int found = FindEqual(style);
    return found >= 0 ? found : Add(style);
}

// Equal styles of `other` end up at one index here, since the first one appended is found for the
// next. The map isn't cleared first: entries beyond the indices of `other` stay in it.
void CETextStyleMgr::MergeStyles(const CETextStyleMgr& other, std::map<int, int>& indexMap) {
    for (int i = 0; i < other.GetSize(); ++i)
        indexMap[i] = FindOrAddStyle(other, i);
}

void CETextStyleMgr::Write(CDizWriteStream& out) const {
    out.WriteBE(static_cast<std::uint32_t>(m_styles.size()), 4);
    for (int i = 0; i < GetSize(); ++i)
        WriteStyle(out, i);
}

void CETextStyleMgr::WriteStyle(CDizWriteStream& out, int index) const {
    const tagETextStyle& s = GetAt(index);
    // Style names are stored as the record's Windows-1252 bytes under code 1, as they always were.
    const std::string_view name = FieldText(s.name, tagETextStyle::kNameSize);
    out.WriteStringBytes(name.data(), name.size(), kTextCodeWindows1252);
    // Signed values go out as their 32-bit two's complement pattern, so a height of -16 is written
    // as FF FF FF F0.
    for (std::int32_t value : {s.lfHeight, s.lfWidth, s.lfEscapement, s.lfOrientation, s.lfWeight})
        out.WriteBE(static_cast<std::uint32_t>(value), 4);
    for (std::uint8_t value : {s.lfItalic, s.lfUnderline, s.lfStrikeOut, s.lfCharSet, s.lfOutPrecision,
                               s.lfClipPrecision, s.lfQuality, s.lfPitchAndFamily})
        out.WriteBE(value, 1);
    const std::string_view face = FieldText(s.lfFaceName, tagETextStyle::kFaceNameSize);
    out.WriteStringBytes(face.data(), face.size(), kTextCodeWindows1252);
    out.WriteBE(s.colour, 4);
    out.WriteBE(static_cast<std::uint32_t>(s.flags), 4);
}

void CETextStyleMgr::ReadStyle(CDizReadStream& in, int index) {
    // The record must exist already. Damage isn't checked here; Read tests the stream once after
    // its last record.
    tagETextStyle& s = GetAt(index);
    in.ReadStringToBuffer(s.name, tagETextStyle::kNameSize, kTextCodeWindows1252);
    in.ReadBE(s.lfHeight, 4);
    in.ReadBE(s.lfWidth, 4);
    in.ReadBE(s.lfEscapement, 4);
    in.ReadBE(s.lfOrientation, 4);
    in.ReadBE(s.lfWeight, 4);
    in.ReadBE(s.lfItalic, 1);
    in.ReadBE(s.lfUnderline, 1);
    in.ReadBE(s.lfStrikeOut, 1);
    in.ReadBE(s.lfCharSet, 1);
    in.ReadBE(s.lfOutPrecision, 1);
    in.ReadBE(s.lfClipPrecision, 1);
    in.ReadBE(s.lfQuality, 1);
    in.ReadBE(s.lfPitchAndFamily, 1);
    in.ReadStringToBuffer(s.lfFaceName, tagETextStyle::kFaceNameSize, kTextCodeWindows1252);
    in.ReadBE(s.colour, 4);
    in.ReadBE(s.flags, 4);
}

bool CETextStyleMgr::Read(CDizReadStream& in) {
    const std::uint32_t count = in.ReadBE(4);
    // A count the remaining bytes can't hold is damage; refusing it also keeps a corrupted count from
    // allocating gigabytes.
    const auto left = static_cast<std::uint32_t>(in.Size() - in.Position());
    // Dividing the bytes left avoids the overflow that count times record size could run into.
    // With 100 bytes left and a minimum of 42, at most 2 records are accepted.
    if (in.IsDamaged() || count > left / static_cast<std::uint32_t>(MinimumRecordSize(in))) {
        in.MarkDamaged();
        return false;
    }
    // Reading into a separate object keeps this array intact until the whole body has come
    // through.
    CETextStyleMgr read;
    read.m_styles.assign(count, tagETextStyle{});
    for (int i = 0; i < read.GetSize(); ++i)
        read.ReadStyle(in, i);
    // The count was checked against the smallest record size, so records with longer texts can
    // still run past the end.
    if (in.IsDamaged())
        return false;
    m_styles = std::move(read.m_styles);
    return true;
}

}  // namespace corv
