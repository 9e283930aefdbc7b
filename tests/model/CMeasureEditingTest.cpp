// Editing a measure's chunk list: splitting a bar (positions stretched back over both halves, nothing lost at
// the content's edges, a multi-measure rest following the larger half), merging bars by their widths, and the
// repeat-last sign as one undo step, and deleting chunks by kind and range. Each edit is checked against the saved
// bytes: undo gives back those of before, redo those of after.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/COperationHistory.h"
#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/EditUndoCheck.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv::test {
namespace {

// The undo names the editor gives these edits.
constexpr std::int32_t kSplitBar = 44040;
constexpr std::int32_t kMergeSystems = 44101;

std::vector<std::int32_t> Positions(const CMeasure& measure) {
    std::vector<std::int32_t> positions;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        positions.push_back(chunk->GetPosition());
    return positions;
}

int CountChunks(const CSystem& system) {
    int count = 0;
    for (const CMeasure* measure : system.GetMeasures())
        count += measure ? static_cast<int>(measure->GetChunks().size()) : 0;
    return count;
}

CTestMark* AddMark(TScoreUndoFixture& f, CMeasure& measure, std::int32_t position) {
    auto* mark = new CTestMark(f.document.Next());
    mark->SetPosition(position);
    mark->AttachToMeasure(measure);
    return mark;
}

TEST(CMeasureEditingTest, SplittingAtTheMiddleStretchesBothHalvesOverTheBar) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CSystem* system = manager.GetSystem(1);
    AddMark(f, *system->GetMeasure(0), 0x2000);
    const std::int32_t x = system->GetLeftInset() + system->GetContentWidth() / 2;
    const std::int32_t width = system->GetScaledWidth();

    CheckEditUndoRedo(f, kSplitBar, [&] { return system->SplitAtWithUndo(x, &f.Recorder()) != nullptr; });
    const CSystem* added = manager.GetSystem(2);
    // Marks at 0x1000, 0x2000 and twice 0x4000, the rests at 0x6000.
    EXPECT_EQ(Positions(*system->GetMeasure(0)), (std::vector<std::int32_t>{0x2000, 0x4000}));
    EXPECT_EQ(Positions(*added->GetMeasure(0)), (std::vector<std::int32_t>{0, 0, 0x4000}));
    EXPECT_EQ(system->GetNominalWidth() + added->GetNominalWidth(), width);
    EXPECT_TRUE(added->GetMeasure(1)->IsShown());
}

