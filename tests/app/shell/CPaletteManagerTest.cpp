/*
 * Runs CPaletteManager against a host that records calls and keeps the bars in memory. The fixture
 * creates the manager over that host and a small preference set; a test then clicks tools, changes
 * edit modes or moves bars and looks at the manager and the host's fields. The host is output and
 * input at once: the manager shows and moves bars through it, and reads back visibility, corners,
 * keys and the work area. Further tests follow this state through saving, as tool state, as
 * placement bytes and as one CPaletteState per document.
 */
#include "app/shell/CPaletteManager.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/CPaletteState.h"
#include "properties/IPropertiesOwner.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace corv {
namespace {

// The palette windows as a recording: bars are rectangles at corners, nothing is drawn.
class CFakePaletteHost : public IPaletteHost {
public:
    CFakePaletteHost() {
        for (int bar = 0; bar < kPaletteBarCount; ++bar)
            size[static_cast<std::size_t>(bar)] = {50, 200};
    }
    bool CreateBars() override { return true; }
    // at() throws on a bad index, also on a negative one, which the cast turns into a huge number,
    // so a wrong bar number fails the test and cannot touch other memory.
    bool IsBarVisible(int bar) const override { return visible.at(static_cast<std::size_t>(bar)); }
    void MoveBar(int bar, TPalettePoint at) override { corner.at(static_cast<std::size_t>(bar)) = at; }
    void ShowBar(int bar, bool show) override { visible.at(static_cast<std::size_t>(bar)) = show; }
    TPalettePoint BarCorner(int bar) const override { return corner.at(static_cast<std::size_t>(bar)); }
    TPalettePoint BarSize(int bar) const override { return size.at(static_cast<std::size_t>(bar)); }
    void NotifyToolChanged(int bar, int command) override { notified.emplace_back(bar, command); }
    void CloseSubPalettes(int) override {}
    bool IsSubPaletteVisible(int index) const override { return subVisible.at(static_cast<std::size_t>(index)); }
    TPalettePoint SubPaletteCorner(int index) const override { return subCorner.at(static_cast<std::size_t>(index)); }
    void FloatSubPalette(int index, TPalettePoint at) override {
        subVisible.at(static_cast<std::size_t>(index)) = true;
        subCorner.at(static_cast<std::size_t>(index)) = at;
    }
    void CloseSubPalette(int index) override { subVisible.at(static_cast<std::size_t>(index)) = false; }
    void SetToolButtonState(int command, bool checked, bool enabled) override { buttons[command] = {checked, enabled}; }
    void SetToolBitmapSet(int command, int base) override { bitmapSets[command] = base; }
    // dialogCounts gets the value the dialog opened with, before an answer replaces it. With no
    // answer set, the dialog counts as cancelled: it returns false and leaves the values alone.
    bool RunCustomToolDialog(int command, TCustomToolValues& values) override {
        dialogs.push_back(command);
        dialogCounts.push_back(values[0]);
        if (answer)
            values[0] = *answer;
        return answer.has_value();
    }
    bool IsShiftHeld() const override { return shift; }
    bool IsControlHeld() const override { return control; }
    bool IsCapsLockOn() const override { return false; }
    void Beep() override { ++beeps; }
    bool IsMainWindowMinimised() const override { return minimised; }
    TScreenRect WorkArea() const override { return area; }
    // A cursor exists if the test put its id into libraryCursors, which decides between a tool's
    // own cursor and a fallback.
    bool HasLibraryCursor(int id) const override { return libraryCursors.count(id) != 0; }
    void ApplyCursor(const TToolCursor& cursor) override { applied = cursor; }

