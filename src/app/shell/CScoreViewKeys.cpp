/*
 * Maps keys to command ids and carries out the commands that change the edit mode or the selected
 * tool. CommandForKey only looks up an id; Run takes ids and changes the palette manager, which
 * holds the mode word and the tool selection. Mode changes name a mask of bits and their new
 * values, so exclusive modes replace each other while other flags stay. The object itself
 * remembers only what a second press must bring back: the earlier mode, the tool put aside and the
 * tool before Cluster.
 */
#include "app/shell/CScoreViewKeys.h"

#include "app/shell/CPaletteManager.h"

#include <array>
#include <string_view>

namespace corv {

namespace {

constexpr std::string_view kKeys = "123456789ABCDFGHILOPRSTUVXYZ";
// Runs parallel to kKeys, so both must be changed together. 'D' is at index 12, which gives 32848,
// the dot cycle.
constexpr std::array<int, 28> kKeyCommands = {16401, 16402, 16403, 16404, 16405, 16406, 16407, 16408, 16400, 32850,
                                              32776, 32845, 32848, 63547, 32900, 32936, 16456, 63502, 32855, 16510,
                                              16425, 32837, 16499, 32853, 32849, 32878, 32901, 32879};
constexpr std::array<int, 3> kCtrlDigitCommands = {16420, 16418, 16416};  // Natural, Flat, Sharp
constexpr int kFirstRestCommand = 16423;                                  // Rest 1/1, Shift+1
constexpr int kToolLastNoteOrCluster = 16409;
constexpr std::uint32_t kDeleteOrInsert = 0x50;
constexpr std::uint32_t kAutoBeaming = 0x800000;
constexpr std::uint32_t kAutoSpacing = 0x400000;

}  // namespace

int CScoreViewKeys::CommandForKey(char key, bool ctrl, bool shift) {
    // Ctrl is tested first, so Ctrl+Shift+1 gives the accidental and not the rest. Neither
    // modifier falls through to the plain keys.
    if (ctrl) {
        if (key >= '1' && key <= '3')
            return kCtrlDigitCommands.at(static_cast<std::size_t>(key - '1'));
        return 0;
    }
    if (shift) {
        if (key >= '1' && key <= '6')
            return kFirstRestCommand + (key - '1');
        return 0;
    }
    const auto index = kKeys.find(key);
    return index == std::string_view::npos ? 0 : kKeyCommands.at(index);
}

void CScoreViewKeys::SetMode(std::uint32_t bit) {
    m_palettes.SetEditModeFlags(kExclusiveModes, bit);
}

// Only one earlier mode is remembered, hence the second check. From Nudge, Zoom remembers Nudge
// and a second Zoom brings it back. Pressing Nudge then restores Nudge itself, so the bit is still
// set and Insert takes over; otherwise the key would seem dead.
void CScoreViewKeys::ToggleMode(std::uint32_t bit) {
    if ((m_palettes.EditMode() & bit) != 0) {
        m_palettes.SetEditModeFlags(kExclusiveModes, m_rememberedModes & kExclusiveModes);
        if ((m_palettes.EditMode() & bit) != 0)
            SetMode(kModeInsert);
        return;
    }
    m_rememberedModes = m_palettes.EditMode() & kExclusiveModes;
    SetMode(bit);
}

// The first press changes only the mode and keeps the tool. Later presses alternate between
// clearing the tool and selecting it again. With no tool selected and none put aside, nothing
// happens.
void CScoreViewKeys::CycleDeleteMode() {
    if ((m_palettes.EditMode() & kModeDelete) == 0) {
        SetMode(kModeDelete);
        return;
    }
    const int tool = m_palettes.GetSelectedPaletteTool();
    if (tool != 0) {
        m_putAsideTool = tool;
        m_palettes.ClearPaletteSelection(true);
    } else if (m_putAsideTool != 0) {
        m_palettes.SelectPaletteTool(m_putAsideTool);
    }
}

void CScoreViewKeys::CycleBeamTool() {
    // Without a short enough note selected, a beam tool has nothing to apply to, so the key is
    // ignored.
    if (m_palettes.FindSelectedToolInRange(kToolEighthNote, kToolLastNote) == 0)
        return;
    if (m_palettes.IsToolSelected(kToolRightBeam))
        m_palettes.SelectPaletteTool(kToolMiddleBeam);
    else if (m_palettes.IsToolSelected(kToolMiddleBeam))
        m_palettes.SelectPaletteTool(kToolLeftBeam);
    else
        m_palettes.SelectPaletteTool(kToolRightBeam);
}

void CScoreViewKeys::CycleTool(int tool) {
    if (!m_palettes.IsToolSelected(tool)) {
        m_palettes.ClearPaletteSelection(true);
        m_palettes.SelectPaletteTool(tool);
        SetMode(kModeInsert);
        return;
    }
    const std::uint32_t mode = m_palettes.EditMode();
    // Exclusive-or with both bits swaps them: 0x10 ^ 0x50 is 0x40, and 0x40 ^ 0x50 is 0x10 again.
    // This relies on just one of the two being set, which the exclusive group ensures. From
    // another mode, such as Nudge, the key goes to Insert first.
    if ((mode & (kModeInsert | kModeDelete)) != 0)
        m_palettes.SetEditModeFlags(kDeleteOrInsert, (mode & kDeleteOrInsert) ^ kDeleteOrInsert);
    else
        SetMode(kModeInsert);
}

void CScoreViewKeys::ToggleCluster() {
    // The range must take in Cluster as well, or a second press would stop here and never bring
    // the note back.
    const int note = m_palettes.FindSelectedToolInRange(kToolBreve, kToolLastNoteOrCluster);
    if (note == 0)
        return;
    if (m_palettes.IsToolSelected(kToolCluster)) {
        if (m_toolBeforeCluster != 0)
            m_palettes.SelectPaletteTool(m_toolBeforeCluster);
    } else {
        // Stored before Cluster is selected, while the note's id is still at hand. If Cluster was
        // chosen some other way and no note was stored, the toggle leaves it selected.
        m_toolBeforeCluster = note;
        m_palettes.SelectPaletteTool(kToolCluster);
    }
}

// False tells the caller that the id isn't one of these commands and that nothing was changed.
bool CScoreViewKeys::Run(int command) {
    switch (command) {
        case kCmdInsert:
        case kCmdInsertKey:
            SetMode(kModeInsert);
            return true;
        case kCmdDeleteByGroup:
            SetMode(kModeDelete);
            return true;
        case kCmdDeleteCycle:
            CycleDeleteMode();
            return true;
        case kCmdNudge:
            ToggleMode(kModeNudge);
            return true;
        case kCmdSelect:
            ToggleMode(0x100);
            return true;
        case kCmdZoomMode:
            ToggleMode(kModeZoom);
            return true;
        case kCmdProperties:
            SetMode(kModeProperties);
            return true;
        case kCmdEscape:
            // Escape does more than kCmdProperties: it also clears the tool selection.
            SetMode(kModeProperties);
            m_palettes.ClearPaletteSelection(true);
            return true;
        case kCmdHand:
            SetMode(kModeHand);
            return true;
        case kCmdAutoBeaming:
            m_palettes.SetEditModeFlags(kAutoBeaming, m_palettes.EditMode() ^ kAutoBeaming);
            return true;
        case kCmdAutoSpacing:
            m_palettes.SetEditModeFlags(kAutoSpacing, m_palettes.EditMode() ^ kAutoSpacing);
            return true;
        case kCmdDotCycle:
            CycleTool(16432);
            return true;
        case kCmdTieCycle:
            CycleTool(16415);
            return true;
        case kCmdBeamCycle:
            CycleBeamTool();
            return true;
        case kCmdClusterToggle:
            ToggleCluster();
            return true;
        default:
            return false;
    }
}

// The tools are saved before they are cleared, or there would be nothing to bring back. End a
// running temporary Nudge before beginning another, since a second save would record the cleared
// selection.
void CScoreViewKeys::BeginTemporaryNudge(CPaletteManager& palettes) {
    palettes.SaveToolState();
    palettes.ClearPaletteSelection(true);
    palettes.SetEditModeFlags(kExclusiveModes | kModeTemporaryTool, kModeNudge | kModeTemporaryTool);
}

void CScoreViewKeys::EndTemporaryNudge(CPaletteManager& palettes) {
    // The temporary-tool bit shows that a save took place. Without this test, releasing Shift at
    // another time would bring back tools from an earlier save.
    if (!IsTemporaryNudge(palettes))
        return;
    palettes.RestoreToolState();
    palettes.SetEditModeFlags(kModeTemporaryTool, 0);
}

bool CScoreViewKeys::IsTemporaryNudge(const CPaletteManager& palettes) {
    return (palettes.EditMode() & kModeTemporaryTool) != 0;
}

int CScoreViewKeys::PaletteBarForFunctionKey(int number) {
    // Bar indices: 0 Notes & Rests, 1 Barlines & Repeats, 2 Clefs & Signatures, 3 Articulations, 4 Dynamics,
    // 5 Tempo, 6 Text and Tools.
    constexpr std::array<int, 8> kBars = {0, 3, 2, 1, 5, 6, 4, 5};
    if (number < 2 || number > 9)
        return 0;
    // F2 is index 0, so F7 reads index 5, which is bar 6. F6 and F9 both lead to bar 5.
    return kFirstPaletteBar + kBars.at(static_cast<std::size_t>(number - 2));
}

}  // namespace corv
