/*
 * Reads a big-endian count and its pairs into the caller's entries, bounded by their number.
 */
#include "settings/LegacyPairTable.h"

#include <algorithm>

#include "base/CDizReadStream.h"

namespace corv {

bool ReadLegacyPairTable(TLegacyPairTable& table, CDizReadStream& in) {
    std::int16_t count = 0;
    in.ReadBE(count, 2);
    table.count = count;
    if (count <= 0)
        return !in.IsDamaged();
    // Capped before the cast so that a large span cannot wrap to a negative capacity.
    const auto capacity = static_cast<std::int16_t>(std::min<std::size_t>(table.entries.size(), 0x7FFF));
    for (std::int16_t index = 0; index < count; ++index) {
        std::int16_t first = 0;
        std::int16_t second = 0;
        in.ReadBE(first, 2);
        in.ReadBE(second, 2);
        // Pairs past the capacity are still read, which leaves the stream just behind the table.
        if (index < capacity) {
            table.entries[static_cast<std::size_t>(index)][0] = first;
            table.entries[static_cast<std::size_t>(index)][1] = second;
        }
    }
    if (count > capacity)
        table.count = capacity;
    return count <= capacity && !in.IsDamaged();
}

}  // namespace corv
