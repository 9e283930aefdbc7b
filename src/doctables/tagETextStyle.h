#pragma once
// One text style: a named font with a colour, kept as the fixed 132-byte record that the text style library
// stores (name, the Windows LOGFONT fields, colour, flags). The style arrays of a score and of the library hold
// these by value. The two character fields hold Windows-1252 bytes; GetName/SetName convert to and from the
// UTF-8 the rest of the program uses.

#include <cstdint>
#include <string>
#include <string_view>

namespace corv {

// The styles every score has at the start of its style list.
constexpr int kTextStyleDefault = 0;
constexpr int kTextStyleLyric = 1;
constexpr int kTextStyleTitle = 2;
constexpr int kTextStyleComposer = 3;
constexpr int kTextStylePartNames = 4;

struct tagETextStyle {
    static constexpr int kNameSize = 64;      // at most 63 characters and a NUL
    static constexpr int kFaceNameSize = 32;  // at most 31 characters and a NUL
    static constexpr int kRecordSize = 132;   // bytes of one record in the library file

    char name[kNameSize] = {};
    std::int32_t lfHeight = 0;  // 1/96 inch at zoom 100 %; negative = character height
    std::int32_t lfWidth = 0;   // 0 = from the height
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;  // 0 default, 400 normal, 700 bold
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[kFaceNameSize] = {};
    std::uint32_t colour = 0;  // 0x00BBGGRR
    std::int32_t flags = 0;    // carried unchanged; no bit has a meaning

    // The name and face name as UTF-8.
    std::string GetName() const;
    std::string GetFaceName() const;
    // Store UTF-8 text as Windows-1252, cut to 63 (31) characters; the rest of the field is zeroed.
    void SetName(std::string_view utf8);
    void SetFaceName(std::string_view utf8);

    // The 132 bytes of the library file (little-endian integers) and back.
    void ToLittleEndian(std::uint8_t* record) const;
    void FromLittleEndian(const std::uint8_t* record);

    bool operator==(const tagETextStyle& other) const;  // every byte of every field
};

}  // namespace corv
