// The structure commands of the score editor: what they may do on the current line of a part of three staves
// with one of them taken out of the line, and systems, staves, ossia staves and parts inserted and removed, chord
// symbols aligned and voices changed, each as one undo step that undo and redo take back and forth between the
// saved bytes of before and after.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/CPaletteManager.h"
#include "app/shell/NewScoreBuilder.h"
#include "base/CDizWriteStream.h"
#include "base/CMultiOperation.h"
#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "editor/EditorScore.h"
#include "editor/IScoreCommandDialogs.h"
#include "layout/CLayoutBox.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/NewPartSettings.h"
#include "properties/IPropertiesOwner.h"
#include "spans/CAnchoredSpanData.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CClefChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv::test {
namespace {

// The entry of the first line that shows the part's staff `index`, or null.
const CStaffLayout* EntryOf(CScore& score, int index) {
    // Only the first line of the first page is searched. A staff hidden on that line has no entry
    // there, so null is how the tests recognise a hidden staff. The part's own staff number is
    // compared instead of the row number, because the rows below a hidden staff move up.
    const CSystemLayout& line = *score.GetPageAt(0)->GetLine(0);
    for (int s = 0; s < line.GetStaffCount(); ++s)
        if (line.GetStaff(s)->GetStaff()->GetNonOssiaIndex() == index)
            return line.GetStaff(s);
    return nullptr;
}

TEST(EditorStructure, StaffInsertionAboveAndBelowInAPartOfThreeStaves) {
    struct TCase {
        const char* name;
        int hidden;  // the staff taken out of the first line, -1 none
        // The staff the pointer is moved onto, numbered within the part like `hidden`. The three
        // flags after it are the answers expected from the editor for that staff.
        int current;
        bool above;
        bool below;
        bool remove;
    };
    // With three staves shown, neither insertion is offered on any of them, so a fourth staff
    // never comes about this way. An insertion opens up only when the neighbour on that side is
    // hidden: with staff 1 hidden, staff 2 may insert above and staff 0 below. The fourth row is
    // the exception, where staff 1 is refused below although staff 2 is hidden.
    const TCase cases[] = {
        {"first staff, all shown", -1, 0, false, false, true},
        {"second staff, all shown", -1, 1, false, false, true},
        {"third staff, all shown", -1, 2, false, false, true},
        {"second staff with the third hidden: below is still refused", 2, 1, false, false, true},
        {"third staff with the second hidden: above is allowed", 1, 2, true, false, true},
        {"first staff with the second hidden: below is allowed", 1, 0, false, true, true},
        {"second staff with the first hidden", 0, 1, true, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CEditorScore s(1, 3, 2);
        CScoreEditor& editor = s.Editor();
        if (c.hidden >= 0) {
            // HideStaff changes the entry, while EntryOf hands out a const one, hence the cast.
            // The entry leaves the line only when the score is paginated again, so the current
            // staff is looked up after that.
            CStaffLayout* entry = const_cast<CStaffLayout*>(EntryOf(s.Score(), c.hidden));
            ASSERT_NE(entry, nullptr);
            ASSERT_TRUE(entry->HideStaff(&s.Document().m_recorder));
            s.Score().Repaginate();
            ASSERT_EQ(EntryOf(s.Score(), c.hidden), nullptr);
        }
        const CStaffLayout* current = EntryOf(s.Score(), c.current);
        ASSERT_NE(current, nullptr);
        // Hovering is what makes a staff the current one, and the queries below answer for the
        // current staff. The assertion after it stops a missed point from testing the wrong staff.
        editor.UpdateHover(s.OnStaff(0, *current, 200), false, false);
        ASSERT_EQ(editor.GetCurrentStaff(), current);
        EXPECT_EQ(editor.CanInsertStaffAbove(), c.above);
        EXPECT_EQ(editor.CanInsertStaffBelow(), c.below);
        EXPECT_EQ(editor.CanRemoveStaff(), c.remove);
        // These two hold in each case: the score has no ossia staff, and its single part cannot be
        // removed whatever is hidden.
        EXPECT_FALSE(editor.HasOssia());
        EXPECT_FALSE(editor.CanRemovePart());
    }
}

TEST(EditorStructure, AOneStaffPartAllowsBothInsertionsButNoRemoval) {
    // Two parts of one staff each: the part can go because another remains, but its only staff
    // cannot.
    CEditorScore s(2, 1, 2);
    CScoreEditor& editor = s.Editor();
    EXPECT_TRUE(editor.CanInsertStaffAbove());
    EXPECT_TRUE(editor.CanInsertStaffBelow());
    EXPECT_FALSE(editor.CanRemoveStaff());
    EXPECT_TRUE(editor.CanRemovePart());
}

TEST(EditorStructure, TheImageInfoIsTheScanRecordedForTheCurrentPage) {
    CEditorScore s(1, 1, 2);
    CScoreEditor& editor = s.Editor();
    std::string path;
    int page = -1;
    // Before a scan is recorded the query fails, and page keeps its -1, so the 2 read later can
    // only come from the recorded entry.
    EXPECT_FALSE(editor.CanShowImageInfo());
    EXPECT_FALSE(editor.GetImageInfo(path, page));
    CPart& part = *editor.ResyncAndGetCurrent();
    // A file that is not there is still recorded, unloaded.
    part.GetPageImages().SetEntry(0, "/no/such/scan.tif", 2, "", nullptr);
    EXPECT_TRUE(editor.CanShowImageInfo());
    // The 2 is the page inside the scan file, which is separate from the score page 0 the entry
    // was recorded for.
    ASSERT_TRUE(editor.GetImageInfo(path, page));
    EXPECT_EQ(path, "/no/such/scan.tif");
    EXPECT_EQ(page, 2);
    EXPECT_EQ(editor.GetPageScrollPosition(), editor.GetCurrentPageOrigin(true));
}

// The name ids that the commands give their undo steps. ExpectOneStep compares them with the step
// on top of the history, so a command filed under another name fails even if its result is right.
constexpr std::int32_t kInsertSystemBelow = 44001;
constexpr std::int32_t kInsertSystemAbove = 44002;
constexpr std::int32_t kDeleteSystem = 44003;
constexpr std::int32_t kDeleteStaff = 44004;
constexpr std::int32_t kInsertStaffAbove = 44005;
constexpr std::int32_t kInsertStaffBelow = 44006;
constexpr std::int32_t kDefaultVoices = 44100;
constexpr std::int32_t kChangeVoice = 44095;
constexpr std::int32_t kInsertPart = 44121;
constexpr std::int32_t kDeletePart = 44124;
constexpr std::int32_t kInsertOssiaAbove = 44137;
constexpr std::int32_t kInsertOssiaBelow = 44138;
constexpr std::int32_t kDeleteOssia = 44139;
constexpr std::int32_t kAlignSymbols = 41744;

// The whole score as a save writes it.
std::vector<std::uint8_t> Bytes(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    // The bytes are copied out of the local stream, so snapshots taken at different times can be
    // held side by side and compared.
    return {out.Bytes().begin(), out.Bytes().end()};
}

CSystemManager& Grid(CScore& score, int part = 0) {
    // The part must exist and be a CPart, since the result of the cast is dereferenced without a
    // check.
    return *dynamic_cast<CPart*>(score.GetPart(part))->GetSystemManager();
}

// Runs the command, which must leave exactly one undo step of that name; undone it gives back the bytes of
// before, redone those of after. The score is laid out again after each, as the view does.
void ExpectOneStep(CEditorScore& s, std::int32_t name, const std::function<bool()>& command) {
    // A failing ASSERT in here leaves only this helper, and the calling test goes on with its next
    // statement. The count of steps is taken first, so steps left by earlier commands in the same
    // test do not matter.
    COperationHistory& history = s.Document().m_history;
    const std::vector<std::uint8_t> before = Bytes(s.Score());
    const int steps = history.GetUndoCount();
    ASSERT_TRUE(command());
    EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);
    ASSERT_EQ(history.GetUndoCount(), steps + 1);
    EXPECT_EQ(history.GetCurrent()->GetUndoNameId(), name);
    const std::vector<std::uint8_t> after = Bytes(s.Score());
    // Without a visible change the undo and redo comparisons below would pass for a command that
    // did nothing.
    EXPECT_NE(after, before);
    // The part is fetched after the command because the command may have put another part in first
    // place. Only the first part's grid is checked.
    for (const CPart* part : {dynamic_cast<CPart*>(s.Score().GetPart(0))})
        EXPECT_EQ(CheckScoreGrid(*part), std::vector<std::string>{});
    ASSERT_TRUE(history.Undo());
    // The bytes are compared before the new pagination, so they show what undo itself restored.
    EXPECT_EQ(Bytes(s.Score()), before) << "undo";
    s.Score().Repaginate();
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(Bytes(s.Score()), after) << "redo";
    s.Score().Repaginate();
    // The helper ends in the redone state with the editor caught up. What the caller checks
    // afterwards is therefore the result of redo, not just that of the command's first run.
    s.Editor().EnsureInSync();
}

// A command that finds nothing to do leaves no step and changes nothing.
void ExpectRefused(CEditorScore& s, const std::function<bool()>& command) {
    // The bytes are compared as well as the step count, because a command could return false and
    // leave no step, yet have changed the score on the way.
    const std::vector<std::uint8_t> before = Bytes(s.Score());
    const int steps = s.Document().m_history.GetUndoCount();
    EXPECT_FALSE(command());
    EXPECT_EQ(s.Document().m_history.GetUndoCount(), steps);
    EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);
    EXPECT_EQ(Bytes(s.Score()), before);
}

