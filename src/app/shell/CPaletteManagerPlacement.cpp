// Where the palette bars float, showing and recycling them, and the palette state of each score document.

#include "app/shell/CPaletteManager.h"
#include "base/CPaletteState.h"
#include "properties/IPropertiesOwner.h"

#include <algorithm>

namespace corv {

namespace {

// A placement is one 32-bit word: x in bits 0 to 11, y in bits 12 to 23 and the visible flag in
// bit 31. (101, 136, hidden) packs to 0x88065, and (0, 224, visible) to 0x800E0000.
constexpr std::uint32_t kVisibleBit = 0x80000000u;
constexpr std::int32_t kMaxCoordinate = 0xFFF;

// Offsets from the work area's corner, and whether the bar starts visible.
struct TDefaultPlacement {
    std::int32_t x;
    std::int32_t y;
    bool visible;
};
constexpr TDefaultPlacement kDefaultPlacements[kPaletteBarCount] = {
    {0, 0, true},      {0, 224, true},    {0, 140, true},    {0, 430, true},
    {101, 136, false}, {156, 136, false}, {233, 136, false},
};

std::int32_t PlacementX(std::uint32_t word) {
    return static_cast<std::int32_t>(word & 0xFFF);
}
std::int32_t PlacementY(std::uint32_t word) {
    return static_cast<std::int32_t>((word >> 12) & 0xFFF);
}

}  // namespace

// Clamps each coordinate to 0..4095 before packing. Without that, a negative x would turn into
// high bits and corrupt y and the visible flag. A bar left of or above the screen's origin is
// therefore stored at 0.
std::uint32_t CPaletteManager::MakePlacement(std::int32_t x, std::int32_t y, bool visible) {
    const auto field = [](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, kMaxCoordinate)); };
    return field(x) | (field(y) << 12) | (visible ? kVisibleBit : 0u);
}

// Adds the default offsets to the work area's corner, so the bars clear whatever the system keeps
// free at the screen's edge. With a left edge of 100, bar 4 gets x = 201. Without a host the
// offsets count from an empty rectangle. Only the stored words change; ApplyPlacements(false)
// moves the bars.
void CPaletteManager::ResetPlacements() {
    const TScreenRect area = m_host != nullptr ? m_host->WorkArea() : TScreenRect{};
    for (int bar = 0; bar < kPaletteBarCount; ++bar) {
        const TDefaultPlacement& d = kDefaultPlacements[bar];
        m_placements[static_cast<std::size_t>(bar)] = MakePlacement(d.x + area.left, d.y + area.top, d.visible);
    }
}

void CPaletteManager::LoadPlacements(const std::optional<std::vector<std::uint8_t>>& saved) {
    // The defaults go in first, so that missing data, or data that isn't exactly four bytes for
    // each bar (28 in all), leaves a full set of placements.
    ResetPlacements();
    if (!saved || saved->size() != 4 * kPaletteBarCount)
        return;
    for (std::size_t bar = 0; bar < kPaletteBarCount; ++bar) {
        const std::uint8_t* b = saved->data() + 4 * bar;
        // The low byte comes first, whatever the machine's own byte order. This must match the
        // order SavePlacements writes.
        m_placements[bar] = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
}

std::vector<std::uint8_t> CPaletteManager::SavePlacements() const {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t word : m_placements)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    return bytes;
}

// Expects a host and a main window that isn't minimised. The callers check both, since this method
// tests neither.
void CPaletteManager::CapturePlacements() {
    for (int bar = 0; bar < kPaletteBarCount; ++bar) {
        const TPalettePoint corner = m_host->BarCorner(bar);
        m_placements[static_cast<std::size_t>(bar)] = MakePlacement(corner.x, corner.y, m_host->IsBarVisible(bar));
    }
}

