#pragma once
// The record of a guitar chord symbol, copied by value: root and bass notes, the three short texts that make up
// the chord name, and the fret diagram (size, first fret, one 16-bit value per string).
//
// The texts live in fixed fields that always end with a NUL: setters and the reader keep only what fits.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corv {

struct CGuitarChordData {
    static constexpr std::size_t kKindSize = 4;
    static constexpr std::size_t kSecondSize = 6;
    static constexpr std::size_t kThirdSize = 10;
    static constexpr int kMaxStrings = 16;
    // Bits of the root and bass bytes.
    static constexpr std::uint8_t kLetterMask = 0x3F;
    static constexpr std::uint8_t kSharp = 0x40;
    static constexpr std::uint8_t kFlat = 0x80;
    // Six strings, five frets.
    static constexpr std::uint8_t kDefaultSize = 0x65;

    std::uint8_t root = 0;
    std::uint8_t bass = 0;  // 0: no bass note
    std::array<char, kKindSize> kind{};
    std::array<char, kSecondSize> second{};
    std::array<char, kThirdSize> third{};
    std::uint8_t size = kDefaultSize;  // high nibble: strings; low nibble: frets shown
    std::uint8_t firstFret = 0;        // low nibble
    std::array<std::uint16_t, kMaxStrings> strings{};

    int StringCount() const { return size >> 4; }

    std::string_view GetKind() const { return Text(kind.data(), kKindSize); }
    std::string_view GetSecond() const { return Text(second.data(), kSecondSize); }
    std::string_view GetThird() const { return Text(third.data(), kThirdSize); }
    // Each keeps what fits before the field's final NUL and zero-pads the rest.
    void SetKind(std::string_view text) { Store(kind.data(), kKindSize, text); }
    void SetSecond(std::string_view text) { Store(second.data(), kSecondSize, text); }
    void SetThird(std::string_view text) { Store(third.data(), kThirdSize, text); }

    bool operator==(const CGuitarChordData&) const = default;

private:
    static std::string_view Text(const char* field, std::size_t size);
    static void Store(char* field, std::size_t size, std::string_view text);
};

}  // namespace corv
