#pragma once
// A text font as the program stores it: the 60-byte font record that settings files and old documents keep
// (five 32-bit numbers, eight single bytes, a 32-byte face name), held in memory with the face name in UTF-8.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace corv {

struct TLogFont {
    static constexpr int kFaceSize = 32;    // face name field, terminator included
    static constexpr int kStoredSize = 60;  // the binary record

    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::array<char, kFaceSize> faceName{};  // always NUL-terminated

    std::string_view Face() const;
    // Stores `face`, cut at a character boundary so that it fits with its terminator.
    void SetFace(std::string_view face);

    // The binary record: numbers little-endian, face name as stored in memory.
    std::array<std::uint8_t, kStoredSize> ToBytes() const;
    // Copies at most 60 bytes of `bytes` over this record, as the settings file keeps it; fields the bytes do not
    // reach keep their content. The face name stays terminated.
    void OverlayBytes(std::span<const std::uint8_t> bytes);

    bool operator==(const TLogFont&) const = default;
};

// The program's fallback font: height 10, "Times New Roman", everything else zero.
TLogFont DefaultLogFont();

}  // namespace corv
