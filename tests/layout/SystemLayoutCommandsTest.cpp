// The commands of a line of music and of a staff row: each joins the do/undo/redo check (undo gives the saved
// bytes of before, redo those of after), and the split and the width commands keep their figures.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/IMessageBoxService.h"
#include "base/ScoreKinds.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

// A laid-out part of three staves (or more) and eight bars with a note in each bar; `ossias` gives staves their
// ossia kind before the layout.
struct TLaidOutPart {
    CScoreBuilder score;
    // `ossias` is indexed by staff. A list shorter than `staves` leaves the later staves with the
    // kind the builder gave them, and the default empty list changes none. Each index must name an
    // existing staff.
    explicit TLaidOutPart(int staves = 3, std::vector<std::int32_t> ossias = {}) {
        score.AddPart(staves, 8);
        // Each chord stands at position 0x2000 of its bar, in voice 0. AddLyrics and the command
        // that moves selected notes look the chords up again at exactly this position, so the
        // value has to change in all these places together.
        for (int staff = 0; staff < staves; ++staff)
            for (int bar = 0; bar < 8; ++bar)
                score.Chord(staff, bar, 0x2000, CDurationChunk::kWhole, {kG4});
        // The kinds are set before Finish and Paginate, so the first layout already sees them.
        // Setting them afterwards would need another Paginate call.
        for (std::size_t staff = 0; staff < ossias.size(); ++staff)
            score.Staff(static_cast<int>(staff)).SetOssiaKind(ossias[staff]);
        score.Finish();
        Paginate();
    }
    // Needed again after each change made directly on the model that moves line breaks or hides
    // staves, because such a change does not lay the part out by itself.
    void Paginate() { score.Part().Paginate(false); }
    // Every n-th system starts a new line (and page), then the part is laid out again.
    void BreakLinesEvery(int n) {
        // With 8 systems and n = 4 the loop marks system 4 alone, which gives two lines of 4 on
        // pages 0 and 1. An n of 8 or more marks nothing. n must be above 0, since a step of 0
        // would never end the loop.
        const int count = score.Part().GetSystemManager()->GetSystemCount();
        // The loop starts at n and not at 0, because system 0 opens the first line anyway.
        for (int system = n; system < count; system += n)
            System(system).GetStartBarline()->SetParam(2, CBarlineChunk::kLayoutBreakPage);
        // The barline parameter is only a request; the lines and pages that LineAt returns follow
        // it after this layout.
        Paginate();
    }
    // Two lyric lines under every note of the first staff.
    void AddLyrics() {
        for (int bar = 0; bar < 8; ++bar) {
            CDurationChunk& chord = *score.Event(0, bar, 0x2000).GetVoiceChunk(0);
            score.Lyric(chord, 0, "la", ' ');
            score.Lyric(chord, 1, "lo", ' ');
        }
    }
    // Every system gets its own system spacing and space above its second staff, so that copying a layout
    // from one to others changes them.
    void VarySystems() {
        // The values differ from system to system: system 3 gets the spacing 103 and the space
        // 3003. With equal values a copy would leave the bytes as they were. GetMeasure(1) means
        // the part needs at least two staves.
        for (int system = 0; system < 8; ++system) {
            System(system).SetSpacingParam(0, 100 + system);
            System(system).GetMeasure(1)->SetParam(0, 3000 + system);
        }
    }
    // Page and line are dereferenced unchecked, so both must exist. The line is looked up anew on
    // each call, which makes the result follow the latest layout; a reference kept across Paginate
    // has no such promise.
    CSystemLayout& LineAt(int page, int line) { return *score.Part().GetPage(page)->GetLine(line); }
    CSystemLayout& Line() { return *score.Part().GetPage(0)->GetLine(0); }
    // The index counts through the whole part, not through a line. On the first line both counts
    // agree, which several tests below rely on.
    CSystem& System(int index) { return *score.Part().GetSystemManager()->GetSystem(index); }
};

