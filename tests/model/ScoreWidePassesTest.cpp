// The editor's whole-score edits: each reaches every part, lands in the undo list as one step under its own name
// (or inside the caller's step), and undo gives back the saved bytes of before.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "base/COperationHistory.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

// The fixture's score with a second part; the first bar of each part holds two columns of one chord each.
struct TTwoParts {
    TScoreUndoFixture f;
    std::vector<CStemChunk*> chords;  // first part's two, then the second part's two

    TTwoParts(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
        TScoreUndoFixture& fx = f;
        CPart* second = f.Score().InsertPartAt(1, fx.document.Next(), fx.document.Next(), fx.document.Next(),
                                               fx.document.Next(), fx.document.Next(), fx.document.Next());
        for (const auto& [part, first, next] : {std::tuple{f.part, a, b}, {second, c, d}}) {
            CMeasure& bar = *part->GetSystemManager()->GetSystem(0)->GetMeasure(0);
            chords.push_back(f.AddChord(bar, 0x800, first));
            chords.push_back(f.AddChord(bar, 0x1800, next));
        }
    }

    // The velocity of each chord's first head; both heads always share it here.
    std::vector<std::int32_t> Velocities() const {
        std::vector<std::int32_t> out;
        for (const CStemChunk* chord : chords) {
            EXPECT_EQ(chord->GetNotes().front()->GetStoredVelocity(), chord->GetNotes().back()->GetStoredVelocity());
            out.push_back(chord->GetNotes().front()->GetStoredVelocity());
        }
        return out;
    }
};

// Runs the pass outside any transaction: it must record exactly one step named `undoName`, which undo takes
// back to the saved bytes of before and redo forward to those of after.
void CheckOwnUndoStep(TScoreUndoFixture& f, std::int32_t undoName, const std::function<bool()>& pass) {
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    const int edits = f.History().GetEditCount();
    ASSERT_TRUE(pass());
    ASSERT_EQ(f.History().GetEditCount(), edits + 1);
    EXPECT_EQ(f.History().GetListNameIds(COperationHistory::kCommandUndo).front(), undoName);
    const std::vector<std::uint8_t> after = SnapshotScore(f.Score());
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(SnapshotScore(f.Score()), before);
    ASSERT_TRUE(f.History().Redo());
    EXPECT_EQ(SnapshotScore(f.Score()), after);
}