    std::array<bool, kPaletteBarCount> visible{};
    // Tests also write here directly, as if the user had dragged a bar.
    std::array<TPalettePoint, kPaletteBarCount> corner{};
    std::array<TPalettePoint, kPaletteBarCount> size{};
    std::array<bool, kSubPaletteCount> subVisible{};
    std::array<TPalettePoint, kSubPaletteCount> subCorner{};
    std::vector<std::pair<int, int>> notified;
    // The last state given to a button, checked first and enabled second.
    std::map<int, std::pair<bool, bool>> buttons;
    std::map<int, int> bitmapSets;
    std::vector<int> dialogs;
    std::vector<int> dialogCounts;
    std::optional<std::uint16_t> answer;  // none: Cancel
    std::set<int> libraryCursors;
    TToolCursor applied;
    TScreenRect area{0, 0, 1280, 1024};
    bool shift = false;
    bool control = false;
    bool minimised = false;
    int beeps = 0;
};

class CPaletteManagerTest : public testing::Test {
protected:
    // Recycling starts off and nimble palettes start on. If Create fails, the fatal check keeps
    // the test body from running on a manager that is not set up.
    void SetUp() override {
        preferences.NewPreferenceSet(false);
        preferences.AddBool(kPrefRecyclePalettes, false, false);
        preferences.AddBool(kPrefNimblePalettes, false, true);
        ASSERT_TRUE(manager.Create(host, preferences));
        // With the bars visible, selecting a tool has no palette to open; the hidden-palette test
        // clears them again.
        for (int bar = 0; bar < kPaletteBarCount; ++bar)
            host.visible[static_cast<std::size_t>(bar)] = true;
    }
    // Asks about every command from first to last, both included, so a comparison also catches a
    // tool that stayed selected by mistake.
    std::set<int> Selected() const {
        std::set<int> selected;
        for (int command = kFirstPaletteTool; command <= kLastPaletteTool; ++command)
            if (manager.IsToolSelected(command))
                selected.insert(command);
        return selected;
    }

