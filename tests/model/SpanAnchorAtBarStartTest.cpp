// An anchor sent just before a bar's first column (a marking that starts on the bar's first note) cannot stand
// before 0: it stands at 0, ahead of the column, so the marking still covers that note. Each edit is one undo
// step that gives back the saved bytes, and the saved bar reads back as it was, so a second save changes nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "model/CLongChunkData.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreClipboard.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CTupletChunkData.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ReopenedScore.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kEditName = 44164;

// One staff of two bars of eighths: the first at 0, 0x2000 and 0x4000, the second at 0x1000 and 0x3000; after
// an empty bar when `emptyFirst` is set.
struct TEighths {
    CScoreBuilder b;
    std::vector<CStemChunk*> chords[2];

    explicit TEighths(bool emptyFirst = false) {
        const int first = emptyFirst ? 1 : 0;
        b.AddPart(1, first + 2);
        for (std::int32_t position : {0, 0x2000, 0x4000})
            chords[0].push_back(&b.Chord(0, first, position, 5, {kB4}));
        for (std::int32_t position : {0x1000, 0x3000})
            chords[1].push_back(&b.Chord(0, first + 1, position, 5, {kC5}));
        b.Finish();
    }

    COperationRecorder& Recorder() { return b.Document().m_recorder; }
};

// The kinds and positions of the saved chunks of a bar, in list order.
std::vector<std::pair<TKindCode, std::int32_t>> SavedChunks(const CMeasure& bar) {
    std::vector<std::pair<TKindCode, std::int32_t>> chunks;
    for (const CMeasureChunk* chunk : bar.GetChunks()) {
        if (CMeasure::IsSavedChunk(*chunk))
            chunks.emplace_back(chunk->GetKind(), chunk->GetPosition());
    }
    return chunks;
}

// The score saved and read back into a new score: the saved chunks of the bar there.
std::vector<std::pair<TKindCode, std::int32_t>> ReloadedBar(CScore& saved, int bar) {
    CReopenedScore reopened(saved);
    EXPECT_EQ(reopened.Status(), ScoreLoadStatus::Loaded);
    CScore& score = reopened.Score();
    auto* part = dynamic_cast<CPart*>(score.GetPartCount() == 1 ? score.GetPart(0) : nullptr);
    const CSystem* system = part ? part->GetSystemManager()->GetSystem(bar) : nullptr;
    const CMeasure* measure = system ? system->GetMeasure(0) : nullptr;
    EXPECT_NE(measure, nullptr);
    return measure ? SavedChunks(*measure) : std::vector<std::pair<TKindCode, std::int32_t>>{};
}

