/*
 * Reads and fills fixed-size text fields: Text stops at the first NUL or the field's end,
 * whichever comes first.
 */
#include "symbols/CGuitarChordData.h"

#include <algorithm>
#include <cstring>

namespace corv {

std::string_view CGuitarChordData::Text(const char* field, std::size_t size) {
    return {field, strnlen(field, size)};
}

void CGuitarChordData::Store(char* field, std::size_t size, std::string_view text) {
    std::fill(field, field + size, '\0');
    // The last byte stays NUL: "minor" in a four-byte field becomes "min".
    std::copy_n(text.data(), std::min(text.size(), size - 1), field);
}

}  // namespace corv