// The entry of the current line that shows the staff, null when the line does not show it.
const CStaffLayout* EntryOf(CScoreEditor& editor, const CStaff* staff) {
    // The editor is brought up to date first, so the line asked is one of the present layout. A
    // new pagination may have come between the last command and this call.
    editor.EnsureInSync();
    return editor.GetCurrentLine()->FindStaffEntry(staff);
}

TEST(EditorStructure, InsertSystemBelowTakesTheLastSystemsLayoutAndThePageWidth) {
    // The last bar's lower staff has a wider space above than the others.
    CEditorScore s(1, 2, 4, 1, [](CScoreBuilder& b) {
        COperationRecorder direct(nullptr, nullptr, nullptr);
        ASSERT_TRUE(b.Bar(1, 3).SetStaffGeometryWithUndo(&direct, 700, 300, 90));
    });
    CSystemManager& grid = Grid(s.Score());
    CScoreEditor& editor = s.Editor();
    // The command works from the last system of the current line. The four bars share one line
    // here, so that is index 3, the bar given the special geometry, and the new system must appear
    // at index 4.
    const CSystem* last = editor.GetCurrentLine()->GetLastSystem();
    const int index = grid.IndexOfSystem(last);
    ASSERT_EQ(index, 3);
    const auto width = static_cast<std::int32_t>(editor.GetCurrentPage()->GetContentWidth());
    ExpectOneStep(s, kInsertSystemBelow, [&] { return editor.InsertSystemBelow(); });
    ASSERT_EQ(grid.GetSystemCount(), 5);
    const CSystem& made = *grid.GetSystem(index + 1);
    EXPECT_EQ(made.GetNominalWidth(), width);
    // The neighbour above is the model for the spacing, but not for the width, which is the page's
    // content width.
    for (int p = 0; p < CSystem::kSpacingParamCount; ++p)
        EXPECT_EQ(made.GetSpacingParam(p), grid.GetSystem(index)->GetSpacingParam(p)) << p;
    // Parameter 0 is the first of the three geometry values set on the lower staff of bar 3.
    // Finding 700 here shows that the new bar copied that bar and not one of the ordinary ones.
    EXPECT_EQ(made.GetMeasure(1)->GetParam(0), 700);
    EXPECT_TRUE(made.GetMeasure(0)->GetChunks().empty());
}