struct TCommand {
    std::string name;
    // The result tells whether the command did its work. Commands that return a pointer or a count
    // are wrapped in a comparison in the table, so that they fit the bool.
    std::function<bool(TLaidOutPart&, COperationRecorder&)> run;
    // What the part needs before the command, outside the undo history.
    std::function<void(TLaidOutPart&)> prepare = {};
};

TEST(SystemLayoutCommandsTest, EveryCommandUndoesAndRedoesToTheSavedBytes) {
    const std::vector<TCommand> commands = {
        {"staff geometry to the end",
         [](TLaidOutPart& p, COperationRecorder& r) {
             return p.Line().SetStaffGeometryWithUndo(&r, 1, 900, 700, 500, true);
         }},
        {"system spacing",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().SetSystemSpacingWithUndo(&r, 1234, false); }},
        {"top offset", [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().SetTopOffsetWithUndo(&r, 300); }},
        {"top offset of all",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().SetTopOffsetAllWithUndo(&r, 300); }},
        {"name offset", [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().SetNameOffsetWithUndo(&r, 77); }},
        {"freeze widths", [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().FreezeSystemWidths(&r); }},
        {"resize by 2000", [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().ResizeSystems(&r, 2000); }},
        {"show a hidden staff",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().ShowStaffMeasures(&r, 2, true); },
         [](TLaidOutPart& p) { p.System(0).GetMeasure(2)->SetShown(false); }},
        {"split at the second barline",
         [](TLaidOutPart& p, COperationRecorder& r) {
             // The barline is the one that opens system 1, so the cut falls between the first two
             // systems of the line.
             return p.Line().SplitAtBarlineWithUndo(&r, *p.System(1).GetStartBarline(), 5000);
         }},
        {"row space above",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().GetStaff(0)->SetSpaceAboveWithUndo(&r, 1111); }},
        {"row space below",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().GetStaff(1)->SetSpaceBelowWithUndo(&r, 1222); }},
        {"row staff space",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().GetStaff(2)->SetStaffSpaceWithUndo(&r, 500); }},
        {"left indent", [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().SetLeftIndentWithUndo(&r, 900); }},
        {"right indent",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().SetRightIndentWithUndo(&r, 700); },
         [](TLaidOutPart& p) { p.VarySystems(); }},
        {"copy the layouts of the page",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.score.Part().GetPage(0)->CopyLineLayouts(&r); },
         [](TLaidOutPart& p) { p.VarySystems(); }},
        {"clear a staff to the end",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().ClearStaffMeasures(&r, 1, true); }},
        {"delete unused voices",
         [](TLaidOutPart& p, COperationRecorder& r) {
             // The table is first filled with the voices really in use, then the entry for staff
             // 1, voice 0 is set to 0. That leaves one voice to delete; without the cleared entry
             // the command would find nothing unused.
             CSystemManager::TVoiceUsage table;
             p.Line().CollectVoiceUsage(table);
             table[1][0] = 0;
             return p.Line().DeleteUnusedVoices(&r, table, false);
         }},
        {"insert a staff below",
         [](TLaidOutPart& p, COperationRecorder& r) {
             return p.Line().InsertStaffNear(&r, *p.Line().GetStaff(0), true, CStaff::kNormal, 0) != nullptr;
         }},
        {"insert an ossia above",
         [](TLaidOutPart& p, COperationRecorder& r) {
             return p.Line().InsertStaffNear(&r, *p.Line().GetStaff(1), false, CStaff::kOssiaAbove, 0) != nullptr;
         }},
        {"merge with the next line", [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().MergeWithNext(&r); },
         [](TLaidOutPart& p) { p.BreakLinesEvery(4); }},
        {"hide a staff", [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().GetStaff(1)->HideStaff(&r); },
         [](TLaidOutPart& p) { p.score.Text(1, 0, 0x1000, {"dolce"}, 0); }},
        {"hide a staff from a system on",
         [](TLaidOutPart& p, COperationRecorder& r) {
             return p.score.Part().GetPage(0)->HideStaffFromSystem(&r, p.score.Staff(2), 0);
         }},
        {"move the texts of a row",
         [](TLaidOutPart& p, COperationRecorder& r) {
             // The text goes from staff 0 past staff 1 to staff 2. The preparation places one in
             // bar 1 first, as the built part has none to move.
             return p.Line().GetStaff(0)->MoveTextsTo(&r, *p.Line().GetStaff(2));
         },
         [](TLaidOutPart& p) { p.score.Text(0, 1, 0x1000, {"cresc."}, 0); }},
        {"delete a voice to the end",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().GetStaff(2)->DeleteVoice(&r, 0, true); }},
        {"move the selected notes",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().GetStaff(0)->MoveSelectedNotes(&r, 2, 0); },
         [](TLaidOutPart& p) { p.score.Event(0, 0, 0x2000).GetVoiceChunk(0)->Select(); }},
        {"insert a lyric line",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().GetStaff(0)->InsertLyricLine(&r, 0); },
         [](TLaidOutPart& p) { p.AddLyrics(); }},
        {"delete a lyric line",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().GetStaff(0)->DeleteLyricLine(&r, 0) > 0; },
         [](TLaidOutPart& p) { p.AddLyrics(); }},
    };
    // Each command gets a part of its own, so neither its changes nor its history reach the next
    // entry.
    for (const TCommand& command : commands) {
        SCOPED_TRACE(command.name);
        TLaidOutPart part;
        // Most entries have no preparation, and calling an empty std::function would throw.
        if (command.prepare)
            command.prepare(part);
        CTestEditDocument& document = part.score.Document();
        // Taken after the preparation, so what that changed belongs to the state undo has to
        // return to.
        const std::vector<std::uint8_t> before = SnapshotScore(part.score.Score());
        // Begin and End enclose the whole command, so one Undo has to take back all that it
        // recorded, however many objects it touched.
        document.m_recorder.Begin(44164);
        // EXPECT and not ASSERT: after a failure End still has to close the operation.
        EXPECT_TRUE(command.run(part, document.m_recorder));
        document.m_recorder.End();
        const std::vector<std::uint8_t> after = SnapshotScore(part.score.Score());
        // If nothing had changed, both comparisons below would hold without proving anything about
        // undo or redo.
        EXPECT_NE(after, before) << "the command changed nothing";
        // A failed ASSERT leaves the whole test, so the commands after this one in the table do
        // not run then.
        ASSERT_TRUE(document.m_history.Undo());
        EXPECT_EQ(SnapshotScore(part.score.Score()), before);
        ASSERT_TRUE(document.m_history.Redo());
        EXPECT_EQ(SnapshotScore(part.score.Score()), after);
    }
}

