#pragma once
// The palette manager: the selection state of the 174 palette tools, the custom tool values, the score editor's
// edit-mode word and the tool cursor, the placement of the seven palette bars and the palette state each score
// document carries. It holds no window: the palette windows show it through IPaletteHost. The application owns
// the one manager and hands it to the main window, the documents and the editor.
//
// Defined in CPaletteManager.cpp (tools, modes, cursor) and CPaletteManagerPlacement.cpp (placement, showing
// bars, document states).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/shell/IPaletteHost.h"
#include "app/shell/PaletteTable.h"

namespace corv {

class CPaletteState;
class IPropertiesOwner;

// Bits of the edit-mode word.
constexpr std::uint32_t kModeAlternative = 0x2;
constexpr std::uint32_t kModeStandardCursor = 0x4;
constexpr std::uint32_t kModeTemporaryTool = 0x8;
constexpr std::uint32_t kModeInsert = 0x10;
constexpr std::uint32_t kModeDelete = 0x40;
constexpr std::uint32_t kModeSelect = 0x300;
constexpr std::uint32_t kModeVoiceColour = 0x400;
constexpr std::uint32_t kModeZoom = 0x800;
constexpr std::uint32_t kModePaste = 0x3000;  // paste, paste replace
constexpr std::uint32_t kModeRestoring = 0x4000;
constexpr std::uint32_t kModeNudge = 0x8000;
constexpr std::uint32_t kModeNoToolCursor = 0x10000;
constexpr std::uint32_t kModeProperties = 0x100000;
constexpr std::uint32_t kModeHand = 0x200000;
constexpr std::uint32_t kExclusiveModes = 0x30BF58;  // replaced together

// Application preferences the palettes follow.
constexpr std::int32_t kPrefRecyclePalettes = 0x40;  // "Recycle"
constexpr std::int32_t kPrefNimblePalettes = 0x44;   // "Activate Nimble Palettes"

// The program's own cursors the mode rules choose.
constexpr int kCursorOverride = 221;
constexpr int kCursorNoTool = 20607;
constexpr int kCursorDeleteGroup = 20602;
constexpr int kCursorZoom = 20603;
constexpr int kCursorPaste = 165;
constexpr int kCursorSelect = 19353;
constexpr int kCursorHandGrab = 343;
constexpr int kCursorHand = 342;
constexpr int kCursorNudge = 212;

class CPaletteManager {
public:
    // Tool state bits (bits 0..4 hold the palette index).
    static constexpr std::uint8_t kSelected = 0x20;
    static constexpr std::uint8_t kEnabled = 0x40;
    static constexpr std::uint8_t kPlacing = 0x80;
    static constexpr int kRehearsalBitmapBase = 41577;

    CPaletteManager();

    // Binds the manager to its windows and builds the bars; false when a bar cannot be made. `preferences`
    // answers "Recycle" and "Activate Nimble Palettes". Both outlive the manager's use of them.
    bool Create(IPaletteHost& host, const IPropertiesOwner& preferences);
    bool IsCreated() const { return m_host != nullptr; }

    // Tools (CPaletteManager.cpp).
    // The command of every palette tool: false for an id that is not a tool.
    bool SelectPaletteTool(int command);
    bool SelectTool(int command) { return SelectPaletteTool(command); }
    void ToggleTool(int command);
    // The lowest selected placing tool, else 0.
    int GetSelectedPaletteTool() const;
    int FindSelectedToolInRange(int first, int last) const;
    void ClearPaletteSelection(bool all);
    std::uint8_t ToolState(int command) const { return m_tools.at(Index(command)); }
    bool IsToolSelected(int command) const { return (ToolState(command) & kSelected) != 0; }
    bool IsToolEnabled(int command) const { return (ToolState(command) & kEnabled) != 0; }
    int PaletteOf(int command) const { return ToolState(command) & 0x1F; }
    int LastValueTool() const { return m_lastValueTool; }
    const TCustomToolValues& CustomValues() const { return m_custom; }
    void SetCustomValue(std::size_t index, std::uint16_t value) { m_custom.at(index) = value; }

