#pragma once
// The seven symbol palettes as data: each bar's id, title, button size and columns, its buttons in order and the
// sub-palettes some of them open. The palette manager reads it for the tools' palettes and the bars are built
// from it.

#include <array>
#include <vector>

namespace corv {

constexpr int kFirstPaletteTool = 16400;
constexpr int kPaletteToolCount = 174;  // ids 16400..16573
constexpr int kLastPaletteTool = kFirstPaletteTool + kPaletteToolCount - 1;
constexpr int kPaletteBarCount = 7;
constexpr int kFirstPaletteBar = 0x4000;  // bar ids 0x4000..0x4006; also View > Palettes > Notes and the six after
constexpr int kFirstSubPalette = 16366;   // the 18 sub-palettes have ids 16366..16383
constexpr int kSubPaletteCount = 18;
constexpr int kInertButton = -1;  // a blank button that does nothing

// Palette tools the rules name.
constexpr int kToolBreve = 16400;      // "Note 2/1"
constexpr int kToolWholeNote = 16401;  // "Note 1/1"
constexpr int kToolQuarterNote = 16403;
constexpr int kToolEighthNote = 16404;
constexpr int kToolLastNote = 16408;  // "Note 1/128"
constexpr int kToolCluster = 16409;
constexpr int kToolRightBeam = 16410;
constexpr int kToolMiddleBeam = 16411;
constexpr int kToolLeftBeam = 16412;
constexpr int kToolGraceNote = 16413;
constexpr int kToolSharp = 16416;
constexpr int kToolNatural = 16420;
constexpr int kToolParenthesis = 16421;
constexpr int kToolFirstRest = 16422;  // "Rest 2/1"
constexpr int kToolLastRest = 16430;   // "Rest 1/128"
constexpr int kToolMultiMeasureRest = 16431;
constexpr int kToolDot = 16432;
constexpr int kToolDoubleDot = 16433;
constexpr int kToolFermata = 16439;
constexpr int kToolFirstClef = 16447;
constexpr int kToolLastClef = 16455;
constexpr int kToolBarline = 16456;
constexpr int kToolLastBarline = 16461;
constexpr int kToolAltStart = 16468;
constexpr int kToolAltEnd = 16469;
constexpr int kToolRepeatLast = 16473;
constexpr int kToolFirstTime = 16474;
constexpr int kToolCustomTimeSignature = 16497;
constexpr int kToolCustomRhythmicGroup = 16503;
constexpr int kToolAccelerando = 16527;
constexpr int kToolFirstRehearsal = 16536;
constexpr int kToolLastRehearsal = 16545;
constexpr int kToolFirstTremolo = 16564;
constexpr int kToolLastTremolo = 16567;
constexpr int kCmdNudgeMode = 32957;  // the editor's nudge mode: a button of "Text and Tools", not a tool

struct TPaletteButtonSpec {
    int command;
    const char* name;  // the tool tip's short text
    int height = 0;    // 0: the bar's button height
    // A button that opens a sub-palette: its id, title, columns (0: one row) and tools in order.
    int subPalette = 0;
    const char* subTitle = nullptr;
    int subColumns = 0;
    std::vector<int> subTools = {};
};

struct TPaletteBarSpec {
    int id;
    const char* title;
    int buttonWidth;
    int buttonHeight;
    int columns;
    std::vector<TPaletteButtonSpec> buttons;
};

// The bars in index order (bar i has id 0x4000 + i).
const std::array<TPaletteBarSpec, kPaletteBarCount>& PaletteBars();
// The order the bars are created in.
constexpr std::array<int, kPaletteBarCount> kPaletteCreationOrder = {2, 1, 0, 3, 5, 4, 6};
// The tool tip's short text of a palette tool ("Note 1/4"), or "" for the ids without a name.
const char* PaletteToolName(int command);

}  // namespace corv
