/*
 * Moves a text style between its in-memory fields and the fixed little-endian record, and its two
 * character fields between UTF-8 and their stored bytes. Writing and reading use the same
 * hand-written offsets, so a change to one must be made in the other. Because the fields are
 * copied one by one, the record does not depend on how the compiler lays out the struct.
 */
#include "doctables/tagETextStyle.h"

#include <cstring>

#include "doctables/FixedTextField.h"

namespace corv {
namespace {

// Shifting instead of copying memory gives the same bytes on every host: 400 (0x190) is stored as
// 90 01 00 00.
void PutLE(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Each byte is widened to 32 bits before the shift; a plain `at[3] << 24` would shift a signed int
// into its sign bit.
std::uint32_t GetLE(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

std::string tagETextStyle::GetName() const {
    return FieldTextUtf8(name, kNameSize);
}

std::string tagETextStyle::GetFaceName() const {
    return FieldTextUtf8(lfFaceName, kFaceNameSize);
}

void tagETextStyle::SetName(std::string_view utf8) {
    SetFieldTextUtf8(name, kNameSize, utf8);
}

void tagETextStyle::SetFaceName(std::string_view utf8) {
    SetFieldTextUtf8(lfFaceName, kFaceNameSize, utf8);
}

// `record` must have room for 132 bytes: name 0 to 63, five integers 64 to 83, eight single bytes
// 84 to 91, face name 92 to 123, colour 124, flags 128.
void tagETextStyle::ToLittleEndian(std::uint8_t* record) const {
    std::memcpy(record, name, kNameSize);
    PutLE(record + 64, static_cast<std::uint32_t>(lfHeight));
    PutLE(record + 68, static_cast<std::uint32_t>(lfWidth));
    PutLE(record + 72, static_cast<std::uint32_t>(lfEscapement));
    PutLE(record + 76, static_cast<std::uint32_t>(lfOrientation));
    PutLE(record + 80, static_cast<std::uint32_t>(lfWeight));
    // The order of this array is the file order; FromLittleEndian reads the same bytes back singly
    // at 84 to 91.
    const std::uint8_t bytes[8] = {lfItalic,       lfUnderline,     lfStrikeOut, lfCharSet,
                                   lfOutPrecision, lfClipPrecision, lfQuality,   lfPitchAndFamily};
    std::memcpy(record + 84, bytes, 8);
    std::memcpy(record + 92, lfFaceName, kFaceNameSize);
    PutLE(record + 124, colour);
    PutLE(record + 128, static_cast<std::uint32_t>(flags));
}

void tagETextStyle::FromLittleEndian(const std::uint8_t* record) {
    std::memcpy(name, record, kNameSize);
    lfHeight = static_cast<std::int32_t>(GetLE(record + 64));
    lfWidth = static_cast<std::int32_t>(GetLE(record + 68));
    lfEscapement = static_cast<std::int32_t>(GetLE(record + 72));
    lfOrientation = static_cast<std::int32_t>(GetLE(record + 76));
    lfWeight = static_cast<std::int32_t>(GetLE(record + 80));
    lfItalic = record[84];
    lfUnderline = record[85];
    lfStrikeOut = record[86];
    lfCharSet = record[87];
    lfOutPrecision = record[88];
    lfClipPrecision = record[89];
    lfQuality = record[90];
    lfPitchAndFamily = record[91];
    std::memcpy(lfFaceName, record + 92, kFaceNameSize);
    colour = GetLE(record + 124);
    flags = static_cast<std::int32_t>(GetLE(record + 128));
}

// The character fields are compared over their full size, so bytes after the NUL count too. Names
// stored through the setters still compare equal, because the setters zero the rest of the field.
bool tagETextStyle::operator==(const tagETextStyle& other) const {
    return std::memcmp(name, other.name, kNameSize) == 0 && lfHeight == other.lfHeight && lfWidth == other.lfWidth &&
           lfEscapement == other.lfEscapement && lfOrientation == other.lfOrientation && lfWeight == other.lfWeight &&
           lfItalic == other.lfItalic && lfUnderline == other.lfUnderline && lfStrikeOut == other.lfStrikeOut &&
           lfCharSet == other.lfCharSet && lfOutPrecision == other.lfOutPrecision &&
           lfClipPrecision == other.lfClipPrecision && lfQuality == other.lfQuality &&
           lfPitchAndFamily == other.lfPitchAndFamily &&
           std::memcmp(lfFaceName, other.lfFaceName, kFaceNameSize) == 0 && colour == other.colour &&
           flags == other.flags;
}

}  // namespace corv