TEST(EditorStructure, InsertSystemAboveMovesTheFirstBarsSignaturesAndClefsToTheNewBar) {
    CEditorScore s(1, 2, 3, 1, [](CScoreBuilder& b) {
        // The first bar gets one of each thing that has to move: a time signature for the system,
        // a key signature for each staff, and a start clef on the second staff only. The clefs are
        // propagated so that later bars know the bass clef before the command runs.
        b.Time(0, 3, 4);
        b.Key(0, 0, 2, 0x80);
        b.Key(1, 0, 2, 0x80);
        b.Bar(1, 0).FindStartClefChunk()->SetClefKind(CClefChunk::kBass);
        b.Staff(1).PropagateClefs();
    });
    CSystemManager& grid = Grid(s.Score());
    CSystem* old = grid.GetSystem(0);
    ExpectOneStep(s, kInsertSystemAbove, [&] { return s.Editor().InsertSystemAbove(); });
    ASSERT_EQ(grid.GetSystemCount(), 4);
    const CSystem& made = *grid.GetSystem(0);
    // The old first system is the same object, only moved to index 1. Its address still holds
    // after the undo and redo inside ExpectOneStep.
    ASSERT_EQ(grid.GetSystem(1), old);
    ASSERT_TRUE(made.OwnsTimeSignature());
    EXPECT_EQ(made.GetTimeSignature()->GetFraction(), std::make_pair(3, 4));
    EXPECT_FALSE(old->OwnsTimeSignature());
    // The same object is expected, not an equal copy: the old bar no longer owns a signature and
    // reads the one owned by the bar before it. The key signatures are held to the same rule for
    // each staff.
    EXPECT_EQ(old->GetTimeSignature(), made.GetTimeSignature());
    for (int staff = 0; staff < 2; ++staff) {
        SCOPED_TRACE(staff);
        const CMeasure& bar = *made.GetMeasure(staff);
        ASSERT_TRUE(bar.OwnsKeySignature());
        EXPECT_EQ(bar.GetKeySignature()->GetCount(), 2);
        EXPECT_FALSE(old->GetMeasure(staff)->OwnsKeySignature());
        EXPECT_EQ(old->GetMeasure(staff)->GetKeySignature(), bar.GetKeySignature());
    }
    ASSERT_NE(made.GetMeasure(1)->FindStartClefChunk(), nullptr);
    EXPECT_EQ(made.GetMeasure(1)->FindStartClefChunk()->GetClefKind(), CClefChunk::kBass);
    EXPECT_EQ(old->GetMeasure(1)->FindStartClefChunk(), nullptr);
    // The notes of the old first bar still read the bass clef.
    EXPECT_EQ(old->GetMeasure(1)->GetClefCarriedIn(), made.GetMeasure(1)->FindStartClefChunk());
}

