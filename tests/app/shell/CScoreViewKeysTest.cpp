// The score view's keys and edit-mode commands on the palette manager, as a user presses them in a row.

#include <gtest/gtest.h>

#include "app/shell/CPaletteManager.h"
#include "app/shell/CScoreViewKeys.h"

namespace corv {
namespace {

constexpr std::uint32_t kSelectBit = 0x100;

std::uint32_t Modes(const CPaletteManager& palettes) {
    return palettes.EditMode() & kExclusiveModes;
}

TEST(CScoreViewKeysTest, KeysPostTheCommandsOfTheirIndex) {
    const struct {
        char key;
        bool ctrl;
        bool shift;
        int command;
    } cases[] = {
        {'1', false, false, 16401}, {'3', false, false, 16403}, {'8', false, false, 16408}, {'9', false, false, 16400},
        {'A', false, false, 32850}, {'I', false, false, 16456}, {'O', false, false, 32855}, {'R', false, false, 16425},
        {'X', false, false, 32878}, {'Z', false, false, 32879}, {'E', false, false, 0},     {'0', false, false, 0},
        {'1', true, false, 16420},  {'2', true, false, 16418},  {'3', true, false, 16416},  {'4', true, false, 0},
        {'A', true, false, 0},      {'1', false, true, 16423},  {'3', false, true, 16425},  {'6', false, true, 16428},
        {'7', false, true, 0},      {'A', false, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CScoreViewKeys::CommandForKey(c.key, c.ctrl, c.shift), c.command)
            << c.key << (c.ctrl ? " ctrl" : "") << (c.shift ? " shift" : "");
}

// O twice returns to the mode before; O in Select when Select itself was remembered ends in Insert.
TEST(CScoreViewKeysTest, SelectTogglesBackToTheModeBefore) {
    CPaletteManager palettes;
    CScoreViewKeys keys(palettes);
    keys.Run(CScoreViewKeys::kCmdDeleteByGroup);
    keys.Run(CScoreViewKeys::kCmdSelect);
    EXPECT_EQ(Modes(palettes), kSelectBit);
    keys.Run(CScoreViewKeys::kCmdSelect);
    EXPECT_EQ(Modes(palettes), kModeDelete);

    // Select remembered as the mode before Select: the second O gives Insert.
    keys.Run(CScoreViewKeys::kCmdSelect);
    keys.Run(CScoreViewKeys::kCmdZoomMode);  // remembers Select
    keys.Run(CScoreViewKeys::kCmdZoomMode);  // back to Select
    EXPECT_EQ(Modes(palettes), kSelectBit);
    keys.Run(CScoreViewKeys::kCmdSelect);  // the remembered mode is Select itself
    EXPECT_EQ(Modes(palettes), kModeInsert);
}

// X three times from Insert: Delete with the tool, Delete without it, Delete with it again.
TEST(CScoreViewKeysTest, XCyclesDeleteWithAndWithoutTheTool) {
    CPaletteManager palettes;
    CScoreViewKeys keys(palettes);
    palettes.SelectPaletteTool(16403);
    keys.Run(CScoreViewKeys::kCmdInsert);
    keys.Run(CScoreViewKeys::kCmdDeleteCycle);
    EXPECT_EQ(Modes(palettes), kModeDelete);
    EXPECT_EQ(palettes.GetSelectedPaletteTool(), 16403);
    keys.Run(CScoreViewKeys::kCmdDeleteCycle);
    EXPECT_EQ(Modes(palettes), kModeDelete);
    EXPECT_EQ(palettes.GetSelectedPaletteTool(), 0);
    keys.Run(CScoreViewKeys::kCmdDeleteCycle);
    EXPECT_EQ(Modes(palettes), kModeDelete);
    EXPECT_EQ(palettes.GetSelectedPaletteTool(), 16403);
}

// A does nothing without a note tool of 1/8 or shorter; with one it cycles Right, Middle, Left beam.
TEST(CScoreViewKeysTest, ACyclesTheBeamToolsOnlyWithShortNotes) {
    CPaletteManager palettes;
    CScoreViewKeys keys(palettes);
    palettes.SelectPaletteTool(16403);
    keys.Run(CScoreViewKeys::kCmdBeamCycle);
    EXPECT_EQ(palettes.FindSelectedToolInRange(16410, 16412), 0);
    palettes.SelectPaletteTool(16404);
    for (const int expected : {16410, 16411, 16412, 16410}) {
        keys.Run(CScoreViewKeys::kCmdBeamCycle);
        EXPECT_EQ(palettes.FindSelectedToolInRange(16410, 16412), expected);
    }
}

// D selects Dot in Insert mode; pressed again it swaps Insert and Delete.
TEST(CScoreViewKeysTest, DSelectsTheDotAndThenSwapsInsertAndDelete) {
    CPaletteManager palettes;
    CScoreViewKeys keys(palettes);
    keys.Run(CScoreViewKeys::kCmdSelect);
    keys.Run(CScoreViewKeys::kCmdDotCycle);
    EXPECT_TRUE(palettes.IsToolSelected(16432));
    EXPECT_EQ(Modes(palettes), kModeInsert);
    keys.Run(CScoreViewKeys::kCmdDotCycle);
    EXPECT_EQ(Modes(palettes), kModeDelete);
    keys.Run(CScoreViewKeys::kCmdDotCycle);
    EXPECT_EQ(Modes(palettes), kModeInsert);
}

}  // namespace
}  // namespace corv