// A split at x = 0: the new line starts 1800 further in than the first system, and both systems at the barline
// lose 1800; the line that ends there ends w + 1800 before its margin.
TEST(SystemLayoutCommandsTest, ASplitAtTheLineStartIndentsTheNewLineByTheGap) {
    TLaidOutPart part;
    CSystemLayout& line = part.Line();
    // Systems 0 and 1 must both lie on the line, with another after them, for the barline between
    // them to be a place inside the line.
    ASSERT_GE(line.GetSystemCount(), 3);
    // Width, indent and nominal widths are read before the split, because the split overwrites
    // them and the expected figures start from the old values.
    const std::int64_t w = line.GetSystemsWidth();
    const std::int32_t indent = part.System(0).GetSpacingParam(1);
    const std::int32_t leftWidth = part.System(0).GetNominalWidth();
    const std::int32_t rightWidth = part.System(1).GetNominalWidth();
    // A null recorder runs the command without undo; this test looks at the figures alone.
    ASSERT_TRUE(line.SplitAtBarlineWithUndo(nullptr, *part.System(1).GetStartBarline(), 0));
    EXPECT_EQ(part.System(1).GetSpacingParam(1), indent + CSystemLayout::kSplitGap);
    // w is the width of the whole line before the split, not that of the part left of the barline.
    EXPECT_EQ(part.System(0).GetSpacingParam(2), w + CSystemLayout::kSplitGap);
    // With a gap of 1800, a nominal width of 5000 would become 3200. The system right of the
    // barline loses the same amount.
    EXPECT_EQ(part.System(0).GetNominalWidth(), leftWidth - CSystemLayout::kSplitGap);
    EXPECT_EQ(part.System(1).GetNominalWidth(), rightWidth - CSystemLayout::kSplitGap);
    // The expected value is worked out from the upper line as it stands after the split; no new
    // layout runs in between.
    EXPECT_EQ(part.System(1).GetSpacingParam(4), line.GetTopOffset() - line.GetHeight());
}