// Works in two directions. With `capture` it reads the bars into the stored words, and only while
// the palettes are open; without it, it moves and shows the bars from those words. False means
// nothing was read or moved.
bool CPaletteManager::ApplyPlacements(bool capture) {
    if (m_host == nullptr || m_host->IsMainWindowMinimised())
        return false;
    if (capture) {
        if (!m_open)
            return false;
        CapturePlacements();
        return true;
    }
    const TScreenRect area = m_host->WorkArea();
    for (int bar = 0; bar < kPaletteBarCount; ++bar) {
        const std::uint32_t word = m_placements[static_cast<std::size_t>(bar)];
        const TPalettePoint size = m_host->BarSize(bar);
        // Left in [left, right - width], top in [top, bottom - half the height]; the low bound wins on a work
        // area too small for the bar.
        const std::int32_t x = std::max(area.left, std::min(PlacementX(word), area.right - size.x));
        // Up to half of a bar may hang below the work area, but none of its width past the right
        // edge. With a bottom of 768 and a height of 200, y stops at 668.
        const std::int32_t y = std::max(area.top, std::min(PlacementY(word), area.bottom - size.y / 2));
        m_host->MoveBar(bar, {x, y});
        m_host->ShowBar(bar, (word & kVisibleBit) != 0);
    }
    return true;
}

void CPaletteManager::ClosePalettes() {
    if (m_host == nullptr)
        return;
    // Must run before the bars are hidden, because the visible flags are read from the host and
    // would otherwise all be stored as off. The m_open test keeps a second call from overwriting
    // good placements with hidden ones.
    if (m_open && !m_host->IsMainWindowMinimised())
        CapturePlacements();
    m_open = false;
    for (int bar = 0; bar < kPaletteBarCount; ++bar) {
        m_host->ShowBar(bar, false);
        m_host->CloseSubPalettes(bar);
    }
}

// Toggles a bar: a visible one is hidden, a hidden one is shown in place of another bar or at a
// free corner. The host is told of the command in both cases. False means no host or an id outside
// the bars.
bool CPaletteManager::ShowPalette(int barId, int command) {
    const int bar = barId - kFirstPaletteBar;
    if (m_host == nullptr || bar < 0 || bar >= kPaletteBarCount)
        return false;
    m_host->NotifyToolChanged(bar, command);
    if (m_host->IsBarVisible(bar)) {
        m_host->ShowBar(bar, false);
        return true;
    }
    // The slot holds a bar id, with 0 for none. When it is empty, the visible bar with the highest
    // index becomes the one to replace.
    if (m_recycleSlot == 0)
        for (int other = kPaletteBarCount - 1; other >= 0; --other)
            if (m_host->IsBarVisible(other)) {
                m_recycleSlot = kFirstPaletteBar + other;
                break;
            }
    // Shift and Ctrl together drop the candidate, so this bar opens beside the others even with
    // recycling on.
    if (m_host->IsShiftHeld() && m_host->IsControlHeld()) {
        m_recycleSlot = 0;
        m_host->Beep();
    }
    if (m_recycleSlot != 0 && m_recycleSlot != barId && PreferenceOn(kPrefRecyclePalettes)) {
        const int replaced = m_recycleSlot - kFirstPaletteBar;
        m_host->ShowBar(replaced, false);
        // The new bar takes over the corner of the one just hidden.
        m_host->MoveBar(bar, m_host->BarCorner(replaced));
    } else {
        const TPalettePoint own = m_host->BarCorner(bar);
        TPalettePoint corner = own;
        // Steps 16 pixels down and right until no other visible bar has exactly this corner. The
        // scan restarts after each step, since the new corner may match a bar already passed. With
        // bars at (0, 0) and (16, 16), one that starts at (0, 0) ends at (32, 32). It ends because
        // the corner only grows and the bars are few.
        for (bool moved = true; moved;) {
            moved = false;
            for (int other = 0; other < kPaletteBarCount; ++other)
                if (other != bar && m_host->IsBarVisible(other) && m_host->BarCorner(other) == corner) {
                    corner.x += 16;
                    corner.y += 16;
                    moved = true;
                    break;
                }
        }
        if (corner != own)
            m_host->MoveBar(bar, corner);
    }
    m_host->ShowBar(bar, true);
    m_recycleSlot = 0;
    return true;
}

void CPaletteManager::ShowAllPalettes(bool show) {
    if (m_host == nullptr)
        return;
    for (int bar = 0; bar < kPaletteBarCount; ++bar)
        m_host->ShowBar(bar, show);
    // Hiding leaves m_open as it was, so a later capture or save still runs and records the bars
    // as hidden.
    if (show)
        m_open = true;
}

void CPaletteManager::CloseAllSubPalettes() {
    if (m_host != nullptr)
        for (int bar = 0; bar < kPaletteBarCount; ++bar)
            m_host->CloseSubPalettes(bar);
}

