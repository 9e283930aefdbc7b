// The checksum over the fitted reference rows.

#include "recognition/localizers/MarkReferences.h"

namespace corv {

// Hashes rows in span order, so moving a row normally changes the sum just as an edit does; an
// empty span returns the start value.
std::uint32_t MarkReferencesChecksum(std::span<const TMarkReferences> rows) {
    std::uint32_t hash = 2166136261u;
    const auto add = [&hash](int value) {
        const auto word = static_cast<std::uint32_t>(value);
        // Shifting takes the low byte first whatever the machine's byte order.
        for (int shift = 0; shift < 32; shift += 8)
            hash = (hash ^ ((word >> shift) & 0xFFu)) * 16777619u;
    };
    for (const TMarkReferences& row : rows) {
        add(row.kindCode);
        add(row.font);
        for (const int r : row.references)
            add(r);
    }
    return hash;
}

}  // namespace corv