// Resizing by 0 records every system at its scaled width: the same as freezing the widths.
TEST(SystemLayoutCommandsTest, ResizingByNothingFreezesTheWidths) {
    // Two parts built alike start from the same widths, so a difference afterwards can come only
    // from the two commands.
    TLaidOutPart resized;
    TLaidOutPart frozen;
    resized.Line().ResizeSystems(nullptr, 0);
    frozen.Line().FreezeSystemWidths(nullptr);
    for (int i = 0; i < resized.Line().GetSystemCount(); ++i) {
        EXPECT_EQ(resized.System(i).GetNominalWidth(), frozen.System(i).GetNominalWidth());
        // Comparing with the scaled width as well catches the case where both commands agree on a
        // wrong value.
        EXPECT_EQ(resized.System(i).GetNominalWidth(), resized.System(i).GetScaledWidth());
    }
}

// Records the messages a command shows instead of a box.
struct TScriptedMessages : IMessageBoxService {
    // The ids are kept in the order of the calls, so a test can check both which message came and
    // how often.
    std::vector<int> shown;
    void ShowStopMessage(int textId) override { shown.push_back(textId); }
};

int CountTexts(const CMeasure& measure) {
    // The list is held in a local, so begin and end belong to the same container even if GetChunks
    // returns a new one on each call.
    const auto chunks = measure.GetChunks();
    return static_cast<int>(std::count_if(chunks.begin(), chunks.end(),
                                          [](const CMeasureChunk* chunk) { return chunk->GetKind() == kTextKind; }));
}