TEST(CMeasureEditingTest, SplittingAtTheContentEdgesKeepsEveryChunk) {
    const struct {
        const char* name;
        bool atRightEdge;
        int leftCount;
    } cases[] = {
        {"left edge", false, 0},
        {"right edge", true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CSystem* system = f.part->GetSystemManager()->GetSystem(1);
        CMeasure* measure = system->GetMeasure(0);
        AddMark(f, *measure, 0x8000);
        const int chunks = CountChunks(*system);
        const std::int32_t x = system->GetLeftInset() + (c.atRightEdge ? system->GetContentWidth() : 0);
        f.Recorder().Begin(kSplitBar);
        CSystem* added = system->SplitAtWithUndo(x, &f.Recorder());
        ASSERT_TRUE(f.Recorder().End());
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(CountChunks(*system) + CountChunks(*added), chunks);
        EXPECT_EQ(static_cast<int>(measure->GetChunks().size()), c.leftCount);
        for (const CMeasureChunk* chunk : added->GetMeasure(0)->GetChunks())
            EXPECT_TRUE(chunk->GetPosition() >= 0 && chunk->GetPosition() <= 0x8000);
    }
}

TEST(CMeasureEditingTest, AMultiMeasureRestGoesWithTheLargerHalf) {
    const struct {
        const char* name;
        int quarters;  // x in quarters of the width
        int left, right;
    } cases[] = {
        {"split left of the middle", 1, 0, 4},
        {"split right of the middle", 3, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CSystem* system = f.part->GetSystemManager()->GetSystem(1);
        system->SetMultiRestCount(4);
        const std::int32_t x = system->GetScaledWidth() * c.quarters / 4;
        CheckEditUndoRedo(f, kSplitBar, [&] { return system->SplitAtWithUndo(x, &f.Recorder()) != nullptr; });
        const CSystem* added = f.part->GetSystemManager()->GetSystem(2);
        EXPECT_EQ(system->GetMultiRestCount(), c.left);
        EXPECT_EQ(added->GetMultiRestCount(), c.right);
    }
}

TEST(CMeasureEditingTest, MergingSqueezesBothContentsByTheirWidths) {
    const struct {
        const char* name;
        std::int32_t leftWidth, rightWidth, split;
    } cases[] = {
        {"equal widths", 2000, 2000, 0x4000},
        {"unequal widths", 1000, 3000, 0x2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CSystemManager& manager = *f.part->GetSystemManager();
        manager.GetSystem(1)->SetWidth(c.leftWidth);
        manager.GetSystem(2)->SetWidth(c.rightWidth);
        CMeasure* left = manager.GetSystem(1)->GetMeasure(0);
        CMeasure* right = manager.GetSystem(2)->GetMeasure(0);
        left->SetRepeatLast(true);
        std::vector<std::int32_t> expected;
        for (std::int32_t p : Positions(*left))
            expected.push_back(p * c.split / 0x8000);
        for (std::int32_t p : Positions(*right))
            expected.push_back(c.split + p * (0x8000 - c.split) / 0x8000);
        std::sort(expected.begin(), expected.end());

        CheckEditUndoRedo(f, kMergeSystems, [&] { return left->MergeWithUndo(*right, &f.Recorder(), false); });
        EXPECT_EQ(Positions(*left), expected);
        EXPECT_TRUE(right->GetChunks().empty());
        EXPECT_FALSE(left->IsRepeatLast());
    }
}

TEST(CMeasureEditingTest, MakingARepeatLastMeasureIsOneUndoStep) {
    TScoreUndoFixture f;
    CMeasure* measure = f.part->GetSystemManager()->GetSystem(2)->GetMeasure(1);
    measure->SetShown(false);
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    ASSERT_TRUE(measure->MakeRepeatLastWithUndo(&f.Recorder()));
    EXPECT_TRUE(measure->GetChunks().empty());
    EXPECT_TRUE(measure->IsShown());
    EXPECT_TRUE(measure->IsRepeatLast());
    EXPECT_EQ(f.History().GetEditCount(), 1);
    EXPECT_EQ(f.History().GetListNameIds(COperationHistory::kCommandUndo), std::vector<std::int32_t>{44086});
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(SnapshotScore(f.Score()), before);
}

TEST(CMeasureEditingTest, ADeletedMeasureHandsItsKeyToTheNextSystem) {
    // A lone measure deletion leaves its slot empty: the caller's edit (a system or staff deletion) fills the
    // grid again, so only the bytes are checked here.
    TScoreUndoFixture f(true);
    CSystemManager& manager = *f.part->GetSystemManager();
    CMeasure* next = manager.GetSystem(1)->GetMeasure(0);
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    f.Recorder().Begin(44003);
    ASSERT_TRUE(manager.GetSystem(0)->GetMeasure(0)->DeleteWithUndo(&f.Recorder()));
    ASSERT_TRUE(f.Recorder().End());
    ASSERT_TRUE(next->OwnsKeySignature());
    EXPECT_EQ(next->GetKeySignature()->GetCount(), 2);
    EXPECT_EQ(next->GetKeySignature()->GetKeyKind(), CKeySignatureChunk::kSharps);
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(SnapshotScore(f.Score()), before);
}

TEST(CMeasureEditingTest, ChunksAreDeletedByKindRangeAndPlace) {
    // The fixture's bar: marks at 0x1000, 0x4000 and 0x4000, a column of rests at 0x6000; here also a lone slur
    // anchor at 0x5000 and a mark at 0.
    const TKindCode mark = CTestMark::Kind();
    const struct {
        const char* name;
        TKindCode kind;
        std::int32_t from, to;
        bool withSpanParts, atZeroOnly;
        int deleted;
    } cases[] = {
        {"any kind over the bar, anchors kept", 0, 0, 0x8000, false, false, 5},
        {"any kind with the anchors", 0, 0, 0x8000, true, false, 6},
        {"marks from the middle on", mark, 0x4000, 0x8000, false, false, 2},
        {"a range starting before the bar counts from 0", mark, -0x100, 0x1000, false, false, 2},
        {"at 0 only", 0, 0, 0x8000, false, true, 1},
        {"columns only", kVerticalEventKind, 0, 0x9000, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CMeasure* measure = f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
        AddMark(f, *measure, 0);
        auto* anchor = new CLongChunkEnd(kSlurStartKind, f.document.Next());
        anchor->SetPosition(0x5000);
        anchor->AttachToMeasure(*measure);
        measure->SortChunks();
        const int before = static_cast<int>(measure->GetChunks().size());
        int deleted = 0;
        CheckEditUndoRedo(f, kSplitBar, [&] {
            deleted = measure->DeleteChunksWithUndo(&f.Recorder(), c.kind, c.from, c.to, c.withSpanParts, c.atZeroOnly);
            return deleted > 0;
        });
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(static_cast<int>(measure->GetChunks().size()), before - c.deleted);
    }
}

TEST(CMeasureEditingTest, OtherKindsAndHiddenTempoMarksAreDeleted) {
    TScoreUndoFixture f;
    CMeasure* measure = f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
    measure->SetRepeatLast(true);
    CheckEditUndoRedo(f, kSplitBar, [&] {
        const TKindCode kept[] = {CTestMark::Kind()};
        return measure->DeleteChunksNotOfKindsWithUndo(&f.Recorder(), kept) == 1;
    });
    EXPECT_FALSE(measure->IsRepeatLast());
    EXPECT_FALSE(measure->HasChunkOfKind(kVerticalEventKind));
    EXPECT_EQ(measure->GetChunks().size(), 3U);

    CTempoMarkChunk* shown = InsertTempoMark(nullptr, *measure, 0x2000, f.document.Next());
    CTempoMarkChunk* hidden = InsertTempoMark(nullptr, *measure, 0x3000, f.document.Next());
    TTempoMarkData data = hidden->GetData();
    data.display = false;
    hidden->SetData(data);
    const TObjectId hiddenId = hidden->GetId();
    CheckEditUndoRedo(f, kSplitBar, [&] { return measure->DeleteHiddenTempoMarksWithUndo(&f.Recorder()) == 1; });
    EXPECT_EQ(measure->FindChunkById(hiddenId), nullptr);
    EXPECT_EQ(measure->FindChunkById(shown->GetId()), shown);
}

TEST(CMeasureEditingTest, DurationBitsGiveTheValueAndItsDots) {
    constexpr int kSixtyFourth = 8;
    // Every bit from the breve down: seven dots, more than a chunk can carry.
    const struct {
        std::uint32_t bits;
        int code, dots;
    } cases[] = {
        {0x180, CDurationChunk::kHalf, 1},
        {0x1C0, CDurationChunk::kHalf, 2},
        {0, CDurationChunk::kQuarter, 0},
        {0x7, CDurationChunk::kQuarter, 0},
        {0x400, CDurationChunk::kBreve, 0},
        {0x8, kSixtyFourth, 0},
        {0x7F8, CDurationChunk::kBreve, CDurationChunk::kMaxDots},
        {0x140, CDurationChunk::kHalf, 0},
        {0xC0, CDurationChunk::kQuarter, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        int code = -1;
        int dots = -1;
        CMeasure::DecodeDurationBits(c.bits, code, dots);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(dots, c.dots);
    }
}

// Notes added by time fraction find the event at that time or make one, join a chord of the same value and
// dots, and are refused where the voice holds something else. Every add undoes to the bytes of before.
TEST(CMeasureEditingTest, NotesAreAddedAtAFractionOfTheBar) {
    TScoreUndoFixture f;
    CMeasure* measure = f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
    measure->ClearAllChunks(nullptr, false);
    auto* clef = new CClefChunk(f.document.Next());
    clef->AttachToMeasure(*measure);
    measure->SortChunks();
    measure->GetStaff()->PropagateClefs();
    const auto eventAt = [&](std::int32_t time) -> CVerticalEventChunk* {
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
            if (event && event->GetTime() == time)
                return event;
        }
        return nullptr;
    };
    const struct {
        const char* name;
        double fraction;
        std::uint32_t bits;
        int voice;
        std::int32_t key;
        int chordNotes;  // notes of the chord taking the note; 0 when refused
        int dots;
    } cases[] = {
        {"a new event half way", 0.5, 0x80, 1, 60, 1, 0},
        {"the same chord takes a second note", 0.5, 0x80, 1, 64, 2, 0},
        {"another value in the same voice", 0.5, 0x100, 1, 67, 0, 0},
        {"a dotted half in a free voice", 0.5, 0x180, 2, 55, 1, 1},
        {"a dotted half where a plain one is asked", 0.5, 0x100, 2, 57, 0, 0},
        {"an eighth at the start", 0.0, 0x40, 0, 69, 1, 0},
        {"no fifth voice", 0.5, 0x80, 4, 60, 0, 0},
        {"a fraction past the bar", 1.5, 0x80, 0, 60, 0, 0},
        {"a key past the MIDI range", 0.5, 0x80, 3, 128, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t key = c.key;
        if (c.chordNotes == 0) {
            const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
            f.Recorder().Begin(kSplitBar);
            EXPECT_EQ(measure->AddNoteAtFraction(&f.Recorder(), key, c.fraction, c.bits, c.voice), nullptr);
            f.Recorder().End();
            EXPECT_EQ(SnapshotScore(f.Score()), before);
            continue;
        }
        TObjectId added = 0;
        CheckEditUndoRedo(f, kSplitBar, [&] {
            const CNoteChunk* note = measure->AddNoteAtFraction(&f.Recorder(), key, c.fraction, c.bits, c.voice);
            added = note ? note->GetId() : 0;
            return note != nullptr;
        });
        // The event of the note redo made again; its time is derived state, which the bar's time pass
        // recomputes after an edit and redo does not restore.
        const auto time = static_cast<std::int32_t>(0x2A000 * c.fraction);
        CVerticalEventChunk* event = nullptr;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            auto* candidate = dynamic_cast<CVerticalEventChunk*>(chunk);
            const auto* held = candidate ? dynamic_cast<const CStemChunk*>(candidate->GetVoiceChunk(c.voice)) : nullptr;
            if (held && held->GetNotes().back()->GetId() == added)
                event = candidate;
        }
        ASSERT_NE(event, nullptr);
        event->SetTime(time);
        auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(c.voice));
        ASSERT_NE(chord, nullptr);
        EXPECT_EQ(static_cast<int>(chord->GetNotes().size()), c.chordNotes);
        EXPECT_EQ(chord->GetDots(), c.dots);
        EXPECT_EQ(chord->GetNotes().back()->GetMidiKey(false), key);
        EXPECT_EQ(eventAt(time), event);
    }
    // The clef, the event at the start and the one half way with its two chords.
    EXPECT_EQ(measure->GetChunks().size(), 3U);
}

}  // namespace
}  // namespace corv::test