TEST(SpanAnchorAtBarStart, AStartSentBeforeTheBarStandsAtZeroAheadOfTheFirstColumn) {
    using TSetUp = std::function<CLongChunkData*(TEighths&)>;
    using TEdit = std::function<CLongChunkData*(TEighths&, CLongChunkData*)>;
    const auto slurOverBar = [](int bar) -> TSetUp {
        return [bar](TEighths& f) { return &f.b.Slur(0, *f.chords[bar][bar == 0 ? 1 : 0], *f.chords[bar].back()); };
    };
    const struct {
        const char* name;
        int bar;
        TSetUp setUp;  // outside the history; the marking the edit works on, or null
        TEdit edit;    // one undo step; answers the marking that starts on the bar's first note
        std::size_t tupletMembers;
        bool emptyFirst = false;  // an empty bar before the bars of eighths
    } cases[] = {
        {"a triplet made over the bar's first three eighths", 0, [](TEighths&) -> CLongChunkData* { return nullptr; },
         [](TEighths& f, CLongChunkData*) -> CLongChunkData* {
             CMeasure& bar = f.b.Bar(0, 0);
             return CAnchoredSpanData::CreateWithUndo(f.Recorder(), kTupletDataKind, 0, bar, -1, bar, 0x4001);
         },
         3},
        {"a slur's start relocated to the bar's first note", 0, slurOverBar(0),
         [](TEighths& f, CLongChunkData* slur) -> CLongChunkData* {
             return f.b.Bar(0, 0).RelocateSpanAnchorWithUndo(&f.Recorder(), *slur->GetStartAnchor(), nullptr) ? slur
                                                                                                              : nullptr;
         },
         0},
        {"a tuplet's first column moved to the bar's start takes its start along", 1,
         [](TEighths& f) -> CLongChunkData* {
             f.b.Tuplet(0, {f.chords[1].begin(), f.chords[1].end()}, 3, 2);
             return dynamic_cast<CTupletChunkData*>(f.chords[1][0]->GetTuplet(0));
         },
         [](TEighths& f, CLongChunkData* tuplet) -> CLongChunkData* {
             return f.chords[1][0]->GetVerticalEvent()->SetPositionWithUndo(&f.Recorder(), 0) ? tuplet : nullptr;
         },
         2},
        {"a tuplet's start relocated out of an empty bar to the next bar's first note", 1,
         [](TEighths&) -> CLongChunkData* { return nullptr; },
         [](TEighths& f, CLongChunkData*) -> CLongChunkData* {
             CMeasure& empty = f.b.Bar(0, 0);
             CMeasure& bar = f.b.Bar(0, 1);
             CLongChunkData* tuplet =
                 CAnchoredSpanData::CreateWithUndo(f.Recorder(), kTupletDataKind, 0, empty, 0x2000, bar, 0x4001);
             return tuplet && empty.RelocateSpanAnchorWithUndo(&f.Recorder(), *tuplet->GetStartAnchor(), nullptr)
                        ? tuplet
                        : nullptr;
         },
         3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEighths f(c.emptyFirst);
        CTestEditDocument& document = f.b.Document();
        CMeasure& bar = f.b.Bar(0, c.bar);
        CLongChunkData* given = c.setUp(f);
        const std::vector<std::uint8_t> before = SnapshotScore(f.b.Score());
        document.m_recorder.Begin(kEditName);
        CLongChunkData* marking = c.edit(f, given);
        ASSERT_NE(marking, nullptr);
        ASSERT_TRUE(document.m_recorder.End());

        CLongChunkEnd* start = marking->GetStartAnchor();
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->GetMeasure(), &bar);
        EXPECT_EQ(start->GetPosition(), 0);
        const CMeasureChunk* firstColumn = bar.FindFirstChunkOfKind(kVerticalEventKind);
        ASSERT_NE(firstColumn, nullptr);
        EXPECT_EQ(firstColumn->GetPosition(), 0);
        EXPECT_LT(bar.IndexOfChunk(*start), bar.IndexOfChunk(*firstColumn));
        if (auto* tuplet = dynamic_cast<CTupletChunkData*>(marking)) {
            EXPECT_EQ(tuplet->GetMembers().size(), c.tupletMembers);
        }
        EXPECT_EQ(CheckScoreGrid(f.b.Part()), std::vector<std::string>{});

        // What is saved reads back as the same bar.
        EXPECT_EQ(ReloadedBar(f.b.Score(), c.bar), SavedChunks(bar));
        const TObjectId markingId = marking->GetId();
        const std::vector<std::uint8_t> after = SnapshotScore(f.b.Score());
        ASSERT_TRUE(document.m_history.Undo());
        EXPECT_EQ(SnapshotScore(f.b.Score()), before);
        EXPECT_EQ(CheckScoreGrid(f.b.Part()), std::vector<std::string>{});
        ASSERT_TRUE(document.m_history.Redo());
        EXPECT_EQ(SnapshotScore(f.b.Score()), after);
        EXPECT_EQ(CheckScoreGrid(f.b.Part()), std::vector<std::string>{});
        marking = bar.GetStaff()->FindSpanningDataById(markingId);
        ASSERT_NE(marking, nullptr);
        ASSERT_NE(marking->GetStartAnchor(), nullptr);
        EXPECT_LT(bar.IndexOfChunk(*marking->GetStartAnchor()), bar.IndexOfChunk(*firstColumn));
    }
}

// Copying bars pulls a marking that starts before them to their first note: when that note stands at the start
// of its bar, the copied start stands at 0 ahead of it, and a tuplet keeps the note.
TEST(SpanAnchorAtBarStart, ACopiedTupletStartingBeforeTheCopiedBarsKeepsTheirFirstNote) {
    TEighths f(true);
    CMeasure& empty = f.b.Bar(0, 0);
    f.Recorder().Begin(kEditName);
    ASSERT_NE(CAnchoredSpanData::CreateWithUndo(f.Recorder(), kTupletDataKind, 0, empty, 0x2000, f.b.Bar(0, 1), 0x4001),
              nullptr);
    ASSERT_TRUE(f.Recorder().End());
    f.b.Bar(0, 1).SelectMeasure();
    ASSERT_EQ(CScoreClipboard::CountMarkedParts(f.b.Score()), 1);
    CScoreClipboard clipboard;
    clipboard.CopySelection(f.b.Part(), false, false);
    ASSERT_TRUE(clipboard.HasContent());

    const CStaff& staff = *clipboard.GetPart()->GetSystemManager()->GetStaff(0);
    ASSERT_EQ(staff.GetSpanningData().size(), 1U);
    auto* tuplet = dynamic_cast<CTupletChunkData*>(staff.GetSpanningData().front());
    ASSERT_NE(tuplet, nullptr);
    const CLongChunkEnd* start = tuplet->GetStartAnchor();
    ASSERT_NE(start, nullptr);
    const auto* bar = dynamic_cast<const CMeasure*>(start->GetMeasure());
    ASSERT_NE(bar, nullptr);
    const CMeasureChunk* firstColumn = bar->FindFirstChunkOfKind(kVerticalEventKind);
    ASSERT_NE(firstColumn, nullptr);
    EXPECT_EQ(firstColumn->GetPosition(), 0);
    EXPECT_EQ(start->GetPosition(), 0);
    EXPECT_LT(bar->IndexOfChunk(*start), bar->IndexOfChunk(*firstColumn));
    EXPECT_EQ(tuplet->GetMembers().size(), 3U);
}

}  // namespace
}  // namespace corv::test