TEST(EditorStructure, RemoveSystemDeletesTheLinesBarsButEmptiesAPartsLastOne) {
    {
        SCOPED_TRACE("a part of several lines");
        CEditorScore s(1, 1, 60);
        CSystemManager& grid = Grid(s.Score());
        // The count is taken before the command, since the line is filled with other bars
        // afterwards. It must be below 60, or the part would have a single line and fall under the
        // other case.
        const int inLine = s.Editor().GetCurrentLine()->GetSystemCount();
        ASSERT_LT(inLine, 60);
        ExpectOneStep(s, kDeleteSystem, [&] { return s.Editor().RemoveSystem(); });
        EXPECT_EQ(grid.GetSystemCount(), 60 - inLine);
    }
    {
        SCOPED_TRACE("the only line of a one-system part");
        CEditorScore s(1, 2, 1, 4, [](CScoreBuilder& b) {
            b.Time(0, 4, 4);
            b.Key(0, 0, 1, 0x80);
            b.Text(0, 0, 0, {"Andante"}, 0);
        });
        CSystemManager& grid = Grid(s.Score());
        ExpectOneStep(s, kDeleteSystem, [&] { return s.Editor().RemoveSystem(); });
        // A part keeps at least one system, so here the bar is emptied instead of deleted. The
        // text, the time signature, the key signatures and the width are all reset, while both
        // staves stay.
        ASSERT_EQ(grid.GetSystemCount(), 1);
        EXPECT_EQ(grid.GetStaffCount(), 2);
        const CSystem& only = *grid.GetSystem(0);
        EXPECT_TRUE(only.IsEmpty());
        EXPECT_FALSE(only.OwnsTimeSignature());
        for (const CMeasure* bar : only.GetMeasures()) {
            EXPECT_TRUE(bar->GetChunks().empty());
            EXPECT_FALSE(bar->OwnsKeySignature());
        }
        EXPECT_EQ(only.GetNominalWidth(), CSystem::kDefaultWidth);
    }
}

TEST(EditorStructure, StaffCommandsHideShowAndMakeStavesOnTheLine) {
    {
        SCOPED_TRACE("remove the second of two staves");
        CEditorScore s(1, 2, 2);
        CScoreEditor& editor = s.Editor();
        const CStaff* second = Grid(s.Score()).GetStaff(1);
        editor.UpdateHover(s.OnStaff(0, *EntryOf(editor, second), 200), false, false);
        ExpectOneStep(s, kDeleteStaff, [&] { return editor.RemoveStaff(); });
        EXPECT_EQ(EntryOf(editor, second), nullptr);
        EXPECT_EQ(editor.GetCurrentLine()->CountVisibleStaves(), 1);
        // One visible staff is left on the line, and the last one cannot be removed. The grid
        // still has two staves, so it is the visible ones that count.
        ExpectRefused(s, [&] { return editor.RemoveStaff(); });
        // The hidden staff is shown again from the first staff.
        ExpectOneStep(s, kInsertStaffBelow, [&] { return editor.InsertStaffBelow(); });
        EXPECT_NE(EntryOf(editor, second), nullptr);
        // Two staves, not three: the insertion brought the hidden staff back instead of making a
        // new one.
        EXPECT_EQ(Grid(s.Score()).GetStaffCount(), 2);
    }
    {
        SCOPED_TRACE("a one-staff part makes a new staff above");
        CEditorScore s(1, 1, 2);
        CScoreEditor& editor = s.Editor();
        const CStaff* first = Grid(s.Score()).GetStaff(0);
        ExpectOneStep(s, kInsertStaffAbove, [&] { return editor.InsertStaffAbove(); });
        ASSERT_EQ(Grid(s.Score()).GetStaffCount(), 2);
        // The new staff takes index 0 and pushes the existing one to 1, which is still the same
        // object.
        EXPECT_EQ(Grid(s.Score()).GetStaff(1), first);
        EXPECT_NE(EntryOf(editor, Grid(s.Score()).GetStaff(0)), nullptr);
    }
    {
        SCOPED_TRACE("below the second of three is refused");
        CEditorScore s(1, 3, 2);
        CScoreEditor& editor = s.Editor();
        editor.UpdateHover(s.OnStaff(0, *EntryOf(editor, Grid(s.Score()).GetStaff(1)), 200), false, false);
        ExpectRefused(s, [&] { return editor.InsertStaffBelow(); });
    }
}