    // The manager is declared last and so destroyed first, while the preferences and the host
    // given to Create still exist.
    IPropertiesOwner preferences;
    CFakePaletteHost host;
    CPaletteManager manager;
};

// For a tool on a palette the low bits match its bar: "Forte" reads 0xC4 and belongs to bar 4. Bit
// 0x40 separates an enabled toggle, 0x40, from a disabled one, 0x00.
TEST_F(CPaletteManagerTest, InitialStateBytes) {
    const struct {
        int command;
        std::uint8_t state;
    } rows[] = {
        {16403, 0xC0},                 // "Note 1/4", palette 0
        {16410, 0x00},                 // beams and "Grace Note": disabled plain toggles
        {16413, 0x00}, {16421, 0x40},  // "Parenthesis": an enabled toggle
        {16456, 0xC1},                 // "Barline"
        {16447, 0xC2},                 // "Treble Clef"
        {16553, 0xC2},                 // "Percussion Clef" has no button
        {16436, 0xC3},                 // "Legato"
        {16513, 0xC4},                 // "Forte", in a sub-palette
        {16522, 0xC5},                 // "Allegro"
        {16530, 0xC6},                 // "Lyric" has no button
        {16568, 0x40},                 // no tool
        {16573, 0x40},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(manager.ToolState(row.command), row.state);
    }
    EXPECT_EQ(manager.EditMode(), 0x10u);
    EXPECT_EQ(manager.GetSelectedPaletteTool(), 0);
}

// Another value replaces the old one and clears the dot, while the same value clicked again goes
// off and leaves the dot: 16403, 16432, 16403 ends as {16432}. A left beam replaces a right beam,
// and a parenthesis survives a change of value.
TEST_F(CPaletteManagerTest, SelectionRules) {
    const struct {
        const char* name;
        std::vector<int> clicks;
        std::set<int> selected;
    } rows[] = {
        {"quarter, dot, eighth", {16403, 16432, 16404}, {16404}},
        {"quarter, dot, quarter keeps the dot", {16403, 16432, 16403}, {16432}},
        {"quarter, dot", {16403, 16432}, {16403, 16432}},
        {"a value again deselects it", {16403, 16403}, {}},
        {"another value clears a dot, also 2/1", {16403, 16432, 16400}, {16400}},
        {"left beam after right beam", {16404, 16410, 16412}, {16404, 16412}},
        {"rest value, double dot", {16425, 16433}, {16425, 16433}},
        {"parenthesis is a plain toggle", {16403, 16421, 16416}, {16416, 16421}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one manager, so the selection left by the row before has to go first.
        manager.ClearPaletteSelection(true);
        for (int click : row.clicks)
            EXPECT_TRUE(manager.SelectPaletteTool(click));
        EXPECT_EQ(Selected(), row.selected);
        for (int command : row.selected)
            EXPECT_TRUE(host.buttons[command].first) << command;
    }
    EXPECT_FALSE(manager.SelectPaletteTool(16399));
    EXPECT_FALSE(manager.SelectPaletteTool(16574));  // one past the last tool
}

TEST_F(CPaletteManagerTest, BeamAndGraceEnabling) {
    // Gives one digit per command from right beam to grace note; "1110" means that the grace note
    // alone is disabled.
    const auto enabled = [this] {
        std::string text;
        for (int command = kToolRightBeam; command <= kToolGraceNote; ++command)
            text += manager.IsToolEnabled(command) ? '1' : '0';
        return text;
    };
    manager.SelectPaletteTool(16404);  // 1/8
    EXPECT_EQ(enabled(), "1111");
    EXPECT_TRUE(host.buttons[kToolGraceNote].second);
    // A 1/64 rules out the grace note until a beam is selected with it.
    manager.SelectPaletteTool(16407);  // 1/64
    EXPECT_EQ(enabled(), "1110");
    EXPECT_FALSE(host.buttons[kToolGraceNote].second);
    manager.SelectPaletteTool(kToolRightBeam);
    EXPECT_EQ(enabled(), "1111");
    manager.SelectPaletteTool(16403);  // a quarter: beams stay selected but nothing can be used
    EXPECT_EQ(enabled(), "0000");
    EXPECT_EQ(manager.LastValueTool(), 16403);
}

TEST_F(CPaletteManagerTest, MultipleMeasureRestDialogAndNoneDuringRestore) {
    host.answer = 5;
    manager.SelectPaletteTool(kToolMultiMeasureRest);
    EXPECT_EQ(host.dialogs, std::vector<int>{kToolMultiMeasureRest});
    // The dialog opened with 2, the starting count, and the answer 5 then replaced it.
    EXPECT_EQ(host.dialogCounts, std::vector<int>{2});
    EXPECT_EQ(manager.CustomValues()[0], 5);

    // The answer is still 5, so a dialog during the restore would be recorded too; the size
    // staying at 1 shows that none ran. The restoring flag must be down again once the restore
    // ends.
    manager.SaveToolState();
    manager.SelectPaletteTool(16403);
    manager.RestoreToolState();
    EXPECT_EQ(host.dialogs.size(), 1u);
    EXPECT_TRUE(manager.IsToolSelected(kToolMultiMeasureRest));
    EXPECT_EQ(manager.EditMode() & kModeRestoring, 0u);

    host.answer.reset();  // Cancel keeps the count
    manager.SelectPaletteTool(16403);
    manager.SelectPaletteTool(kToolMultiMeasureRest);
    EXPECT_EQ(host.dialogCounts.back(), 5);
    EXPECT_EQ(manager.CustomValues()[0], 5);
    manager.SelectPaletteTool(kToolMultiMeasureRest);  // deselecting asks nothing
    EXPECT_EQ(host.dialogs.size(), 2u);
}

TEST_F(CPaletteManagerTest, RestoreBringsBackToolsBeamDotAndModes) {
    manager.SelectPaletteTool(16404);
    manager.SelectPaletteTool(kToolMiddleBeam);
    manager.SelectPaletteTool(kToolDot);
    // The first argument is the mask of bits to replace and the second their new value, so delete
    // takes the place of whichever exclusive mode was on.
    manager.SetEditModeFlags(kExclusiveModes, kModeDelete);
    manager.SaveToolState();
    // Disturbs both the modes and the selection, so that what is found afterwards must come from
    // the saved state.
    manager.SetEditModeFlags(kExclusiveModes, kModeZoom);
    manager.SelectPaletteTool(16456);
    manager.RestoreToolState();
    EXPECT_EQ(Selected(), (std::set<int>{16404, kToolMiddleBeam, kToolDot}));
    EXPECT_EQ(manager.EditMode() & kExclusiveModes, kModeDelete);
}

TEST_F(CPaletteManagerTest, ToolOnAHiddenPaletteShowsItAndDotDoesNot) {
    host.visible.fill(false);
    manager.SelectPaletteTool(kToolDot);
    EXPECT_FALSE(host.visible[0]);
    manager.SelectPaletteTool(16513);  // "Forte" on "Dynamics"
    EXPECT_TRUE(host.visible[4]);
    EXPECT_FALSE(host.visible[0]);
    // Searched for rather than compared with the whole list, since other notifications may have
    // been recorded as well.
    EXPECT_NE(std::find(host.notified.begin(), host.notified.end(), std::make_pair(4, 16513)), host.notified.end());
}

TEST_F(CPaletteManagerTest, CursorRules) {
    using Source = TToolCursor::Source;
    // Variant cursors are the tool's command plus offsets: 512 + 832 for an eighth with a middle
    // beam in delete mode, 2048 for alternative insert. 16456 is absent, so its row below falls
    // back to the default cursor.
    host.libraryCursors = {16403, 16404 + 512 + 832, 16404 + 2048, 16536 + 3475};
    manager.SelectPaletteTool(16404);
    manager.SelectPaletteTool(kToolMiddleBeam);
    manager.SetEditModeFlags(kExclusiveModes, kModeDelete);
    // Passes the choice on to the host, where applied holds it; ChooseCursor further down returns
    // its choice directly.
    manager.UpdateToolCursor(false, false, false);
    EXPECT_EQ(host.applied, (TToolCursor{Source::Library, 16404 + 512 + 832}));

    manager.SelectPaletteTool(kToolMiddleBeam);  // beam off
    manager.SetEditModeFlags(kExclusiveModes, kModeInsert | kModeAlternative);
    manager.UpdateToolCursor(false, false, false);
    EXPECT_EQ(host.applied, (TToolCursor{Source::Library, 16404 + 2048}));

    const struct {
        const char* name;
        std::uint32_t modes;
        int tool;
        bool grab;
        TToolCursor cursor;
        bool standard;  // bit 0x4 afterwards
    } rows[] = {
        {"delete with no tool", kModeDelete, 0, false, {Source::Program, 20602}, false},
        {"zoom", kModeZoom, 16403, false, {Source::Program, 20603}, true},
        {"paste replace", 0x2000, 16403, false, {Source::Program, 165}, false},
        {"select", 0x100, 16403, false, {Source::Program, 19353}, false},
        {"properties", kModeProperties, 16403, false, {}, false},
        {"hand grabbing", kModeHand, 0, true, {Source::Program, 343}, false},
        {"hand", kModeHand, 0, false, {Source::Program, 342}, false},
        {"nudge", kModeNudge, 0, false, {Source::Program, 212}, false},
        {"no tool", kModeInsert | kModeNoToolCursor, 0, false, {Source::Program, 20607}, false},
        {"no tool, no cursor", kModeInsert, 0, false, {}, true},
        {"tool cursor", kModeInsert, 16403, false, {Source::Library, 16403}, false},
        {"missing tool cursor", kModeInsert, 16456, false, {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The full mask wipes the modes of the row before. The standard-cursor bit is set ahead of
        // each choice, so the rows expecting false show that ChooseCursor clears it.
        manager.SetEditModeFlags(0xFFFFFFFF, row.modes | kModeStandardCursor);
        EXPECT_EQ(manager.ChooseCursor(row.tool, false, false, row.grab), row.cursor);
        EXPECT_EQ((manager.EditMode() & kModeStandardCursor) != 0, row.standard);
    }
    // These two calls still run under the last row's kModeInsert, so a row added at the end can
    // change what they test.
    EXPECT_EQ(manager.ChooseCursor(16403, true, true, false), (TToolCursor{Source::Program, 221}));
    EXPECT_EQ(manager.ChooseCursor(16403, true, false, false), TToolCursor{});

    manager.SetRehearsalLetters(true);
    manager.SetEditModeFlags(0xFFFFFFFF, kModeInsert);
    EXPECT_EQ(manager.ChooseCursor(16536, false, false, false), (TToolCursor{Source::Library, 16536 + 3475}));
    EXPECT_EQ(host.bitmapSets[16537], 41577 + 8 + 4);
}

TEST_F(CPaletteManagerTest, DefaultPlacementsFromTheWorkAreaCorner) {
    host.area = {0, 0, 1280, 1024};
    manager.ResetPlacements();
    EXPECT_TRUE(manager.ApplyPlacements(false));
    for (int bar = 0; bar < kPaletteBarCount; ++bar) {
        SCOPED_TRACE(bar);
        // Bars 0 to 3 show by default, lined up on the left edge. Bar 6 gets its corner too,
        // although it stays hidden.
        EXPECT_EQ(host.visible[static_cast<std::size_t>(bar)], bar < 4);
        if (bar < 4) {
            EXPECT_EQ(host.corner[static_cast<std::size_t>(bar)].x, 0);
        }
    }
    EXPECT_EQ(host.corner[1], (TPalettePoint{0, 224}));
    EXPECT_EQ(host.corner[6], (TPalettePoint{233, 136}));

    // The same 1280 by 1024 area shifted by 100 and 30. Defaults are offsets from its corner: bar
    // 5 has 156, 136 and so lands on 256, 166.
    host.area = {100, 30, 1380, 1054};
    manager.ResetPlacements();
    manager.ApplyPlacements(false);
    EXPECT_EQ(host.corner[5], (TPalettePoint{256, 166}));
}

TEST_F(CPaletteManagerTest, PlacementsOutsideTheWorkAreaAreMovedInside) {
    host.area = {0, 0, 800, 600};
    std::vector<std::uint8_t> saved;
    // A placement holds x and y in 12 bits each, limited to 0 to 4095, which together fill the low
    // 24 bits; 5000 and 9000 both become 4095, hence the 0xFFFFFF checked below.
    const std::uint32_t words[kPaletteBarCount] = {
        CPaletteManager::MakePlacement(790, 10, true),     // off the right edge
        CPaletteManager::MakePlacement(10, 590, true),     // below the bottom
        CPaletteManager::MakePlacement(5000, 9000, true),  // a larger screen: kept at 4095, not wrapped
        CPaletteManager::MakePlacement(-20, -5, true),     // negative: stored as 0
        0,
        0,
        0};
    // Four bytes a bar, lowest byte first, 28 in all. SavePlacements must give back the same
    // bytes, so this order is part of the saved format.
    for (std::uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            saved.push_back(static_cast<std::uint8_t>(word >> shift));
    manager.LoadPlacements(saved);
    // Loading keeps positions that lie outside the work area; they are moved inside when
    // ApplyPlacements puts the bars on screen.
    EXPECT_EQ(manager.SavePlacements(), saved);
    EXPECT_EQ(manager.Placement(2) & 0xFFFFFF, 0xFFFFFFu);
    manager.ApplyPlacements(false);
    // x is limited to 800 - 50 = 750, the area less the bar's width, while y values of 590 and
    // 4095 both come to 500.
    EXPECT_EQ(host.corner[0], (TPalettePoint{750, 10}));
    EXPECT_EQ(host.corner[1], (TPalettePoint{10, 500}));
    EXPECT_EQ(host.corner[2], (TPalettePoint{750, 500}));
    EXPECT_EQ(host.corner[3], (TPalettePoint{0, 0}));

    manager.LoadPlacements(std::vector<std::uint8_t>(5, 0xFF));  // a value of another size: the defaults
    EXPECT_EQ(manager.Placement(1), CPaletteManager::MakePlacement(0, 224, true));
    host.minimised = true;
    EXPECT_FALSE(manager.ApplyPlacements(false));
}

TEST_F(CPaletteManagerTest, ShowingDynamicsCascadesOrRecyclesTempo) {
    host.visible = {true, true, false, false, false, false, false};
    // 0x4004 names bar 4. Its own corner 0, 0 is taken by bar 0 and the next step, 16, 16, by bar
    // 1, so it opens at 32, 32.
    host.corner = {TPalettePoint{0, 0}, TPalettePoint{16, 16}, {}, {}, TPalettePoint{0, 0}, TPalettePoint{300, 40}, {}};
    EXPECT_TRUE(manager.ShowPalette(0x4004, 16513));
    EXPECT_TRUE(host.visible[4]);
    EXPECT_EQ(host.corner[4], (TPalettePoint{32, 32}));  // past bar 0 at its corner and bar 1 16 pixels on
    EXPECT_TRUE(manager.ShowPalette(0x4004, 16513));     // a visible bar toggles off
    EXPECT_FALSE(host.visible[4]);
    // A corner that no visible bar occupies is used as it is.
    host.corner[4] = {500, 500};
    manager.ShowPalette(0x4004, 16513);
    EXPECT_EQ(host.corner[4], (TPalettePoint{500, 500}));

    // "Recycle" on: "Dynamics" chosen from the context menu of "Tempo" takes its place.
    preferences.SetPrefBool(kPrefRecyclePalettes, true);
    host.visible = {true, false, false, false, false, true, false};
    // Names the bar to be replaced, here bar 5, and has to be set before ShowPalette, which uses
    // the slot up: it reads 0 afterwards.
    manager.SetRecycleSlot(0x4005);
    manager.ShowPalette(0x4004, 16513);
    EXPECT_FALSE(host.visible[5]);
    EXPECT_TRUE(host.visible[4]);
    EXPECT_EQ(host.corner[4], (TPalettePoint{300, 40}));
    EXPECT_EQ(manager.RecycleSlot(), 0);

    // Shift with Control: nothing is replaced.
    host.visible = {true, false, false, false, false, true, false};
    host.corner[4] = {700, 700};
    // With both keys held the slot is ignored: bar 5 stays, bar 4 opens at its own corner and the
    // host beeps once.
    host.shift = host.control = true;
    manager.SetRecycleSlot(0x4005);
    manager.ShowPalette(0x4004, 16513);
    EXPECT_TRUE(host.visible[5]);
    EXPECT_TRUE(host.visible[4]);
    EXPECT_EQ(host.corner[4], (TPalettePoint{700, 700}));
    EXPECT_EQ(host.beeps, 1);
}

// A switch stores the selection, modes, counts and bar positions in the outgoing state, then
// applies the incoming one if it is valid.
TEST_F(CPaletteManagerTest, DocumentsKeepTheirOwnPaletteState) {
    CPaletteState first;
    CPaletteState second;
    manager.SetCurrentState(&first);
    EXPECT_TRUE(manager.IsOpen());
    manager.SelectPaletteTool(16404);
    host.answer = 7;
    manager.SelectPaletteTool(kToolMultiMeasureRest);
    manager.SetEditModeFlags(kExclusiveModes, kModeDelete);
    // Changed on the host and not through the manager, so the switch has to read the bars back to
    // save them.
    host.corner[0] = {40, 50};
    host.visible[6] = false;

    manager.SetCurrentState(&second);  // invalid: default placements, selection unchanged
    EXPECT_TRUE(first.IsValid());
    EXPECT_EQ(Selected(), std::set<int>{kToolMultiMeasureRest});
    EXPECT_FALSE(host.visible[6]);
    // Gives the second document a tool and a mode unlike the first's, so mixing up the two states
    // would show.
    manager.SelectPaletteTool(16456);
    manager.SetEditModeFlags(kExclusiveModes, kModeInsert);

    manager.SetCurrentState(&first);
    EXPECT_EQ(Selected(), std::set<int>{kToolMultiMeasureRest});
    EXPECT_EQ(manager.CustomValues()[0], 7);
    EXPECT_EQ(manager.EditMode() & kExclusiveModes, kModeDelete);
    EXPECT_EQ(host.corner[0], (TPalettePoint{40, 50}));
    manager.SetCurrentState(&second);
    EXPECT_EQ(Selected(), std::set<int>{16456});
    EXPECT_EQ(manager.EditMode() & kExclusiveModes, kModeInsert);

    // Saved and read back, each state restores the same way.
    for (CPaletteState* state : {&first, &second}) {
        CDizWriteStream out;
        // Write and Read must handle the same fields in the same order; one that is left out fails
        // the comparison once its value differs from a new state's.
        state->Write(out);
        CDizReadStream in(out);
        CPaletteState reread;
        reread.Read(in);
        EXPECT_EQ(reread, *state);
    }

    // With "Activate Nimble Palettes" off nothing changes on a switch.
    preferences.SetPrefBool(kPrefNimblePalettes, false);
    // The first state holds the multiple measure rest, yet the barline stays selected, because the
    // incoming state is not applied.
    manager.SetCurrentState(&first);
    EXPECT_EQ(Selected(), std::set<int>{16456});

    // Both states are locals that die before the fixture's manager does, so the manager must not
    // keep a pointer to the one released. Releasing it also hides the bars.
    manager.ReleaseState(&first);
    EXPECT_FALSE(manager.IsOpen());
    EXPECT_EQ(manager.CurrentState(), nullptr);
    for (bool shown : host.visible)
        EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace corv
