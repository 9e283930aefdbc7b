/*
 * Converts a font description to and from a fixed little-endian byte image, independent of the
 * machine's byte order. ToBytes lays out five 32-bit numbers, eight single-byte fields from offset
 * 20 and the face name from offset 28. OverlayBytes reads the same layout back, so the two must
 * change together.
 */
#include "properties/TLogFont.h"

#include <algorithm>
#include <cstring>

namespace corv {
namespace {

void PutLittleEndian(std::uint8_t* at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::int32_t GetLittleEndian(const std::uint8_t* at) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | at[i];
    return static_cast<std::int32_t>(bits);
}

}  // namespace

// The view points into this object's own buffer, so it must not outlive the font or a change of
// face.
std::string_view TLogFont::Face() const {
    return std::string_view(faceName.data(), ::strnlen(faceName.data(), faceName.size()));
}

void TLogFont::SetFace(std::string_view face) {
    std::size_t length = std::min(face.size(), faceName.size() - 1);
    // Never leave half of a UTF-8 sequence at the end.
    if (length < face.size()) {
        // face[length] is the first byte dropped. If the cut falls inside C3 A9, that byte is A9,
        // so length steps back once and C3 goes too.
        while (length > 0 && (static_cast<unsigned char>(face[length]) & 0xC0) == 0x80)
            --length;
    }
    // Clearing the whole buffer terminates the name and keeps remains of a longer one out of
    // ToBytes.
    faceName.fill(0);
    std::memcpy(faceName.data(), face.data(), length);
}

std::array<std::uint8_t, TLogFont::kStoredSize> TLogFont::ToBytes() const {
    std::array<std::uint8_t, kStoredSize> bytes{};
    const std::int32_t numbers[] = {height, width, escapement, orientation, weight};
    for (int i = 0; i < 5; ++i)
        PutLittleEndian(bytes.data() + 4 * i, numbers[i]);
    const std::uint8_t flags[] = {italic,       underline,     strikeOut, charSet,
                                  outPrecision, clipPrecision, quality,   pitchAndFamily};
    std::memcpy(bytes.data() + 20, flags, sizeof flags);
    std::memcpy(bytes.data() + 28, faceName.data(), faceName.size());
    return bytes;
}

void TLogFont::OverlayBytes(std::span<const std::uint8_t> bytes) {
    // Starting from the current values lets short input change only the leading bytes; excess
    // input is ignored.
    std::array<std::uint8_t, kStoredSize> image = ToBytes();
    std::memcpy(image.data(), bytes.data(), std::min(bytes.size(), image.size()));
    std::int32_t* numbers[] = {&height, &width, &escapement, &orientation, &weight};
    for (int i = 0; i < 5; ++i)
        *numbers[i] = GetLittleEndian(image.data() + 4 * i);
    std::uint8_t* flags[] = {&italic,       &underline,     &strikeOut, &charSet,
                             &outPrecision, &clipPrecision, &quality,   &pitchAndFamily};
    for (int i = 0; i < 8; ++i)
        *flags[i] = image[20 + i];
    std::memcpy(faceName.data(), image.data() + 28, faceName.size());
    // Stored bytes may fill the name without a terminator.
    faceName.back() = 0;
}

TLogFont DefaultLogFont() {
    TLogFont font;
    font.height = 10;
    font.SetFace("Times New Roman");
    return font;
}

}  // namespace corv
