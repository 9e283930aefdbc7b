/*
 * Keeps one state byte for each palette tool and derives button looks, enabling and the cursor
 * from those bytes and the edit-mode word. A click runs through SelectPaletteTool, which toggles
 * the tool, recomputes what is enabled, repaints, may open a value dialog and at the end chooses
 * the cursor. Placing tools exclude one another, apart from a value and its dot; other tools
 * toggle on their own. SaveToolState and RestoreToolState bracket a temporary tool, and the
 * restore replays the saved tools through the same click path. Without a host the state still
 * changes, but nothing is shown.
 */
#include "app/shell/CPaletteManager.h"

#include "properties/IPropertiesOwner.h"

namespace corv {

namespace {

constexpr int kToolsWithoutButton6[] = {16529, 16530, 16531};  // "Text", "Lyric", "Guitar chord"
constexpr int kPercussionClef = 16553;
constexpr int kFirstUnusedTool = 16568;

bool InRange(int command, int first, int last) {
    return command >= first && command <= last;
}

// Note and rest values whose re-selection keeps the dot, and which a dot keeps.
bool IsDottableValue(int command) {
    // The first rest command is left out here, so it does not share its selection with a dot,
    // although SelectPaletteTool does remember it as a value tool.
    return InRange(command, kToolWholeNote, kToolLastNote) || InRange(command, kToolFirstRest + 1, kToolLastRest);
}

bool IsDot(int command) {
    return command == kToolDot || command == kToolDoubleDot;
}

bool IsBeam(int command) {
    return InRange(command, kToolRightBeam, kToolLeftBeam);
}

}  // namespace

CPaletteManager::CPaletteManager() {
    std::array<int, kPaletteToolCount> palette;
    // -1 marks a tool without a bar. The first bar that names a tool keeps it, and tools still at
    // -1 after all placing go to bar 0.
    palette.fill(-1);
    const auto place = [&](int command, int bar) {
        if (IsTool(command) && palette[Index(command)] < 0)
            palette[Index(command)] = bar;
    };
    for (int bar = 0; bar < kPaletteBarCount; ++bar)
        for (const TPaletteButtonSpec& button : PaletteBars()[static_cast<std::size_t>(bar)].buttons) {
            place(button.command, bar);
            for (int tool : button.subTools)
                place(tool, bar);
        }
    // Placed by hand after the button table, so a bar found there takes precedence.
    for (int tool : kToolsWithoutButton6)
        place(tool, 6);
    place(kPercussionClef, 2);
    for (int command = kFirstPaletteTool; command <= kLastPaletteTool; ++command) {
        const int bar = palette[Index(command)] < 0 ? 0 : palette[Index(command)];
        m_tools[Index(command)] = static_cast<std::uint8_t>(kPlacing | kEnabled | bar);
    }
    // These start neither placing nor enabled; UpdateEnabling switches them on once a fitting note
    // is selected. Without the placing bit, selecting one does not clear the note it applies to.
    for (int command = kToolRightBeam; command <= kToolGraceNote; ++command)
        m_tools[Index(command)] = 0x00;
    m_tools[Index(kToolParenthesis)] = kEnabled;
    for (int command = kFirstUnusedTool; command <= kLastPaletteTool; ++command)
        m_tools[Index(command)] = kEnabled;
    // Gives RestoreToolState a valid state to return to even before anyone has saved one.
    SaveToolState();
}

bool CPaletteManager::Create(IPaletteHost& host, const IPropertiesOwner& preferences) {
    m_host = &host;
    m_preferences = &preferences;
    if (!host.CreateBars())
        return false;
    RefreshButtons();
    UpdateRehearsalBitmaps();
    return true;
}

bool CPaletteManager::PreferenceOn(std::int32_t id) const {
    return m_preferences != nullptr && m_preferences->GetPrefBool(id);
}

void CPaletteManager::SetSelected(int command, bool selected) {
    auto& state = m_tools[Index(command)];
    state = static_cast<std::uint8_t>(selected ? state | kSelected : state & ~kSelected);
}

bool CPaletteManager::SelectPaletteTool(int command) {
    // The tool ids end at 16573; anything past them would index beyond the state table.
    if (!IsTool(command)) {
        // Id 0 also ends here, which RestoreToolState passes when no placing tool was saved; the
        // cursor is still chosen anew.
        UpdateToolCursor(false, false, false);
        return false;
    }
    const int bar = PaletteOf(command);
    if (m_host != nullptr) {
        if (!m_host->IsBarVisible(bar) && !IsDot(command))
            ShowPalette(kFirstPaletteBar + bar, command);
        // The host is told before the toggle, so it still finds the old selection if it asks for
        // it.
        m_host->NotifyToolChanged(bar, command);
    }
    ToggleTool(command);
    // Beams lack the placing bit, so ToggleTool does not make them exclusive; this loop leaves at
    // most one selected.
    if (IsBeam(command) && IsToolSelected(command))
        for (int beam = kToolRightBeam; beam <= kToolLeftBeam; ++beam)
            if (beam != command)
                SetSelected(beam, false);
    // Enabling depends on the new selection, and the repaint shows both, so this order matters.
    UpdateEnabling();
    RefreshButtons();
    OpenCustomToolDialog(command);
    UpdateToolCursor(false, false, false);
    // The value is remembered even when this click switched it off.
    if (InRange(command, kFirstPaletteTool, kToolLastNote) || InRange(command, kToolFirstRest, kToolLastRest))
        m_lastValueTool = command;
    return true;
}

void CPaletteManager::ToggleTool(int command) {
    // Read before the loop, which needs to know whether this click repeats the current tool. With
    // a quarter note selected, clicking the dot leaves both on; clicking a half note next clears
    // the quarter note and the dot.
    const bool was = IsToolSelected(command);
    if ((ToolState(command) & kPlacing) != 0) {
        for (int other = kFirstPaletteTool; other <= kLastPaletteTool; ++other) {
            const std::uint8_t state = ToolState(other);
            if (other == command || (state & kPlacing) == 0 || (state & kSelected) == 0)
                continue;
            // Clicking the current value again keeps its dot, and a dot keeps the value it dots.
            if (IsDot(other) && IsDottableValue(command) && was)
                continue;
            if (IsDot(command) && IsDottableValue(other))
                continue;
            SetSelected(other, false);
        }
    }
    SetSelected(command, !was);
}

void CPaletteManager::UpdateEnabling() {
    const auto setEnabled = [this](int command, bool enabled) {
        auto& state = m_tools[Index(command)];
        state = static_cast<std::uint8_t>(enabled ? state | kEnabled : state & ~kEnabled);
    };
    const bool shortNote = FindSelectedToolInRange(kToolEighthNote, kToolLastNote) != 0;
    // With a beam selected, the beams and the grace note all follow whether a short note is
    // selected. A beam that loses its note is only disabled and stays selected, so it applies
    // again with the next short note.
    if (FindSelectedToolInRange(kToolRightBeam, kToolLeftBeam) != 0) {
        for (int command = kToolRightBeam; command <= kToolGraceNote; ++command)
            setEnabled(command, shortNote);
        return;
    }
    for (int command = kToolRightBeam; command <= kToolLeftBeam; ++command)
        setEnabled(command, shortNote);
    // With no beam selected, the grace note is open only to the first three values from the eighth
    // note on.
    setEnabled(kToolGraceNote, FindSelectedToolInRange(kToolEighthNote, kToolEighthNote + 2) != 0);
}

void CPaletteManager::RefreshButtons() {
    if (m_host == nullptr)
        return;
    for (int command = kFirstPaletteTool; command <= kLastPaletteTool; ++command)
        m_host->SetToolButtonState(command, IsToolSelected(command), IsToolEnabled(command));
}

int CPaletteManager::GetSelectedPaletteTool() const {
    for (int command = kFirstPaletteTool; command <= kLastPaletteTool; ++command)
        if ((ToolState(command) & (kPlacing | kSelected)) == (kPlacing | kSelected))
            return command;
    return 0;
}

int CPaletteManager::FindSelectedToolInRange(int first, int last) const {
    for (int command = first; command <= last; ++command)
        if (IsTool(command) && IsToolSelected(command))
            return command;
    return 0;
}

void CPaletteManager::ClearPaletteSelection(bool all) {
    for (int command = kFirstPaletteTool; command <= kLastPaletteTool; ++command)
        if (all || (ToolState(command) & kPlacing) != 0)
            SetSelected(command, false);
}

void CPaletteManager::OpenCustomToolDialog(int command) {
    if ((m_editMode & kModeRestoring) != 0 || m_host == nullptr)
        return;
    // The dialog belongs to switching a tool on; the click that switches it off passes by here.
    if ((ToolState(command) & (kPlacing | kSelected)) != (kPlacing | kSelected))
        return;
    if (command != kToolMultiMeasureRest && command != kToolCustomTimeSignature && command != kToolCustomRhythmicGroup)
        return;
    // Edited in a copy, so a cancelled dialog leaves the stored values alone.
    TCustomToolValues edited = m_custom;
    if (m_host->RunCustomToolDialog(command, edited))
        m_custom = edited;
}

TToolCursor CPaletteManager::ChooseCursor(int tool, bool override, bool overrideKind, bool grab) {
    using Source = TToolCursor::Source;
    // The standard-cursor bit is worked out afresh on each call: it is set again for zoom and when
    // no rule below finds a cursor.
    m_editMode &= ~kModeStandardCursor;
    if (override)
        return overrideKind ? TToolCursor{Source::Program, kCursorOverride} : TToolCursor{};
    std::optional<TToolCursor> cursor;
    // Only a starting choice; a mode matched below replaces it.
    if (tool == 0 && (m_editMode & kModeNoToolCursor) != 0)
        cursor = TToolCursor{Source::Program, kCursorNoTool};
    const std::uint32_t word = m_editMode;
    bool matched = true;
    // Tested first, so with no tool selected delete wins over the other modes. With a tool, delete
    // matters only if no later mode matches, and then shifts the library id.
    if ((word & kModeDelete) != 0 && tool == 0) {
        cursor = TToolCursor{Source::Program, kCursorDeleteGroup};
    } else if ((word & kModeZoom) != 0) {
        cursor = TToolCursor{Source::Program, kCursorZoom};
        m_editMode |= kModeStandardCursor;
    } else if ((word & kModePaste) != 0) {
        cursor = TToolCursor{Source::Program, kCursorPaste};
    } else if ((word & kModeSelect) != 0) {
        cursor = TToolCursor{Source::Program, kCursorSelect};
    } else if ((word & (kModeProperties | kModeVoiceColour)) != 0) {
        // This is a chosen cursor that happens to be the default one, so the empty test at the end
        // does not apply and the standard-cursor bit stays clear.
        cursor = TToolCursor{};
    } else if ((word & kModeHand) != 0) {
        cursor = TToolCursor{Source::Program, grab ? kCursorHandGrab : kCursorHand};
    } else if ((word & kModeNudge) != 0) {
        cursor = TToolCursor{Source::Program, kCursorNudge};
    } else {
        matched = false;
    }
    if (!matched && tool != 0) {
        int id = tool;
        if ((word & kModeDelete) != 0)
            id += 512;
        // 0x12 is kModeInsert together with kModeAlternative; both bits must be set.
        if (InRange(tool, 16402, kToolLastNote) && (word & 0x12) == 0x12)
            id += 2048;
        if (InRange(tool, kToolEighthNote, kToolLastNote)) {
            const int beamOffsets[] = {768, 832, 896};
            // A selected beam may be disabled, so both are tested. Since one beam at most is
            // selected, a single offset is added.
            for (int beam = kToolRightBeam; beam <= kToolLeftBeam; ++beam)
                if (IsToolSelected(beam) && IsToolEnabled(beam))
                    id += beamOffsets[beam - kToolRightBeam];
        }
        // The ranges are tested on the id after the delete offset: 16536 becomes 20011, while in
        // delete mode it is 17048 by now and becomes 20001.
        if (m_rehearsalLetters) {
            if (InRange(id, 16536, 16545))
                id += 3475;
            else if (InRange(id, 17048, 17057))
                id += 2953;
            else if (InRange(id, 16792, 16801))
                id += 26;
        }
        // An id the library lacks leaves the cursor empty, and the standard one is used.
        if (m_host != nullptr && m_host->HasLibraryCursor(id))
            cursor = TToolCursor{Source::Library, id};
    }
    if (!cursor) {
        m_editMode |= kModeStandardCursor;
        return TToolCursor{};
    }
    return *cursor;
}

void CPaletteManager::UpdateToolCursor(bool override, bool overrideKind, bool grab) {
    m_cursor = ChooseCursor(GetSelectedPaletteTool(), override, overrideKind, grab);
    if (m_host != nullptr)
        m_host->ApplyCursor(m_cursor);
}

void CPaletteManager::SaveToolState() {
    m_savedModes = m_editMode & kExclusiveModes;
    m_savedPlacingTool = GetSelectedPaletteTool();
    m_savedBeamTool = FindSelectedToolInRange(kToolRightBeam, kToolLeftBeam);
    m_savedDotTool = FindSelectedToolInRange(kToolDot, kToolDoubleDot);
}

void CPaletteManager::RestoreToolState() {
    // The mask is the complement of kExclusiveModes, so just the bits SaveToolState stored are
    // replaced. kModeRestoring keeps OpenCustomToolDialog quiet during the replay.
    m_editMode = (m_editMode & 0xFFCF40A7u) | m_savedModes | kModeRestoring;
    // SelectPaletteTool toggles, so everything must be off first or a tool still selected would be
    // switched off. The note goes before beam and dot: it would clear a dot set earlier, while a
    // dot leaves a dottable note selected.
    ClearPaletteSelection(true);
    SelectPaletteTool(m_savedPlacingTool);
    if (m_savedBeamTool != 0)
        SelectPaletteTool(m_savedBeamTool);
    // The dot may itself have been the saved placing tool; selecting it twice would switch it off
    // again.
    if (m_savedDotTool != 0 && FindSelectedToolInRange(kToolDot, kToolDoubleDot) == 0)
        SelectPaletteTool(m_savedDotTool);
    // With no placing tool saved nothing above repainted the cleared buttons.
    RefreshButtons();
    m_editMode &= ~kModeRestoring;
}

bool CPaletteManager::IsTemporaryToolActive() {
    // Asking also ends the temporary tool: the first call that finds Shift released restores the
    // saved tools.
    if ((m_editMode & kModeTemporaryTool) != 0 && m_host != nullptr && !m_host->IsShiftHeld()) {
        RestoreToolState();
        // Cleared after the restore, because kExclusiveModes contains this bit and the saved modes
        // can bring it back.
        m_editMode &= ~kModeTemporaryTool;
    }
    if ((m_editMode & kModeTemporaryTool) != 0)
        return true;
    return m_host != nullptr && m_host->IsCapsLockOn();
}

void CPaletteManager::SetRehearsalLetters(bool letters) {
    m_rehearsalLetters = letters;
    UpdateRehearsalBitmaps();
}

void CPaletteManager::UpdateRehearsalBitmaps() {
    if (m_host == nullptr)
        return;
    // Each tool has a block of 8 bitmap ids, with the letter set 4 further on: the third tool uses
    // 41593, or 41597 for letters.
    for (int command = kToolFirstRehearsal; command <= kToolLastRehearsal; ++command)
        m_host->SetToolBitmapSet(
            command, kRehearsalBitmapBase + 8 * (command - kToolFirstRehearsal) + (m_rehearsalLetters ? 4 : 0));
}

}  // namespace corv
