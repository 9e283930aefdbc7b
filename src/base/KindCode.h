#pragma once
// Kind codes: four characters held in a 32-bit integer, first character in the most significant byte, so the
// integer written big-endian gives the characters in reading order ("meas" is 0x6D656173).

#include <cstdint>
#include <string>

namespace corv {

using TKindCode = std::uint32_t;

constexpr TKindCode MakeKind(const char (&code)[5]) {
    return (static_cast<TKindCode>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<TKindCode>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<TKindCode>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<TKindCode>(static_cast<unsigned char>(code[3]));
}

// The four characters of a kind, for messages and dumps; bytes outside printable ASCII show as '?'.
inline std::string KindToString(TKindCode kind) {
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(kind >> (24 - 8 * i));
        if (c >= 0x20 && c < 0x7F)
            text[i] = static_cast<char>(c);
    }
    return text;
}

}  // namespace corv