// Hiding a staff on a line: where its texts go and which ossia staves go with it. Staves: the kinds listed; the
// staff hidden holds a text in its first bar.
TEST(SystemLayoutCommandsTest, HidingAStaffRescuesItsTextsAndTakesItsOssiasAlong) {
    struct TCase {
        std::string name;
        std::vector<std::int32_t> kinds;
        int hidden;
        int textGoesTo;  // -1: the text stays (there is no ordinary staff to take it)
        // Lists the staff that was hidden along with the ossia staves that went with it; a staff
        // not in the list must still be shown.
        std::vector<int> hiddenAfter;
    };
    constexpr std::int32_t N = CStaff::kNormal;
    constexpr std::int32_t A = CStaff::kOssiaAbove;
    constexpr std::int32_t B = CStaff::kOssiaBelow;
    // In {N, B, N} with staff 0 hidden, the text passes the ossia at index 1 and lands at 2. That
    // ossia belongs to staff 0 and is hidden too, which gives {0, 1}.
    const std::vector<TCase> cases = {
        {"the last entry hands its texts up", {N, N, N}, 2, 1, {2}},
        {"any other entry hands them down", {N, N, N}, 0, 1, {0}},
        {"down past an ossia staff", {N, B, N}, 0, 2, {0, 1}},
        {"ossias above and below go along, one beyond an ordinary staff stays", {A, N, B, N, A}, 1, 3, {0, 1, 2}},
        {"the only ordinary staff keeps its texts", {A, N}, 1, -1, {0, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLaidOutPart part(static_cast<int>(c.kinds.size()), c.kinds);
        part.score.Text(c.hidden, 0, 0x1000, {"dolce"}, 0);
        CSystemLayout& line = part.Line();
        // Each staff, ossias included, needs its row on the line, since the row is looked up below
        // and used without a check.
        ASSERT_EQ(line.GetStaffCount(), static_cast<int>(c.kinds.size()));
        CTestEditDocument& document = part.score.Document();
        // No Begin and End stand around this call, so the Undo below needs HideStaff to leave a
        // finished step of its own in the history.
        EXPECT_TRUE(line.FindStaffEntry(&part.score.Staff(c.hidden))->HideStaff(&document.m_recorder));
        // -1 is no measure index, so that case is skipped here.
        if (c.textGoesTo >= 0) {
            EXPECT_EQ(CountTexts(*part.System(0).GetMeasure(c.textGoesTo)), 1);
        }
        for (int staff = 0; staff < static_cast<int>(c.kinds.size()); ++staff) {
            const bool hidden = std::find(c.hiddenAfter.begin(), c.hiddenAfter.end(), staff) != c.hiddenAfter.end();
            EXPECT_EQ(part.System(0).GetMeasure(staff)->IsShown(), !hidden) << "staff " << staff;
            // Beyond the line the staff keeps its bars.
            EXPECT_TRUE(part.System(7).GetMeasure(staff)->IsShown() || part.Line().HoldsSystem(&part.System(7)));
        }
        ASSERT_TRUE(document.m_history.Undo());
        // After the undo the text must be back in the staff it was written in, wherever the
        // command had put it.
        EXPECT_EQ(CountTexts(*part.System(0).GetMeasure(c.hidden)), 1);
    }
}

// Inserting a staff: a hidden ordinary staff is shown again instead, an ossia above the first staff goes to index 0.
TEST(SystemLayoutCommandsTest, InsertingAStaffShowsAHiddenOneOrPlacesTheNewOne) {
    struct TCase {
        std::string name;
        std::vector<std::int32_t> kinds;
        int entryStaff;
        bool below;
        std::int32_t kind;
        int hideFirst;  // a staff hidden on the line before the insertion, or -1
        int expectedIndex;
        // The staff count of the whole part. It grows by one for a new staff and stays the same
        // when a hidden staff or a standing ossia is used instead.
        int expectedStaves;
    };
    // The bare numbers are ossia kinds: 0 is kNormal and 1 is kOssiaAbove. Of three staves, a new
    // one below staff 0 gets index 1, one above it gets 0, and one below staff 2 gets 3.
    const std::vector<TCase> cases = {
        {"a hidden staff below is shown", {0, 0, 0}, 0, true, CStaff::kNormal, 1, 1, 3},
        {"a shown staff below: a new one between", {0, 0, 0}, 0, true, CStaff::kNormal, -1, 1, 4},
        {"below the last staff: appended", {0, 0, 0}, 2, true, CStaff::kNormal, -1, 3, 4},
        {"above the first staff: at 0", {0, 0, 0}, 0, false, CStaff::kNormal, -1, 0, 4},
        {"an ossia above the first staff goes to index 0", {0, 0, 0}, 0, false, CStaff::kOssiaAbove, -1, 0, 4},
        {"an ossia below the last staff is appended", {0, 0, 0}, 2, true, CStaff::kOssiaBelow, -1, 3, 4},
        {"an ossia above reuses the one standing there", {0, 1, 0}, 2, false, CStaff::kOssiaAbove, -1, 1, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLaidOutPart part(static_cast<int>(c.kinds.size()), c.kinds);
        if (c.hideFirst >= 0) {
            // The staff is hidden in all eight systems and the part laid out again, so the line
            // fetched below is built with the staff already hidden.
            for (int system = 0; system < 8; ++system)
                part.System(system).GetMeasure(c.hideFirst)->SetShown(false);
            part.Paginate();
        }
        CSystemLayout& line = part.Line();
        const CStaffLayout* entry = line.FindStaffEntry(&part.score.Staff(c.entryStaff));
        ASSERT_NE(entry, nullptr);
        CTestEditDocument& document = part.score.Document();
        document.m_recorder.Begin(44005);
        // The result may be a staff that existed before, so the checks below compare its index and
        // the staff count and not its identity.
        const CStaff* staff = line.InsertStaffNear(&document.m_recorder, *entry, c.below, c.kind, 0);
        document.m_recorder.End();
        ASSERT_NE(staff, nullptr);
        EXPECT_EQ(staff->GetIndex(), c.expectedIndex);
        EXPECT_EQ(part.score.Part().GetSystemManager()->GetStaffCount(), c.expectedStaves);
        EXPECT_EQ(staff->GetOssiaKind(), c.kind);
        // The shown state is checked for ordinary staves, where it proves that the case with a
        // hidden staff really brought it back.
        if (c.kind == CStaff::kNormal) {
            EXPECT_TRUE(part.System(0).GetMeasure(staff->GetIndex())->IsShown());
        }
    }
}

// Lines of 3 and 4 systems do not merge: the message is shown and nothing changes; lines of 4 and 4 merge.
TEST(SystemLayoutCommandsTest, LinesMergeOnlyWhenTheirSystemsPairUp) {
    TLaidOutPart part;
    for (int system : {3, 7})
        part.System(system).GetStartBarline()->SetParam(2, CBarlineChunk::kLayoutBreakPage);
    part.Paginate();
    CSystemLayout& three = part.LineAt(0, 0);
    ASSERT_EQ(three.GetSystemCount(), 3);
    ASSERT_EQ(part.LineAt(1, 0).GetSystemCount(), 4);
    const std::vector<std::uint8_t> before = SnapshotScore(part.score.Score());
    TScriptedMessages messages;
    // The question is put from both sides of the same pair, once downwards and once upwards. Each
    // refusal shows its message, hence two equal ids.
    EXPECT_FALSE(three.CanMergeWithNext(&messages));
    EXPECT_FALSE(part.LineAt(1, 0).CanMergeWithPrevious(&messages));
    EXPECT_EQ(messages.shown, (std::vector<int>{61471, 61471}));
    EXPECT_EQ(SnapshotScore(part.score.Score()), before);

    // Without a neighbouring line: the same refusal.
    TLaidOutPart alone;
    TScriptedMessages lonely;
    EXPECT_FALSE(alone.Line().CanMergeWithNext(&lonely));
    EXPECT_EQ(lonely.shown, std::vector<int>{61471});

    TLaidOutPart even;
    even.BreakLinesEvery(4);
    CSystemLayout& upper = even.LineAt(0, 0);
    // A null message service is enough here, because lines of equal length have no refusal to
    // show.
    ASSERT_TRUE(upper.CanMergeWithNext(nullptr));
    COperationRecorder& recorder = even.score.Document().m_recorder;
    recorder.Begin(44101);
    ASSERT_TRUE(upper.MergeWithNext(&recorder));
    recorder.End();
    // Eight systems in two lines of 4 pair up into 4. Each pair stacks the 3 staves of the upper
    // line on the 3 of the lower, which makes 6.
    EXPECT_EQ(even.score.Part().GetSystemManager()->GetSystemCount(), 4);
    EXPECT_EQ(even.score.Part().GetSystemManager()->GetStaffCount(), 6);
}

// A staff at index 100 or beyond has no row in the voice table and never loses a voice by it.
TEST(SystemLayoutCommandsTest, StavesFromIndexHundredStayOutOfTheVoiceTable) {
    CScoreBuilder score;
    // 101 staves have the indices 0 to 100: 99 is the last with a row in the table and 100 the
    // first without. One bar each is enough.
    score.AddPart(101, 1);
    for (int staff = 0; staff < 101; ++staff)
        score.Chord(staff, 0, 0x2000, CDurationChunk::kWhole, {kG4});
    score.Finish();
    score.Part().Paginate(false);
    CSystemLayout& line = *score.Part().GetPage(0)->GetLine(0);
    ASSERT_EQ(line.GetStaffCount(), 101);
    CSystemManager::TVoiceUsage table;
    line.CollectVoiceUsage(table);
    EXPECT_EQ(table[99][0], 1);
    // With all rows at 0 the table calls each voice it covers unused, so a voice that survives can
    // only be one the table does not reach.
    for (auto& row : table)
        row.fill(0);
    EXPECT_TRUE(line.DeleteUnusedVoices(nullptr, table, false));
    EXPECT_FALSE(score.Bar(99, 0).HasVoice(0));
    // Staff 100 has a note just like staff 99 but no row to read, so its voice must be kept and
    // the table must not be read past its end.
    EXPECT_TRUE(score.Bar(100, 0).HasVoice(0));
}

}  // namespace
}  // namespace corv::test
