// Editing a measure's chunk list: splitting a bar (positions stretched back over both halves, nothing lost at
// the content's edges, a multi-measure rest following the larger half), merging bars by their widths, and the
// repeat-last sign as one undo step, and deleting chunks by kind and range. Each edit is checked against the saved
// bytes: undo gives back those of before, redo those of after.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/COperationHistory.h"
#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/CPasteAssociations.h"
#include "model/EditUndoCheck.h"
#include "model/MeasureContent.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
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

// A note the clef in force cannot spell is refused before anything is recorded, so the caller's group holds no
// half of the edit: no clef on the staff, a tablature clef, a percussion key the drum map lacks. A clef later
// in the bar does not help a note before it.
TEST(CMeasureEditingTest, ANoteTheClefCannotSpellRecordsNothing) {
    const struct {
        const char* name;
        std::int32_t clefKind;  // 0: no clef
        std::int32_t clefPosition;
        std::int32_t key;
    } cases[] = {
        {"no clef on the staff", 0, 0, 60},
        {"a tablature clef", CClefChunk::kTablature, 0, 60},
        {"a key the drum map lacks", CClefChunk::kPercussion, 0, 5},
        {"a clef after the note", CClefChunk::kTreble, 0x6000, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        for (int staff = 0; staff < TScoreUndoFixture::kStaves; ++staff) {
            for (CSystem* system : f.part->GetSystemManager()->GetSystems())
                system->GetMeasure(staff)->ClearAllChunks(nullptr, false);
        }
        CMeasure* measure = f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
        if (c.clefKind != 0) {
            auto* clef = new CClefChunk(f.document.Next());
            clef->SetClefKind(c.clefKind);
            clef->SetPosition(c.clefPosition);
            clef->AttachToMeasure(*measure);
            measure->SortChunks();
            measure->GetStaff()->PropagateClefs();
        }
        const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
        const int edits = f.History().GetEditCount();
        f.Recorder().Begin(kSplitBar);
        EXPECT_EQ(measure->AddNoteAtFraction(&f.Recorder(), c.key, 0.25, 0x80, 0), nullptr);
        f.Recorder().End();
        EXPECT_EQ(f.History().GetEditCount(), edits);
        EXPECT_EQ(SnapshotScore(f.Score()), before);
    }
}

// Rests are added by time fraction into a free voice of the event at that time, or of a new event; a filled
// slot refuses and records nothing. Each add undoes to the bytes of before and redoes to those of after.
TEST(CMeasureEditingTest, RestsAreAddedAtAFractionOfTheBar) {
    TScoreUndoFixture f;
    CMeasure* measure = f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
    measure->ClearAllChunks(nullptr, false);
    constexpr double kWholeRest = -1.0;  // AddWholeRest
    const struct {
        const char* name;
        double fraction;
        std::uint32_t bits;
        int voice;
        std::int32_t position;  // of the rest's event; -1 when refused
        int code, dots;
    } cases[] = {
        {"a whole rest half way", kWholeRest, 0, 0, 0x4000, CDurationChunk::kWhole, 0},
        {"a second whole rest in the same voice", kWholeRest, 0, 0, -1, 0, 0},
        {"a dotted quarter in a free voice of that event", 0.5, 0xC0, 1, 0x4000, CDurationChunk::kQuarter, 1},
        {"an eighth at a quarter of the bar", 0.25, 0x40, 2, 0x2000, CDurationChunk::kEighth, 0},
        {"no bits: a quarter", 0.75, 0, 0, 0x6000, CDurationChunk::kQuarter, 0},
        {"the filled voice at a quarter", 0.25, 0x80, 2, -1, 0, 0},
        {"no fifth voice", 0.5, 0x80, 4, -1, 0, 0},
        {"a fraction before the bar", -0.5, 0x80, 0, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto add = [&] {
            return c.fraction == kWholeRest ? measure->AddWholeRest(&f.Recorder())
                                            : measure->AddRestAtFraction(&f.Recorder(), c.fraction, c.bits, c.voice);
        };
        if (c.position < 0) {
            const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
            const int edits = f.History().GetEditCount();
            f.Recorder().Begin(kSplitBar);
            EXPECT_EQ(add(), nullptr);
            f.Recorder().End();
            EXPECT_EQ(f.History().GetEditCount(), edits);
            EXPECT_EQ(SnapshotScore(f.Score()), before);
            continue;
        }
        TObjectId added = 0;
        CheckEditUndoRedo(f, kSplitBar, [&] {
            const CRestChunk* rest = add();
            added = rest ? rest->GetId() : 0;
            return rest != nullptr;
        });
        const CRestChunk* rest = nullptr;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
            CDurationChunk* held = event ? event->GetVoiceChunk(c.voice) : nullptr;
            if (held && held->GetId() == added) {
                rest = dynamic_cast<const CRestChunk*>(held);
                // The event's time is derived state, recomputed by the bar's time pass after redo.
                event->SetTime(static_cast<std::int32_t>(std::int64_t{chunk->GetPosition()} * 0x2A000 / 0x8000));
            }
        }
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->GetPosition(), c.position);
        EXPECT_EQ(rest->GetDurationCode(), c.code);
        EXPECT_EQ(rest->GetDots(), c.dots);
    }
    // The events at a quarter, half way and three quarters.
    EXPECT_EQ(measure->GetChunks().size(), 3U);
}

