#pragma once
// Small operations the document code provides for others: the reader of an old DIZ pair table, and the
// equality test of two text styles that the text style manager uses to find an existing style.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>

namespace corv {

class CDizReadStream;

// A table of the oldest documents: a count and entries of three values, of which files hold the first two.
struct TLegacyPairTable {
    std::int16_t count = 0;
    std::span<std::array<std::int16_t, 3>> entries;  // the caller's storage
};

// Reads the 16-bit count and that many pairs into the first two values of each entry; the third stays. A
// count of 0 or below reads nothing more. A count past the table's storage fills what fits, steps over the
// rest and keeps the count at what was read; false then, and when the stream ran out.
bool ReadLegacyPairTable(TLegacyPairTable& table, CDizReadStream& in);

// True when colour, flags, font height and width, italic and underline, the names and the face names match
// (names compared byte for byte up to their terminator). Weight and the other font fields are not compared.
// Works on any style record with those fields (name, font, colour, flags).
template <typename TStyle>
bool EqualTextStyles(const TStyle& a, const TStyle& b) {
    auto sameText = [](const auto& x, const auto& y) {
        return std::strncmp(std::data(x), std::data(y), std::min(std::size(x), std::size(y))) == 0;
    };
    return a.colour == b.colour && a.flags == b.flags && a.font.height == b.font.height &&
           a.font.width == b.font.width && a.font.italic == b.font.italic && a.font.underline == b.font.underline &&
           sameText(a.name, b.name) && sameText(a.font.faceName, b.font.faceName);
}

}  // namespace corv