// While the palettes are closed the record keeps its earlier contents, so a save made after
// ClosePalettes can't wipe a good state.
void CPaletteManager::SaveStateToRecord(CPaletteState& state) const {
    if (!m_open || m_host == nullptr)
        return;
    for (int command = kFirstPaletteTool; command <= kLastPaletteTool; ++command)
        state.SetToolSelected(command - kFirstPaletteTool, IsToolSelected(command));
    for (int i = 0; i < CPaletteState::kCustomValueCount; ++i)
        state.SetCustomValue(i, m_custom[static_cast<std::size_t>(i)]);
    for (int bar = 0; bar < kPaletteBarCount; ++bar) {
        const bool visible = m_host->IsBarVisible(bar);
        // A hidden bar is stored with an empty corner, which RestoreStateFromRecord doesn't use:
        // it moves visible bars only.
        const TPalettePoint corner = visible ? m_host->BarCorner(bar) : TPalettePoint{};
        state.SetBar(bar, {visible, corner.x, corner.y});
    }
    for (int index = 0; index < kSubPaletteCount; ++index) {
        const bool visible = m_host->IsSubPaletteVisible(index);
        const TPalettePoint corner = visible ? m_host->SubPaletteCorner(index) : TPalettePoint{};
        state.SetSubPalette(index, {visible, corner.x, corner.y});
    }
    state.SetEditMode(m_editMode);
    state.SetValid(true);
}

void CPaletteManager::RestoreStateFromRecord(const CPaletteState& state) {
    if (m_host == nullptr)
        return;
    // A record that was never filled gives the default layout instead of bars piled up at empty
    // corners.
    if (!state.IsValid()) {
        ResetPlacements();
        CloseAllSubPalettes();
        ApplyPlacements(false);
        return;
    }
    for (int command = kFirstPaletteTool; command <= kLastPaletteTool; ++command)
        SetSelected(command, state.IsToolSelected(command - kFirstPaletteTool));
    // A second pass, so that every tool's selection is in place before the first bar hears of a
    // change.
    for (int command = kFirstPaletteTool; command <= kLastPaletteTool; ++command)
        if (IsToolSelected(command))
            for (int bar = 0; bar <= 4; ++bar)
                m_host->NotifyToolChanged(bar, command);
    RefreshButtons();
    for (int i = 0; i < CPaletteState::kCustomValueCount; ++i)
        m_custom[static_cast<std::size_t>(i)] = state.GetCustomValue(i);
    for (int bar = 0; bar < kPaletteBarCount; ++bar) {
        const CPaletteState::TPlacement& entry = state.GetBar(bar);
        if (entry.visible)
            m_host->MoveBar(bar, {entry.x, entry.y});
        m_host->ShowBar(bar, entry.visible);
    }
    for (int index = 0; index < kSubPaletteCount; ++index) {
        const CPaletteState::TPlacement& entry = state.GetSubPalette(index);
        if (entry.visible)
            m_host->FloatSubPalette(index, {entry.x, entry.y});
        else
            m_host->CloseSubPalette(index);
    }
    m_editMode = state.GetEditMode();
    // Brings the stored words in line with the bars just moved; otherwise the next
    // ApplyPlacements(false) would put back the layout from before.
    if (m_open && !m_host->IsMainWindowMinimised())
        CapturePlacements();
    UpdateToolCursor(false, false, false);
}

// The outgoing document's state is saved first, while its bars are still on screen, because
// ClosePalettes hides them and clears m_open. Null means no document is current. Without the
// nimble preference the bars and tools stay as they are from one document to the next.
void CPaletteManager::SetCurrentState(CPaletteState* state) {
    if (m_current != nullptr)
        SaveStateToRecord(*m_current);
    m_current = state;
    if (state == nullptr) {
        ClosePalettes();
        return;
    }
    if (!m_open) {
        m_open = true;
        ApplyPlacements(false);
    }
    if (PreferenceOn(kPrefNimblePalettes))
        RestoreStateFromRecord(*state);
}

void CPaletteManager::SaveCurrentState() {
    if (m_current != nullptr)
        SaveStateToRecord(*m_current);
}

void CPaletteManager::ReleaseState(const CPaletteState* state) {
    if (state == nullptr || state != m_current)
        return;
    // Unlike SetCurrentState(nullptr), this closes without saving into the record. Clearing
    // m_current keeps later saves from writing to a released state.
    ClosePalettes();
    m_current = nullptr;
}

}  // namespace corv