    std::uint32_t EditMode() const { return m_editMode; }
    void SetEditModeFlags(std::uint32_t mask, std::uint32_t bits) { m_editMode = (m_editMode & ~mask) | bits; }
    // The cursor for `tool` under the current modes; also sets or clears mode bit 0x4.
    TToolCursor ChooseCursor(int tool, bool override, bool overrideKind, bool grab);
    // Chooses the cursor of the selected placing tool and hands it to the windows.
    void UpdateToolCursor(bool override, bool overrideKind, bool grab);
    const TToolCursor& ToolCursor() const { return m_cursor; }

    void SaveToolState();
    void RestoreToolState();
    bool IsTemporaryToolActive();
    void SetRehearsalLetters(bool letters);
    void UpdateRehearsalBitmaps();

    // Placement and showing (CPaletteManagerPlacement.cpp).
    // Placement word: bits 0..11 x, 12..23 y, bit 31 visible. Coordinates outside 0..4095 are stored at the
    // nearer end, so a far corner never wraps to the other side of the screen.
    static std::uint32_t MakePlacement(std::int32_t x, std::int32_t y, bool visible);
    std::uint32_t Placement(int bar) const { return m_placements.at(static_cast<std::size_t>(bar)); }
    void ResetPlacements();
    // The saved profile value (28 bytes, little-endian words) over the defaults; a value of another size is
    // ignored.
    void LoadPlacements(const std::optional<std::vector<std::uint8_t>>& saved);
    std::vector<std::uint8_t> SavePlacements() const;
    bool ApplyPlacements(bool capture);
    void ClosePalettes();
    bool ShowPalette(int barId, int command);
    void ShowAllPalettes(bool show);
    void CloseAllSubPalettes();
    bool IsOpen() const { return m_open; }
    bool IsBarVisible(int bar) const { return m_host != nullptr && m_host->IsBarVisible(bar); }
    int RecycleSlot() const { return m_recycleSlot; }
    void SetRecycleSlot(int barId) { m_recycleSlot = barId; }
    bool IsRecycleOn() const { return PreferenceOn(kPrefRecyclePalettes); }

    void SaveStateToRecord(CPaletteState& state) const;
    void RestoreStateFromRecord(const CPaletteState& state);
    void SetCurrentState(CPaletteState* state);
    void SaveCurrentState();
    void ReleaseState(const CPaletteState* state);
    const CPaletteState* CurrentState() const { return m_current; }

private:
    static std::size_t Index(int command) { return static_cast<std::size_t>(command - kFirstPaletteTool); }
    static bool IsTool(int command) { return command >= kFirstPaletteTool && command <= kLastPaletteTool; }
    void SetSelected(int command, bool selected);
    void UpdateEnabling();
    void RefreshButtons();
    void OpenCustomToolDialog(int command);
    bool PreferenceOn(std::int32_t id) const;
    void CapturePlacements();

    IPaletteHost* m_host = nullptr;
    const IPropertiesOwner* m_preferences = nullptr;
    std::array<std::uint8_t, kPaletteToolCount> m_tools{};
    std::uint32_t m_editMode = kModeInsert;
    TToolCursor m_cursor;
    bool m_rehearsalLetters = false;
    int m_lastValueTool = kToolQuarterNote;
    TCustomToolValues m_custom = {2, 4, 4, 3, 1};
    // What RestoreToolState goes back to.
    std::uint32_t m_savedModes = 0;
    int m_savedPlacingTool = 0;
    int m_savedBeamTool = 0;
    int m_savedDotTool = 0;

    std::array<std::uint32_t, kPaletteBarCount> m_placements{};
    bool m_open = false;
    int m_recycleSlot = 0;
    CPaletteState* m_current = nullptr;
};

}  // namespace corv