TEST(ScoreWidePassesTest, VelocityPassesReachEveryPartInOneStep) {
    const struct {
        const char* name;
        std::function<bool(CScore&, COperationRecorder&)> pass;
        std::vector<std::int32_t> after;
    } cases[] = {
        // Each bar is drawn towards the middle of its own range: 70 in the first part, 70 in the second.
        {"normalised by half",
         [](CScore& s, COperationRecorder& r) { return s.NormalizeVelocityControllers(&r, 0.5); },
         {55, 86, 65, 76}},
        {"reset", [](CScore& s, COperationRecorder& r) { return s.ResetVelocityControllers(&r); }, {85, 85, 85, 85}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTwoParts score(40, 100, 60, 80);
        CheckOwnUndoStep(score.f, kUndoChangeVelocity, [&] { return c.pass(score.f.Score(), score.f.Recorder()); });
        EXPECT_EQ(score.Velocities(), c.after);
    }
}

TEST(ScoreWidePassesTest, VelocityPassesThatChangeNothingRecordNothing) {
    const struct {
        const char* name;
        std::function<bool(CScore&, COperationRecorder&)> pass;
    } cases[] = {
        {"factor 0", [](CScore& s, COperationRecorder& r) { return s.NormalizeVelocityControllers(&r, 0.0); }},
        {"factor 1", [](CScore& s, COperationRecorder& r) { return s.NormalizeVelocityControllers(&r, 1.0); }},
        {"reset when all are 85", [](CScore& s, COperationRecorder& r) { return s.ResetVelocityControllers(&r); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTwoParts score(85, 85, 85, 85);
        const std::vector<std::uint8_t> before = SnapshotScore(score.f.Score());
        EXPECT_FALSE(c.pass(score.f.Score(), score.f.Recorder()));
        EXPECT_EQ(score.f.History().GetEditCount(), 0);
        EXPECT_EQ(SnapshotScore(score.f.Score()), before);
    }
    // A column whose heads are 80 and 90 averages 85 but is not at 85 yet.
    TTwoParts uneven(85, 85, 85, 85);
    uneven.chords[0]->GetNotes()[0]->SetVelocity(80);
    uneven.chords[0]->GetNotes()[1]->SetVelocity(90);
    EXPECT_TRUE(uneven.f.Score().ResetVelocityControllers(&uneven.f.Recorder()));
    EXPECT_EQ(uneven.Velocities(), (std::vector<std::int32_t>{85, 85, 85, 85}));
}

TEST(ScoreWidePassesTest, TempoPassesDrawMarksTogetherOrDropTheHiddenOnes) {
    const struct {
        const char* name;
        std::function<bool(CScore&, COperationRecorder&)> pass;
        std::vector<std::int32_t> after;  // beats per minute of the marks left, in bar order
    } cases[] = {
        // Middle 120: 60 + truncate(30.5), 180 + truncate(-29.5); the lone mark of the second bar has no range.
        {"normalised by half",
         [](CScore& s, COperationRecorder& r) { return s.NormalizeTempoControllers(&r, 0.5); },
         {90, 151, 100}},
        {"reset", [](CScore& s, COperationRecorder& r) { return s.ResetTempoControllers(&r); }, {180, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CSystemManager& manager = *f.part->GetSystemManager();
        for (const auto& [system, position, bpm, shown] :
             {std::tuple{0, 0x800, 60, false}, {0, 0x2000, 180, true}, {1, 0x800, 100, true}}) {
            auto* mark = new CTempoMarkChunk(f.document.Next());
            mark->SetData(TTempoMarkData{4, 0, bpm, shown});
            mark->SetPosition(position);
            mark->AttachToMeasure(*manager.GetSystem(system)->GetMeasure(1));
            manager.GetSystem(system)->GetMeasure(1)->SortChunks();
        }
        CheckOwnUndoStep(f, kUndoEditTempo, [&] { return c.pass(f.Score(), f.Recorder()); });
        std::vector<std::int32_t> left;
        for (int system : {0, 1}) {
            for (CMeasureChunk* chunk : manager.GetSystem(system)->GetMeasure(1)->GetChunks())
                if (const auto* mark = dynamic_cast<const CTempoMarkChunk*>(chunk))
                    left.push_back(mark->GetData().beatsPerMinute);
        }
        EXPECT_EQ(left, c.after);
    }
}

TEST(ScoreWidePassesTest, AllaBreveAtTheStartGivesHalfNoteSixty) {
    const struct {
        const char* name;
        std::int32_t numerator, denominator;  // numerator 0: no time signature
        bool adjusted;
    } cases[] = {
        {"2/2", 2, 2, true},  {"2 over an unset denominator", 2, 0, true}, {"4/4", 4, 4, false},
        {"2/4", 2, 4, false}, {"no time signature", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        if (c.numerator != 0)
            InsertTimeSignature(nullptr, f.document.Next(), *f.part->GetSystemManager()->GetSystem(0))
                ->SetSignature(c.numerator, c.denominator, true);
        const CScore::TDefaultTempo unchanged = f.Score().GetDefaultTempo();
        EXPECT_EQ(f.Score().AdjustDefaultTempo(&f.Recorder()), c.adjusted);
        const CScore::TDefaultTempo expected =
            c.adjusted ? CScore::TDefaultTempo{CScore::kHalfNoteCode, false, CScore::kAllaBreveTempo} : unchanged;
        EXPECT_EQ(f.Score().GetDefaultTempo(), expected);
    }
}

TEST(ScoreWidePassesTest, ScalingTheScoreScalesItsOwnTextStylesAndEveryPart) {
    TScoreUndoFixture f;
    CETextStyleMgr& styles = f.Score().GetTextStyles();
    const int own = styles.AddRecognitionStyle(41, false);
    const std::int32_t fixedHeight = styles.GetAt(0).lfHeight;
    const std::int32_t width = f.part->GetSystemManager()->GetSystem(1)->GetNominalWidth();
    CheckEditUndoRedo(f, 44000, [&] { return f.Score().ScaleAll(&f.Recorder(), 50); });
    EXPECT_EQ(f.Score().GetTextStyles().GetAt(own).lfHeight, -20) << "integer division, towards zero";
    EXPECT_EQ(f.Score().GetTextStyles().GetAt(0).lfHeight, fixedHeight);
    EXPECT_EQ(f.part->GetSystemManager()->GetSystem(1)->GetNominalWidth(), width / 2);
    EXPECT_FALSE(f.Score().ScaleAll(&f.Recorder(), 0));
}

TEST(ScoreWidePassesTest, EmptySystemsGoButThePartKeepsOne) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    const auto empty = [&](int index) {
        for (CMeasure* measure : manager.GetSystem(index)->GetMeasures())
            measure->ClearContentWithUndo(nullptr, false);
    };
    empty(1);
    empty(3);
    const TObjectId kept = manager.GetSystem(2)->GetId();
    CheckEditUndoRedo(f, 44000, [&] { return f.Score().CleanUpSystems(&f.Recorder()); });
    ASSERT_EQ(manager.GetSystemCount(), 2);
    EXPECT_EQ(manager.GetSystem(1)->GetId(), kept);
    EXPECT_FALSE(f.Score().CleanUpSystems(&f.Recorder())) << "nothing left to remove";

    empty(0);
    empty(1);
    EXPECT_TRUE(f.Score().CleanUpSystems(nullptr));
    EXPECT_EQ(manager.GetSystemCount(), 1);
}

// Guitar chords at the staff positions, one per system of the first staff, the first `selected` of them selected.
std::vector<CGuitarChordChunk*> AddGuitarChords(TScoreUndoFixture& f, const std::vector<std::uint32_t>& positions,
                                                std::size_t selected) {
    std::vector<CGuitarChordChunk*> chords;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        CMeasure& bar = *f.part->GetSystemManager()->GetSystem(static_cast<int>(i))->GetMeasure(0);
        auto* chord = new CGuitarChordChunk(f.document.Next());
        chord->SetPitch(positions[i]);
        chord->SetPosition(0x800);
        chord->AttachToMeasure(bar);
        bar.SortChunks();
        if (i < selected)
            chord->Select();
        chords.push_back(chord);
    }
    return chords;
}

std::vector<std::uint32_t> PositionsOf(const std::vector<CGuitarChordChunk*>& chords) {
    std::vector<std::uint32_t> out;
    for (const CGuitarChordChunk* chord : chords)
        out.push_back(chord->GetPitch());
    return out;
}

TEST(ScoreWidePassesTest, SymbolsOfAKindTakeTheSmallestStaffPosition) {
    const struct {
        const char* name;
        bool selectedOnly;
        std::vector<std::uint32_t> after;
    } cases[] = {
        {"all of them", false, {0x3000, 0x3000, 0x3000}},
        // The unselected lowest one neither moves nor counts.
        {"the selected ones", true, {0x4000, 0x4000, 0x3000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        const auto chords = AddGuitarChords(f, {0x5000, 0x4000, 0x3000}, 2);
        CheckEditUndoRedo(f, 44000,
                          [&] { return f.Score().AlignChunksOfKind(&f.Recorder(), kGuitarChordKind, c.selectedOnly); });
        EXPECT_EQ(PositionsOf(chords), c.after);
    }
    TScoreUndoFixture none;
    EXPECT_FALSE(none.Score().AlignChunksOfKind(&none.Recorder(), kGuitarChordKind, false)) << "no such symbol";
}

// The end of a recognition run (what the main job calls once the pages are merged): a score that starts in alla
// breve plays at half note = 60, and the guitar chords stand at one height.
TEST(ScoreWidePassesTest, FinishingRecognitionSetsTheTempoAndAlignsGuitarChords) {
    TScoreUndoFixture f;
    InsertTimeSignature(nullptr, f.document.Next(), *f.part->GetSystemManager()->GetSystem(0))
        ->SetSignature(2, 2, true);
    const auto chords = AddGuitarChords(f, {0x5000, 0x4000}, 0);
    f.Score().FinishRecognition(0);
    EXPECT_EQ(f.Score().GetDefaultTempo(), (CScore::TDefaultTempo{CScore::kHalfNoteCode, false, 60}));
    EXPECT_EQ(PositionsOf(chords), (std::vector<std::uint32_t>{0x4000, 0x4000}));
    EXPECT_EQ(f.History().GetEditCount(), 0) << "nothing of a recognition is undoable";
}

// A "dolce" text in `style` at 0x2000 of the bar, sorted into the bar's list.
CTextChunk* AddText(TScoreUndoFixture& f, CMeasure& bar, int style) {
    auto* text = new CTextChunk(f.document.Next());
    text->SetTextData(CTextData({"dolce"}, style));
    text->SetPosition(0x2000);
    text->AttachToMeasure(bar);
    bar.SortChunks();
    return text;
}

// A text in each of `styles` in the first bar of each of the two parts, part by part.
std::vector<CTextChunk*> AddTextsToBothParts(TScoreUndoFixture& f, std::initializer_list<int> styles) {
    std::vector<CTextChunk*> texts;
    for (int p = 0; p < 2; ++p) {
        CMeasure& bar = *dynamic_cast<CPart&>(f.Score().GetPart(p)->GetPartObject())
                             .GetSystemManager()
                             ->GetSystem(0)
                             ->GetMeasure(0);
        for (const int style : styles)
            texts.push_back(AddText(f, bar, style));
    }
    return texts;
}

TEST(ScoreWidePassesTest, TextsOfEveryPartAreMeasuredInTheirStylesAndSelectedOnesRestyled) {
    TTwoParts two(64, 64, 64, 64);
    TScoreUndoFixture& f = two.f;
    const int large = f.Score().GetTextStyles().AddRecognitionStyle(60, false);
    const std::vector<CTextChunk*> texts = AddTextsToBothParts(f, {1, large});
    CRecordingDeviceContext device;
    f.Score().PrepareLayout(device);
    for (const CTextChunk* text : texts)
        EXPECT_GT(text->GetMeasuredWidth(), 0);
    EXPECT_GT(texts[1]->GetMeasuredWidth(), texts[0]->GetMeasuredWidth()) << "the larger style measures wider";
    const auto* sung = dynamic_cast<const CVerticalEventChunk*>(
        f.part->GetSystemManager()->GetSystem(0)->GetMeasure(0)->GetChunks().back());
    ASSERT_NE(sung, nullptr);
    EXPECT_GT(sung->GetLyricWidth(0), 0) << "lyrics are measured too";
    EXPECT_EQ(f.part->GetPageCount(), 1) << "and the parts are paginated";

    // Selected texts of both parts take the style in one edit; the others keep theirs.
    texts[0]->Select();
    texts[2]->Select();
    CheckEditUndoRedo(f, kUndoChangeText, [&] { return f.Score().SetStyleOfSelectedTexts(&f.Recorder(), 3); });
    std::vector<int> styles;
    for (const CTextChunk* text : texts)
        styles.push_back(text->GetTextData().StyleIndex());
    EXPECT_EQ(styles, (std::vector<int>{3, large, 3, large}));
}

// After a style's font changed, the texts written in it measure themselves again, in every part; texts of other
// styles keep their sizes.
TEST(ScoreWidePassesTest, TheTextsOfAStyleAreMeasuredAgainAfterItsFontChanged) {
    TTwoParts two(64, 64, 64, 64);
    TScoreUndoFixture& f = two.f;
    CETextStyleMgr& styles = f.Score().GetTextStyles();
    const int changed = styles.AddRecognitionStyle(40, false);
    const int larger = styles.AddRecognitionStyle(120, false);
    const std::vector<CTextChunk*> texts = AddTextsToBothParts(f, {1, changed});
    CRecordingDeviceContext device;
    f.Score().MeasureTextExtents(device);
    std::vector<std::int32_t> widths;
    for (const CTextChunk* text : texts)
        widths.push_back(text->GetMeasuredWidth());

    styles.GetAt(changed) = styles.GetAt(larger);
    EXPECT_EQ(f.Score().RefreshTextsOfStyle(changed, device), 2);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        if (texts[i]->GetTextData().StyleIndex() == changed)
            EXPECT_GT(texts[i]->GetMeasuredWidth(), widths[i]);
        else
            EXPECT_EQ(texts[i]->GetMeasuredWidth(), widths[i]);
    }
    EXPECT_EQ(f.Score().RefreshTextsOfStyle(larger, device), 0);
}

// Measuring the texts also brings each bar's count of lyric lines up to date, in every part: a lyric line added
// to an event since counts, and every lyric item gets its width.
TEST(ScoreWidePassesTest, MeasuringTheTextsCountsTheLyricLinesOfEveryBar) {
    TTwoParts two(64, 64, 64, 64);
    std::vector<CVerticalEventChunk*> events;
    const auto bar = [](const CVerticalEventChunk* event) { return dynamic_cast<CMeasure*>(event->GetMeasure()); };
    for (const std::size_t chord : {std::size_t{0}, std::size_t{2}}) {
        CVerticalEventChunk* event = two.chords[chord]->GetVerticalEvent();
        ASSERT_NE(event, nullptr);
        for (const int line : {0, 1}) {
            CLyricItem item;
            item.InitFromText("la", ' ', line);
            ASSERT_TRUE(event->SetLyric(line, item));
        }
        events.push_back(event);
    }
    for (CVerticalEventChunk* event : events)
        EXPECT_EQ(bar(event)->GetLyricLineCount(), 0);

    CRecordingDeviceContext device;
    two.f.Score().MeasureTextExtents(device);
    for (CVerticalEventChunk* event : events) {
        EXPECT_EQ(bar(event)->GetLyricLineCount(), 2);
        for (const int line : {0, 1})
            EXPECT_GT(event->GetLyric(line).GetWidth(), 0) << line;
    }
}

// Texts in the first bar of systems 0 and 2; the style change reaches both systems through the part's manager.
TEST(ScoreWidePassesTest, ATextStyleChangeReachesTheTextsOfEverySystem) {
    const struct {
        const char* name;
        CSystemManager::TTextStyleChange change;
        int style;  // -1: the fixture's added style
        std::vector<int> after;
    } cases[] = {
        // Texts of the removed style fall back to style 0, selected or not; the others keep theirs.
        {"a style removed", CSystemManager::TTextStyleChange::kStyleRemoved, -1, {1, 0, 0, 1}},
        // Only the selected texts (the second and third) take the chosen style.
        {"a style chosen for the selection",
         CSystemManager::TTextStyleChange::kStyleChosenForSelection,
         3,
         {1, 3, 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        const int added = f.Score().GetTextStyles().AddRecognitionStyle(60, false);
        CSystemManager& manager = *f.part->GetSystemManager();
        std::vector<CTextChunk*> texts;
        for (const auto& [system, style, selected] :
             {std::tuple{0, 1, false}, {0, added, true}, {2, added, true}, {2, 1, false}}) {
            CTextChunk* text = AddText(f, *manager.GetSystem(system)->GetMeasure(0), style);
            if (selected)
                text->Select();
            texts.push_back(text);
        }
        const int style = c.style < 0 ? added : c.style;
        CheckEditUndoRedo(f, kUndoChangeText,
                          [&] { return manager.ApplyTextStyleChange(&f.Recorder(), c.change, style); });
        std::vector<int> styles;
        for (const CTextChunk* text : texts)
            styles.push_back(text->GetTextData().StyleIndex());
        EXPECT_EQ(styles, c.after);
    }
}

// The start positions of the vertical events of every measure of the system, in slot and chunk order.
std::vector<std::int32_t> EventPositions(const CSystem& system) {
    std::vector<std::int32_t> out;
    for (const CMeasure* measure : system.GetMeasures())
        for (const CMeasureChunk* chunk : measure->GetChunks())
            if (dynamic_cast<const CVerticalEventChunk*>(chunk) != nullptr)
                out.push_back(chunk->GetPosition());
    return out;
}

TEST(ScoreWidePassesTest, OnlySystemsHoldingASelectedBarAreRespaced) {
    TScoreUndoFixture f;
    CSystemManager& manager = *f.part->GetSystemManager();
    EXPECT_FALSE(f.Score().RespaceSelectedSystems(&f.Recorder())) << "no bar selected";
    EXPECT_EQ(f.History().GetEditCount(), 0);

    // One bar selected as a whole in system 1 (second staff) and one in system 3 (first staff).
    manager.GetSystem(1)->GetMeasure(1)->SelectMeasure();
    manager.GetSystem(3)->GetMeasure(0)->SelectMeasure();
    std::vector<std::vector<std::int32_t>> before;
    for (const CSystem* system : manager.GetSystems())
        before.push_back(EventPositions(*system));
    CheckEditUndoRedo(f, 44000, [&] { return f.Score().RespaceSelectedSystems(&f.Recorder()); });
    for (int i = 0; i < manager.GetSystemCount(); ++i) {
        SCOPED_TRACE(i);
        if (manager.GetSystem(i)->HasSelectedMeasure())
            EXPECT_NE(EventPositions(*manager.GetSystem(i)), before[static_cast<std::size_t>(i)]);
        else
            EXPECT_EQ(EventPositions(*manager.GetSystem(i)), before[static_cast<std::size_t>(i)]);
    }
    EXPECT_TRUE(manager.GetSystem(1)->HasSelectedMeasure());
    EXPECT_FALSE(manager.GetSystem(2)->HasSelectedMeasure());
}

TEST(ScoreWidePassesTest, RestsMoveClearOfStemsAgainInEveryPart) {
    // A rest beside the first chord of each part, its shift spoilt by hand after the column placed it.
    TTwoParts two(64, 64, 64, 64);
    std::vector<CRestChunk*> rests;
    std::vector<std::int32_t> placed;
    for (const std::size_t chord : {0u, 2u}) {
        CVerticalEventChunk* event = two.chords[chord]->GetVerticalEvent();
        auto* rest = new CRestChunk(two.f.document.Next(), CDurationChunk::kQuarter, 1);
        ASSERT_TRUE(rest->SetVerticalEvent(event));
        event->ResolveCollisions();
        rests.push_back(rest);
        placed.push_back(rest->GetHorizontalShift());
        rest->SetHorizontalShift(placed.back() + 7);
    }
    two.f.Score().ResolveRestCollisions();
    for (std::size_t i = 0; i < rests.size(); ++i)
        EXPECT_EQ(rests[i]->GetHorizontalShift(), placed[i]) << "part " << i;
}

}  // namespace
}  // namespace corv::test