// A measure with chords, rests and lyrics pasted into another staff's measure gives that measure the same
// content under new ids; undo gives back the bytes of before, redo those of after.
TEST(CMeasureEditingTest, APastedMeasureCarriesItsChordsRestsAndLyrics) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    CMeasure& source = *manager.GetSystem(1)->GetMeasure(0);
    auto* event = new CVerticalEventChunk(f.document.Next());
    event->SetPosition(0x3000);
    event->AttachToMeasure(source);
    event->SetGrace(true);
    auto* chord = new CStemChunk(f.document.Next(), CDurationChunk::kEighth, 1);
    int slot = 0;
    event->AddDurationChunk(*chord, slot);
    chord->AddNewNote(f.document.Next(), 0x88002, 0x80);
    chord->AddNewNote(f.document.Next(), 0x88006, 0);
    auto* rest = new CRestChunk(f.document.Next(), CDurationChunk::kHalf, 2);
    slot = 1;
    event->AddDurationChunk(*rest, slot);
    CLyricItem syllable;
    syllable.InitFromText("lo", CLyricItem::kHyphen, 1);
    event->SetLyric(1, syllable);
    source.SortChunks();
    CMeasure& target = *manager.GetSystem(1)->GetMeasure(2);
    target.ClearAllChunks(nullptr, false);
    ASSERT_NE(DescribeContent(source), DescribeContent(target));

    CheckEditUndoRedo(f, kSplitBar, [&] {
        CPasteAssociations associations;
        return source.PasteFrom(target, &f.Recorder(), associations, 0);
    });
    EXPECT_EQ(DescribeContent(target), DescribeContent(source));
    const auto* pasted = dynamic_cast<const CVerticalEventChunk*>(target.FindFirstChunkOfKind(kVerticalEventKind));
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted->GetId(), event->GetId());
}

// An offset of a bar goes on to the next system's measure; past the staff's last measure nothing is pasted
// and nothing recorded.
TEST(CMeasureEditingTest, APasteOffsetRunsIntoTheNextSystemsOrPastesNothing) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    const CMeasure& source = *manager.GetSystem(0)->GetMeasure(1);
    CMeasure& next = *manager.GetSystem(2)->GetMeasure(1);
    next.ClearAllChunks(nullptr, false);
    CheckEditUndoRedo(f, kSplitBar, [&] {
        CPasteAssociations associations;
        const bool pasted = source.PasteFrom(*manager.GetSystem(1)->GetMeasure(1), &f.Recorder(), associations,
                                             CMeasureChunk::kMaxPosition);
        EXPECT_EQ(associations.FindStaff(source.GetStaff()->GetId()), next.GetStaff());
        EXPECT_EQ(associations.Find(source.GetId()), &next);
        return pasted;
    });
    EXPECT_EQ(DescribeContent(next), DescribeContent(source));

    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    const int edits = f.History().GetEditCount();
    f.Recorder().Begin(kSplitBar);
    CPasteAssociations associations;
    EXPECT_FALSE(source.PasteFrom(*manager.GetSystem(3)->GetMeasure(1), &f.Recorder(), associations,
                                  CMeasureChunk::kMaxPosition));
    f.Recorder().End();
    EXPECT_EQ(f.History().GetEditCount(), edits);
    EXPECT_EQ(SnapshotScore(f.Score()), before);
}

// A pasted column that lands on one the target has at the same place hands its voices to it; one with a lyric
// keeps its own event, so the syllable is not lost.
TEST(CMeasureEditingTest, APastedColumnJoinsTheColumnAtItsPlaceUnlessItHasLyrics) {
    const struct {
        const char* name;
        int staff;  // staff 0's columns carry a lyric
        int events, voices;
    } cases[] = {
        {"joined", 1, 1, 2},
        {"kept apart for its lyric", 0, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CSystemManager& manager = *f.part->GetSystemManager();
        const CMeasure& source = *manager.GetSystem(1)->GetMeasure(c.staff);
        CMeasure& target = *manager.GetSystem(3)->GetMeasure(c.staff);
        const auto* column = dynamic_cast<const CVerticalEventChunk*>(source.FindFirstChunkOfKind(kVerticalEventKind));
        ASSERT_NE(column, nullptr);
        CPasteAssociations associations;
        CheckEditUndoRedo(f, kSplitBar,
                          [&] { return column->Paste(target, &f.Recorder(), associations, 0) != nullptr; });
        int events = 0;
        int voices = 0;
        for (const CMeasureChunk* chunk : target.GetChunks()) {
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
                ++events;
                voices = std::max(voices, event->CountVoices(false));
            }
        }
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(voices, c.voices);
    }
}

}  // namespace
}  // namespace corv::test
