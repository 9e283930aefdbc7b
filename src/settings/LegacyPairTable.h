#pragma once
// The pair table of the oldest DIZ documents, read by the legacy document reader into storage the caller owns.

#include <array>
#include <cstdint>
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

}  // namespace corv