class EditorOssia : public ::testing::Test {
protected:
    // The point on the bar of the staff's row, when the current line shows the staff.
    CPoint On(const CStaff* staff, int bar) {
        const CStaffLayout* entry = EntryOf(s.Editor(), staff);
        // ASSERT cannot be used in a function that returns a value, so a missing row is reported
        // and a default point returned. BarX gives the place of the bar, and the 300 added moves
        // the point into it.
        EXPECT_NE(entry, nullptr);
        return entry == nullptr ? CPoint{} : s.OnStaff(0, *entry, CEditorScore::BarX(*entry, bar) + 300);
    }
    const CStaff* Ossia() {
        for (const CStaff* staff : Grid(s.Score()).GetStaves())
            if (staff->IsOssia())
                return staff;
        // The first ossia staff of the grid is returned, and null means the part has none. The
        // tests search again after a removal, because the staff itself may be gone.
        return nullptr;
    }
    int Spans(const CStaff& staff) { return static_cast<int>(staff.GetSpanningData().size()); }

    // The order matters: editor and main are initialised from s, so s has to be declared before
    // them. The main staff is the lower of the two, index 1.
    CEditorScore s{1, 2, 4};
    CScoreEditor& editor = s.Editor();
    const CStaff* main = Grid(s.Score()).GetStaff(1);
};

TEST_F(EditorOssia, AnOssiaBelowCoversTheClickedBar) {
    ExpectOneStep(s, kInsertOssiaBelow, [&] { return editor.InsertOssia(On(main, 1), false); });
    const CStaff* ossia = Ossia();
    ASSERT_NE(ossia, nullptr);
    EXPECT_EQ(ossia->GetOssiaKind(), CStaff::kOssiaBelow);
    // The ossia goes directly below its main staff, so index 1 is followed by 2.
    EXPECT_EQ(Grid(s.Score()).IndexOfStaff(ossia), 2);
    ASSERT_EQ(Spans(*ossia), 1);
    const CLongChunkData& span = *ossia->GetSpanningData().front();
    // Both ends of the span lie in the clicked bar, so the ossia covers that one bar and no
    // neighbour.
    EXPECT_EQ(MeasureOfChunk(span.GetStartAnchor()), ossia->GetMeasure(1));
    EXPECT_EQ(MeasureOfChunk(span.GetEndAnchor()), ossia->GetMeasure(1));
    EXPECT_TRUE(ossia->GetMeasure(1)->IsShown());
}

TEST_F(EditorOssia, OnAnOssiaStaffASecondSpanJoinsItAndTheLastRemovalDeletesIt) {
    ExpectOneStep(s, kInsertOssiaAbove, [&] { return editor.InsertOssia(On(main, 0), true); });
    const CStaff* ossia = Ossia();
    ASSERT_NE(ossia, nullptr);
    EXPECT_EQ(ossia->GetOssiaKind(), CStaff::kOssiaAbove);
    const int staves = Grid(s.Score()).GetStaffCount();
    // On the ossia staff's own row, over the ossia, with an ossia above asked for: the same staff.
    ExpectOneStep(s, kInsertOssiaAbove, [&] { return editor.InsertOssia(On(ossia, 0), true); });
    EXPECT_EQ(Grid(s.Score()).GetStaffCount(), staves);
    EXPECT_EQ(Spans(*ossia), 2);
    // Asking for an ossia below while on the ossia's own row also adds a span to the same staff;
    // the side asked for does not create another one. The staff now holds three spans.
    ExpectOneStep(s, kInsertOssiaBelow, [&] { return editor.InsertOssia(On(ossia, 0), false); });
    EXPECT_EQ(Grid(s.Score()).GetStaffCount(), staves);
    EXPECT_EQ(Spans(*ossia), 3);

    // Each removal takes one span from the same place: three become two, then one. The third
    // removal takes the last span and the staff with it, which brings the part back to its two
    // staves.
    ExpectOneStep(s, kDeleteOssia, [&] { return editor.RemoveOssia(On(ossia, 0)); });
    EXPECT_EQ(Spans(*ossia), 2);
    ExpectOneStep(s, kDeleteOssia, [&] { return editor.RemoveOssia(On(ossia, 0)); });
    ExpectOneStep(s, kDeleteOssia, [&] { return editor.RemoveOssia(On(ossia, 0)); });
    EXPECT_EQ(Ossia(), nullptr);
    EXPECT_EQ(Grid(s.Score()).GetStaffCount(), 2);
}

