#pragma once
// Per-user values named by string-table entries ("section\nkey\ndefault"), so that their names live with the
// program's texts rather than in code: window rectangles, magnifier options, palette layouts. They are kept
// in the settings store beside the typed properties but are not part of them.

#include <cstdint>
#include <span>
#include <string>

namespace corv {

class ISettingsStore;

// String-table entries of the profile values in use.
constexpr int kProfileWindowRect = 63511;     // "Settings", "WindowRect": the main window
constexpr int kProfileZoomWindowFlags = 296;  // "Settings", "ZoomWndFlags", 65796: magnifier options
constexpr int kProfileZoomWindowRect = 297;   // "Settings", "ZoomWndRect": the magnifier window
constexpr int kProfilePalettes = 63513;       // "ControlBars", "Palettes": palette layout, 28 bytes
constexpr int kProfileDefaultToolBar = 184;   // the profile name of the main window's default bar layout

// A window rectangle in screen coordinates.
struct TScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const TScreenRect&) const = default;
};

// Splits the string `stringId` at its line feeds: section, key, default (the rest). A part without a line feed
// after it takes the whole remaining text. False when the table has no such string.
bool SplitProfileSpec(int stringId, std::string& section, std::string& key, std::string& defaultText);

// The stored integer, else the default text read as a decimal number (0 when the string is missing).
std::int32_t GetProfileIntById(const ISettingsStore& store, int stringId);
// Copies min(stored size, buffer size) bytes; false when nothing is stored.
bool GetProfileBinaryById(const ISettingsStore& store, int stringId, std::span<std::uint8_t> buffer);
bool WriteProfileIntById(ISettingsStore& store, int stringId, std::int32_t value);
bool WriteProfileBinaryById(ISettingsStore& store, int stringId, std::span<const std::uint8_t> data);

// A rectangle is kept as 8 bytes: left, top, right, bottom as 16-bit little-endian signed numbers. False when
// nothing, or fewer than 8 bytes, is stored.
bool GetProfileRectById(const ISettingsStore& store, int stringId, TScreenRect& rect);
// Stores the four values truncated to 16 bits.
bool WriteProfileRectById(ISettingsStore& store, int stringId, const TScreenRect& rect);

// Window placement, without the window: the Qt side reads the window's state and moves it.
// Stores the rectangle of a window in its normal state; false (nothing stored) when it is maximised or minimised,
// so the next start restores the last normal rectangle.
bool SaveWindowRectById(ISettingsStore& store, int stringId, const TScreenRect& windowRect, bool maximisedOrMinimised);
// The stored rectangle moved into the parent's client coordinates (`parentOriginX/Y`: the parent client area's
// screen position, 0 for a top-level window) and clipped to the work area. False when nothing is stored or
// nothing of it lies in the work area; the window then keeps its own placement.
bool RestoreWindowRectById(const ISettingsStore& store, int stringId, const TScreenRect& workArea,
                           std::int32_t parentOriginX, std::int32_t parentOriginY, TScreenRect& placed);

}  // namespace corv
