#pragma once
// The score view's keys and edit-mode commands without windows: which command a letter or digit key posts (the
// index of the key in "123456789ABCDFGHILOPRSTUVXYZ", keypad digits as digits, Ctrl+1..3 the accidentals, Shift+1..6
// the rests), and the commands that switch edit modes and cycle tools on the palette manager. One object serves
// every score view, as the edit-mode word is one for all of them.

#include <cstdint>

namespace corv {

class CPaletteManager;

class CScoreViewKeys {
public:
    // Edit-mode commands.
    static constexpr int kCmdInsert = 32834;
    static constexpr int kCmdInsertKey = 32845;
    static constexpr int kCmdDeleteByGroup = 32836;
    static constexpr int kCmdDeleteCycle = 32878;
    static constexpr int kCmdNudge = 32957;
    static constexpr int kCmdSelect = 32855;
    static constexpr int kCmdZoomMode = 375;
    static constexpr int kCmdProperties = 33186;
    static constexpr int kCmdEscape = 2;
    static constexpr int kCmdHand = 33207;
    static constexpr int kCmdAutoBeaming = 63506;
    static constexpr int kCmdAutoSpacing = 63505;
    // Tool cycles.
    static constexpr int kCmdDotCycle = 32848;
    static constexpr int kCmdTieCycle = 32849;
    static constexpr int kCmdBeamCycle = 32850;
    static constexpr int kCmdClusterToggle = 32879;

    explicit CScoreViewKeys(CPaletteManager& palettes) : m_palettes(palettes) {}

    // The command a key posts: `key` is the key's character ('0'..'9', 'A'..'Z'; a keypad digit as its digit).
    // 0 when the key has no command here (Shift or Ctrl with keys that have none).
    static int CommandForKey(char key, bool ctrl, bool shift);

    // Runs an edit-mode or tool-cycle command; false for another id.
    bool Run(int command);

    // Sets an exclusive mode (clears the others of the exclusive group).
    void SetMode(std::uint32_t bit);
    // Nudge, Select and Zoom toggle: set, the mode before is remembered; set already, the remembered mode comes
    // back, and when the bit is still set then, Insert.
    void ToggleMode(std::uint32_t bit);
    // X: not in Delete mode -> Delete; in Delete mode with a tool -> the tool put aside (delete any kind); without
    // a tool -> the tool back.
    void CycleDeleteMode();
    // A: only with a note tool of 1/8 or shorter: Right Beam -> Middle Beam -> Left Beam -> Right Beam.
    void CycleBeamTool();
    // D and V: the Dot (or Multiple Tie) tool selected and Insert set; when it is selected already, Insert and
    // Delete swap.
    void CycleTool(int tool);
    // Z: Cluster with a note tool; again, the tool before.
    void ToggleCluster();

    // Holding Shift: the tools are put aside and the temporary Nudge mode (Nudge with the temporary-tool bit) is
    // on until Shift is released, which brings the tools back. A Shift+digit rest comes between: the tools come
    // back, the rest is chosen, and the temporary Nudge starts again with the rest put aside.
    static void BeginTemporaryNudge(CPaletteManager& palettes);
    static void EndTemporaryNudge(CPaletteManager& palettes);
    static bool IsTemporaryNudge(const CPaletteManager& palettes);
    // The palette bar (0x4000 + index) F2..F9 show: Notes & Rests, Articulations, Clefs & Signatures, Barlines &
    // Repeats, Tempo, Text and Tools, Dynamics, Tempo; 0 for another number.
    static int PaletteBarForFunctionKey(int number);

private:
    CPaletteManager& m_palettes;
    std::uint32_t m_rememberedModes = 0x10;
    int m_putAsideTool = 0;
    int m_toolBeforeCluster = 0;
};

}  // namespace corv