TEST_F(EditorOssia, RemovalKeepsTheBarsOtherSpansStillCover) {
    ASSERT_TRUE(editor.InsertOssia(On(main, 0), true));
    const CStaff* ossia = Ossia();
    ASSERT_NE(ossia, nullptr);
    // The click is on the main staff this time, and bar 2 is apart from bar 0. The span still
    // joins the existing ossia staff, so one staff carries two separate stretches.
    ASSERT_TRUE(editor.InsertOssia(On(main, 2), true));
    ASSERT_EQ(Ossia(), ossia);
    ASSERT_EQ(Spans(*ossia), 2);
    ExpectOneStep(s, kDeleteOssia, [&] { return editor.RemoveOssia(On(ossia, 2)); });
    EXPECT_EQ(Spans(*ossia), 1);
    // The ossia row is drawn over the first bar only.
    const CStaffLayout* row = EntryOf(editor, ossia);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetOssiaExtents().size(), 1u);
    // FindOssiaAt answers 0 where no ossia is drawn, which is now the case over bar 2 but not over
    // bar 0.
    EXPECT_NE(row->FindOssiaAt(CEditorScore::BarX(*row, 0) + 300), 0);
    EXPECT_EQ(row->FindOssiaAt(CEditorScore::BarX(*row, 2) + 300), 0);
    // Nothing to remove where no ossia is drawn, nor on an ordinary staff.
    ExpectRefused(s, [&] { return editor.RemoveOssia(On(ossia, 1)); });
    ExpectRefused(s, [&] { return editor.RemoveOssia(On(main, 0)); });
}

CGuitarChordChunk& ChordSymbol(CScoreBuilder& b, int staff, int bar, std::uint32_t position, int part = 0) {
    auto* symbol = new CGuitarChordChunk(b.Next());
    // The pitch carries the height of the symbol, and a smaller value is lower. The position
    // within the bar is the same for each symbol made here. The bar is sorted once the symbol is
    // attached, because attaching alone does not promise the order.
    symbol->SetPitch(position);
    symbol->SetPosition(0x1000);
    symbol->AttachToMeasure(b.Bar(staff, bar, part));
    b.Bar(staff, bar, part).SortChunks();
    return *symbol;
}

