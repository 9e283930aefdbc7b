#pragma once
// Small helpers shared by the two halves of the reader of old documents: the containers (CLegacyDizReader.cpp)
// and the symbols built from the staff blocks' records (LegacySymbolRecords.cpp).

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace corv::legacy {

// Whether the record kind is one of the four-letter codes.
inline bool KindIs(std::uint32_t kind, std::initializer_list<const char*> codes) {
    for (const char* code : codes) {
        const std::uint32_t value = (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[0])) << 24) |
                                    (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[1])) << 16) |
                                    (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[2])) << 8) |
                                    static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[3]));
        if (value == kind)
            return true;
    }
    return false;
}

// Staff position of y (page units below the top line) for a staff space; 512 units are one space.
inline std::int32_t StaffPosition(std::int32_t y, std::int32_t space) {
    return static_cast<std::int32_t>(0x800800 - static_cast<std::int64_t>(y) * 512 / std::max(space, 1));
}

// The staff position of a spanning marking: the same place with the flag that says it lies on its own staff.
inline std::int32_t SpanPosition(std::int32_t y, std::int32_t space) {
    return StaffPosition(y, space) | 0x8000000;
}

}  // namespace corv::legacy
