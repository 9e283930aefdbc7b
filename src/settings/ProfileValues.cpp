/*
 * Reads and writes stored settings whose place is named by a string-table entry. Each access first
 * has SplitProfileSpec cut that entry into section, key and default text, then asks the store; an
 * empty entry ends it there. Rectangles travel as eight bytes through the binary calls, and the
 * window functions build on the rectangle ones.
 */
#include "settings/ProfileValues.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/StringTable.h"
#include "properties/ISettingsStore.h"

namespace corv {
namespace {

// Digits from the last character backwards, each times the running power of ten; a '-' ends the scan and
// negates. Other characters are skipped, so a malformed default can only give a wrong number, never a fault.
std::int32_t ParseDefault(std::string_view text) {
    std::int64_t sum = 0;
    std::int64_t power = 1;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        if (*it == '-')
            return static_cast<std::int32_t>(-sum);
        if (*it < '0' || *it > '9')
            continue;
        // Ten digits from the right are counted, and the sum is capped at the largest 32-bit
        // value. "-120" adds up 0, 20 and 120 before the sign negates it.
        if (power <= 1000000000) {
            sum = std::min<std::int64_t>(sum + (*it - '0') * power, 0x7FFFFFFF);
            power *= 10;
        }
    }
    return static_cast<std::int32_t>(sum);
}

}  // namespace

bool SplitProfileSpec(int stringId, std::string& section, std::string& key, std::string& defaultText) {
    const std::string_view spec = GetString(stringId);
    if (spec.empty())
        return false;
    // Each part ends at the next line feed; without one it takes what is left, which is the same text again
    // for every later part.
    auto part = [&](std::size_t& from) {
        const auto end = spec.find('\n', from);
        if (end == std::string_view::npos)
            return std::string(spec.substr(from));
        std::string text(spec.substr(from, end - from));
        from = end + 1;
        return text;
    };
    // `from` moves past each line feed, so the parts must be taken in this order.
    // "View\nZoom\n100" gives "View", "Zoom" and "100".
    std::size_t from = 0;
    section = part(from);
    key = part(from);
    // The default takes all that remains, including any further line feeds.
    defaultText = std::string(spec.substr(from));
    return true;
}

std::int32_t GetProfileIntById(const ISettingsStore& store, int stringId) {
    std::string section, key, defaultText;
    if (!SplitProfileSpec(stringId, section, key, defaultText))
        return 0;
    // A stored number wins, even a 0; the default text counts only when the store has none.
    if (const auto stored = store.ReadNumber(section, key))
        return static_cast<std::int32_t>(*stored);
    return ParseDefault(defaultText);
}

bool GetProfileBinaryById(const ISettingsStore& store, int stringId, std::span<std::uint8_t> buffer) {
    std::string section, key, defaultText;
    if (!SplitProfileSpec(stringId, section, key, defaultText))
        return false;
    // The default text plays no part for binary values; without a stored one the buffer stays
    // untouched.
    const auto stored = store.ReadBinary(section, key);
    if (!stored)
        return false;
    // The shorter size limits the copy. A short stored value leaves the end of the buffer as the
    // caller set it, and the result is still true.
    std::memcpy(buffer.data(), stored->data(), std::min(stored->size(), buffer.size()));
    return true;
}

// Negative values pass through the unsigned store type: -1 is written as 0xFFFFFFFF, and the
// signed cast in GetProfileIntById turns that back into -1.
bool WriteProfileIntById(ISettingsStore& store, int stringId, std::int32_t value) {
    std::string section, key, defaultText;
    return SplitProfileSpec(stringId, section, key, defaultText) &&
           store.WriteNumber(section, key, static_cast<std::uint32_t>(value));
}

bool WriteProfileBinaryById(ISettingsStore& store, int stringId, std::span<const std::uint8_t> data) {
    std::string section, key, defaultText;
    return SplitProfileSpec(stringId, section, key, defaultText) && store.WriteBinary(section, key, data);
}

bool GetProfileRectById(const ISettingsStore& store, int stringId, TScreenRect& rect) {
    std::string section, key, defaultText;
    if (!SplitProfileSpec(stringId, section, key, defaultText))
        return false;
    const auto stored = store.ReadBinary(section, key);
    // A shorter value cannot be a rectangle; the caller keeps its own placement.
    if (!stored || stored->size() < 8)
        return false;
    // Each edge is a signed 16-bit number, low byte first. The cast through int16 keeps the sign:
    // bytes F6 FF give -10, as needed for windows left of or above the origin.
    auto value = [&](int index) {
        const auto low = (*stored)[static_cast<std::size_t>(2 * index)];
        const auto high = (*stored)[static_cast<std::size_t>(2 * index + 1)];
        return static_cast<std::int32_t>(static_cast<std::int16_t>(low | (high << 8)));
    };
    rect = {value(0), value(1), value(2), value(3)};
    return true;
}

bool WriteProfileRectById(ISettingsStore& store, int stringId, const TScreenRect& rect) {
    std::array<std::uint8_t, 8> bytes{};
    const std::int32_t values[] = {rect.left, rect.top, rect.right, rect.bottom};
    for (int i = 0; i < 4; ++i) {
        // Only the low 16 bits are stored, so an edge survives the round trip only between -32768
        // and 32767.
        const auto bits = static_cast<std::uint16_t>(values[i]);
        bytes[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(bits & 0xFF);
        bytes[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(bits >> 8);
    }
    return WriteProfileBinaryById(store, stringId, bytes);
}

// A maximised or minimised window writes nothing and gives false, so the last normal placement
// stays in the store.
bool SaveWindowRectById(ISettingsStore& store, int stringId, const TScreenRect& windowRect, bool maximisedOrMinimised) {
    return !maximisedOrMinimised && WriteProfileRectById(store, stringId, windowRect);
}

bool RestoreWindowRectById(const ISettingsStore& store, int stringId, const TScreenRect& workArea,
                           std::int32_t parentOriginX, std::int32_t parentOriginY, TScreenRect& placed) {
    TScreenRect rect;
    if (!GetProfileRectById(store, stringId, rect))
        return false;
    // Moves the stored rectangle into the parent's coordinates. `workArea` is compared after this
    // shift, so it must be given in those coordinates too.
    rect = {rect.left - parentOriginX, rect.top - parentOriginY, rect.right - parentOriginX,
            rect.bottom - parentOriginY};
    // Clipping shrinks the window rather than moving it: 700, 500, 900, 700 in a work area of 0,
    // 0, 800, 600 becomes 700, 500, 800, 600.
    const TScreenRect clipped{std::max(rect.left, workArea.left), std::max(rect.top, workArea.top),
                              std::min(rect.right, workArea.right), std::min(rect.bottom, workArea.bottom)};
    // A window clipped to nothing could not be seen or reached again.
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom)
        return false;
    // `placed` is written only on success, so the caller's own placement survives every false
    // result.
    placed = clipped;
    return true;
}

}  // namespace corv