TEST(EditorStructure, AlignToBottomMovesTheSelectedChordSymbolsOrAllOfThemToTheLowest) {
    const struct {
        const char* name;
        bool selectSome;
        // In the first case symbols 1 and 2 are selected, at 0x8801000 and 0x8801800, and both end
        // at 0x8801000. Symbol 0 stays, and the lower unselected one at 0x8800C00 is ignored. In
        // the second case that one is the lowest of the first part, so all three move to
        // 0x8800C00.
        std::array<std::uint32_t, 3> expected;  // the first part's symbols of bars 0, 1 and 2
    } cases[] = {
        {"the two selected of the first part", true, {0x8801400, 0x8801000, 0x8801000}},
        {"none selected: every symbol of each part", false, {0x8800C00, 0x8800C00, 0x8800C00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CGuitarChordChunk*> symbols;
        // The builder callback runs while the score is being constructed, so the list it fills has
        // to be declared before s.
        CEditorScore s(2, 1, 3, 1, [&](CScoreBuilder& b) {
            symbols.push_back(&ChordSymbol(b, 0, 0, 0x8801400));
            symbols.push_back(&ChordSymbol(b, 0, 1, 0x8801000));
            symbols.push_back(&ChordSymbol(b, 0, 2, 0x8801800));
            symbols.push_back(&ChordSymbol(b, 0, 0, 0x8800C00));
            symbols.push_back(&ChordSymbol(b, 0, 0, 0x8801C00, 1));
            symbols.push_back(&ChordSymbol(b, 0, 1, 0x8802000, 1));
        });
        if (c.selectSome) {
            symbols[1]->Select();
            symbols[2]->Select();
        }
        ExpectOneStep(s, kAlignSymbols, [&] { return s.Editor().ToggleChordSymbolAlignment(); });
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(symbols[static_cast<std::size_t>(i)]->GetPitch(), c.expected[static_cast<std::size_t>(i)]) << i;
        // The second part has its own lowest symbol, 0x8801C00, which stays put in both cases. The
        // other one, at 0x8802000, comes down to it only when nothing is selected; the first
        // part's lower 0x8800C00 has no effect here.
        EXPECT_EQ(symbols[4]->GetPitch(), 0x8801C00u);
        EXPECT_EQ(symbols[5]->GetPitch(), c.selectSome ? 0x8802000u : 0x8801C00u);
    }
}

class EditorVoices : public ::testing::Test {
protected:
    // The device point at the centre of the first box of the first row whose symbol is `symbol`.
    CPoint CentreOf(const CScoreObject& symbol) {
        s.Editor().EnsureInSync();
        const CStaffLayout& row = *s.Editor().GetCurrentLine()->GetFirstStaff();
        CLayoutBoxPool& pool = s.Score().GetLayoutBoxPool();
        // The row lists its boxes by index into a pool shared by the score. Free boxes and boxes
        // without an owner are passed over before the owner is asked for its object, and the
        // symbol is matched by address.
        for (const int index : row.GetLayoutBoxIndices()) {
            const CLayoutBox& box = pool[index];
            if (box.IsFree() || box.GetOwner() == nullptr || &box.GetOwner()->GetLayoutObject() != &symbol)
                continue;
            // Box x values count from the left edge of the row, so that edge is added.
            const std::int32_t x = row.GetLeftX() + (box.GetX1() + box.GetX2()) / 2;
            // The low eight bits of the height are a fraction of a step and are dropped, then the
            // low sixteen bits of the rest are kept. A middle of 0x8801400 becomes 0x88014 and
            // then 0x8014.
            const std::int32_t step = static_cast<std::int32_t>(((box.GetY1() + box.GetY2()) / 2) >> 8);
            return s.Device(0, x, row.StepToY(step & 0xFFFF));
        }
        ADD_FAILURE() << "no box";
        return {};
    }
    bool Click(CPoint point) {
        // True means the click added exactly one undo step, which is what ExpectOneStep needs as
        // the command's success. The pointer is moved to the point before the button goes down, as
        // with a real mouse.
        const int steps = s.Document().m_history.GetUndoCount();
        s.Editor().OnMouseMove(point, 0);
        s.Editor().OnLButtonDown(point, CScoreEditor::kMouseLeft);
        s.Editor().OnLButtonUp();
        return s.Document().m_history.GetUndoCount() == steps + 1;
    }

    // This has to stand before s: the callback in the initialiser of s stores the chord here, and
    // a later declaration would set the pointer back to null afterwards.
    CStemChunk* chord = nullptr;
    CEditorScore s{1, 1, 2, 0, [this](CScoreBuilder& b) {
                       chord = &b.Chord(0, 0, 0, CDurationChunk::kQuarter, {kG4});
                       b.Chord(0, 0, 0x2000, CDurationChunk::kQuarter, {kG4});
                   }};
};

TEST_F(EditorVoices, AVoiceClickGivesTheChordTheVoiceAndDefaultVoicesTakesItBack) {
    ASSERT_EQ(chord->GetVoice(), 0);
    s.host.SetMode(kModeVoiceColour);
    // The editor counts voices from 1 and the chord from 0, so current voice 3 shows up as voice 2
    // on the chord.
    s.Editor().SetCurrentVoice(3);
    const CPoint at = CentreOf(*chord);
    ExpectOneStep(s, kChangeVoice, [&] { return Click(at); });
    // The chord stays in the voice although its event's voices were sorted again.
    EXPECT_EQ(chord->GetVoice(), 2);
    EXPECT_EQ(chord->GetPermanentVoice(), 2);

    // The command is tried on a selected chord. Afterwards the permanent voice is -1, meaning none
    // is fixed, and the chord is back in voice 0.
    chord->Select();
    ExpectOneStep(s, kDefaultVoices, [&] { return s.Editor().SetDefaultVoices(); });
    EXPECT_EQ(chord->GetVoice(), 0);
    EXPECT_EQ(chord->GetPermanentVoice(), -1);

    // "All voices" names no voice for a chord; outside Voice mode the click changes no voice.
    s.Editor().SetCurrentVoice(5);
    EXPECT_FALSE(Click(CentreOf(*chord)));
    s.host.SetMode(kModeHand);
    s.Editor().SetCurrentVoice(2);
    // The result is left unread, since only the voice matters here and a click in this mode may do
    // something else.
    Click(CentreOf(*chord));
    EXPECT_EQ(chord->GetVoice(), 0);
}

// Answers the part-insert dialog with a one-staff part of two bars, or Cancel.
class CPartInsertDialogs : public IScoreCommandDialogs {
public:
    bool GoTo(CGotoValues&) override { return false; }
    bool ScoreHeader(CFirstPageValues&) override { return false; }
    bool AddEmptyPages(TAddEmptyPagesValues&) override { return false; }
    bool UnifyScore(CUnifyScoreValues&) override { return false; }
    bool FormatScore(CFormatScoreValues&) override { return false; }
    int PageSetup(CPageTemplateList&, int, bool&, bool) override { return 2; }
    bool DrumTrack(CDrumTrackList&, const std::vector<std::string>&, int&) override { return false; }
    IPropertiesOwner& Preferences() override { return preferences; }
    CScoreEditor* OpenNewWindow() override { return nullptr; }
    void SetBusy(const CScore&, bool) override {}
    bool IsBusy(const CScore&) const override { return false; }
    bool InsertPart(const std::string& title, const std::string&, TNewScoreChoice& choice) override {
        // The title is noted before the answer is decided, so a cancelled dialog counts as asked
        // too.
        asked.push_back(title);
        if (!ok)
            return false;
        choice.settings.systemType = TNewPartSettings::kCustomSystemType;
        choice.settings.partName = "Inserted";
        choice.settings.stavesPerSystem = 1;
        choice.settings.systemCount = 1;
        // One system of two measures makes two grid systems, since the grid holds one system per
        // bar. The test expects a count of 2 for the inserted part.
        choice.settings.measuresInSystem = 2;
        choice.settings.staffSpacing = 360;
        choice.settings.systemSpacing = 720;
        choice.settings.lineSpacing = 90;
        choice.layout.staffCount = 1;
        return true;
    }

    bool ok = true;
    std::vector<std::string> asked;
    IPropertiesOwner preferences;
};

TEST(EditorStructure, PartsComeAndGoAsOneStepAndTheEditorFollows) {
    CEditorScore s(2, 1, 2);
    CScoreEditor& editor = s.Editor();
    CPartInsertDialogs dialogs;
    s.host.scoreCommandDialogs = &dialogs;
    CPart* second = dynamic_cast<CPart*>(s.Score().GetPart(1));

    dialogs.ok = false;
    ExpectRefused(s, [&] { return editor.InsertPartBelow(); });
    // The size of 1 shows that the refusal came from the cancelled dialog and not from the command
    // giving up before it asked.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    dialogs.ok = true;
    ExpectOneStep(s, kInsertPart, [&] { return editor.InsertPartBelow(); });
    ASSERT_EQ(s.Score().GetPartCount(), 3);
    auto* made = dynamic_cast<CPart*>(s.Score().GetPart(1));
    EXPECT_EQ(made->GetName(), "Inserted");
    EXPECT_EQ(made->GetSystemManager()->GetSystemCount(), 2);
    // The new part went directly below the current first one, so the former second part is now at
    // index 2 and is still the same object. The editor has moved on to the new part.
    EXPECT_EQ(s.Score().GetPart(2), second);
    EXPECT_EQ(editor.GetCurrentPartIndex(), 1);
    EXPECT_EQ(editor.ResyncAndGetCurrent(), made);

    // The first part removed: the new first part is current.
    editor.GoToLocation(0, 1);
    ASSERT_EQ(editor.GetCurrentPartIndex(), 0);
    ExpectOneStep(s, kDeletePart, [&] { return editor.RemovePart(); });
    ASSERT_EQ(s.Score().GetPartCount(), 2);
    EXPECT_EQ(editor.GetCurrentPartIndex(), 0);
    EXPECT_EQ(editor.ResyncAndGetCurrent(), s.Score().GetPart(0));
    EXPECT_EQ(editor.GetCurrentLineIndex(), 0);

    // The last part removed: the one before it is current; a single part is never removed.
    editor.GoToLocation(0, 2);
    ExpectOneStep(s, kDeletePart, [&] { return editor.RemovePart(); });
    EXPECT_EQ(editor.GetCurrentPartIndex(), 0);
    ExpectRefused(s, [&] { return editor.RemovePart(); });
}

}  // namespace
}  // namespace corv::test
