// Random edits of the score, its part, systems, staves, measures and measure symbols, with undo and redo, on
// the small score of ScoreUndoFixture: undo must give back the saved bytes from before each edit, redo those
// from after it, and the grid must stay sound throughout. One sequence has a fixed seed; the second takes a
// new seed every run (printed; CORV_UNDO_SEED=<seed> replays it).

#include <gtest/gtest.h>

#include <iostream>

#include "base/COperationRecorder.h"
#include "model/CScoreValueOperation.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"

namespace corv::test {
namespace {

constexpr std::uint32_t kFixedSeed = 20261213;
constexpr int kSteps = 2500;

int Pick(std::mt19937& random, int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

CPart& ThePart(CScore& score) {
    return dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
}

CSystemManager& Manager(CScore& score) {
    return *ThePart(score).GetSystemManager();
}

CBarlineChunk* AnyBarline(std::mt19937& random, CScore& score) {
    CSystem* system = Manager(score).GetSystem(Pick(random, Manager(score).GetSystemCount()));
    return Pick(random, 2) == 0 ? system->GetStartBarline() : system->GetEndBarline();
}

// A jump of a random barline, or null when that barline has none.
CJumpChunk* AnyJump(std::mt19937& random, CScore& score) {
    const CBarlineChunk* barline = AnyBarline(random, score);
    return barline->GetJumps().empty() ? nullptr
                                       : barline->GetJump(Pick(random, static_cast<int>(barline->GetJumps().size())));
}

CSystem* AnySystem(std::mt19937& random, CScore& score) {
    return Manager(score).GetSystem(Pick(random, Manager(score).GetSystemCount()));
}

CStaff* AnyStaff(std::mt19937& random, CScore& score) {
    return Manager(score).GetStaff(Pick(random, Manager(score).GetStaffCount()));
}

CMeasure* AnyMeasure(std::mt19937& random, CScore& score) {
    return AnySystem(random, score)->GetMeasure(Pick(random, Manager(score).GetStaffCount()));
}

// A symbol of a random measure, or null when that measure holds none.
CMeasureChunk* AnyChunk(std::mt19937& random, CScore& score) {
    CMeasure* measure = AnyMeasure(random, score);
    const auto chunks = measure->GetChunks();
    return chunks.empty() ? nullptr : chunks[static_cast<std::size_t>(Pick(random, static_cast<int>(chunks.size())))];
}

std::int32_t AnyPosition(std::mt19937& random) {
    // Few distinct positions, so that moves often land on a position another symbol already has.
    return 0x1000 * Pick(random, 9);
}

std::vector<TUndoAction> ScoreActions() {
    using R = std::mt19937;
    using Rec = COperationRecorder;
    return {
        {"title and composer",
         [](R& r, Rec& rec, CScore& s) {
             return s.SetTitleComposerWithUndo(&rec, "T" + std::to_string(Pick(r, 5)),
                                               "C" + std::to_string(Pick(r, 5)));
         }},
        {"first-edit flag", [](R& r, Rec& rec, CScore& s) { return s.SetParamWithUndo(&rec, 0, Pick(r, 2) == 1); }},
        {"default tempo",
         [](R& r, Rec& rec, CScore& s) {
             return s.SetDefaultTempoWithUndo(&rec, {3 + Pick(r, 3), Pick(r, 2) == 1, 60 + 10 * Pick(r, 10)});
         }},
        {"part name",
         [](R& r, Rec& rec, CScore& s) { return ThePart(s).SetNameWithUndo(&rec, "P" + std::to_string(Pick(r, 4))); }},
        {"part parameter",
         [](R& r, Rec& rec, CScore& s) { return ThePart(s).SetParamWithUndo(&rec, Pick(r, 4), Pick(r, 3) * 100); }},
        {"system width dragged",
         [](R& r, Rec& rec, CScore& s) {
             // Several resizes in one edit fold into one operation.
             CSystem* system = AnySystem(r, s);
             bool done = true;
             for (int i = 0, n = 1 + Pick(r, 4); i < n; ++i)
                 done = system->SetWidthWithUndo(&rec, 1000 + 250 * Pick(r, 8)) && done;
             return done;
         }},
        {"spacing parameter",
         [](R& r, Rec& rec, CScore& s) {
             return AnySystem(r, s)->SetSpacingParamWithUndo(&rec, Pick(r, 6), Pick(r, 4) * 50);
         }},
        {"multi-measure rest",
         [](R& r, Rec& rec, CScore& s) { return AnySystem(r, s)->SetMultiRestWithUndo(&rec, Pick(r, 4)); }},
        {"staff name",
         [](R& r, Rec& rec, CScore& s) {
             return AnyStaff(r, s)->SetNameAndAbbreviationWithUndo(&rec, "S" + std::to_string(Pick(r, 3)),
                                                                   "s" + std::to_string(Pick(r, 3)));
         }},
        {"staff template",
         [](R& r, Rec& rec, CScore& s) { return AnyStaff(r, s)->SetTemplateWithUndo(&rec, Pick(r, 3)); }},
        {"staff bracketing",
         [](R& r, Rec& rec, CScore& s) {
             return AnyStaff(r, s)->SetBracketingWithUndo(&rec, static_cast<std::uint32_t>(Pick(r, 8)));
         }},
        {"measure parameter",
         [](R& r, Rec& rec, CScore& s) {
             return AnyMeasure(r, s)->SetParamWithUndo(&rec, Pick(r, CMeasure::kParamCount), 600 + Pick(r, 4));
         }},
        {"measure shown",
         [](R& r, Rec& rec, CScore& s) { return AnyMeasure(r, s)->SetShownWithUndo(&rec, Pick(r, 2) == 1); }},
        {"repeat last measure",
         [](R& r, Rec& rec, CScore& s) { return AnyMeasure(r, s)->SetRepeatLastWithUndo(&rec, Pick(r, 2) == 1); }},
        {"symbol hidden",
         [](R& r, Rec& rec, CScore& s) {
             CMeasureChunk* chunk = AnyChunk(r, s);
             return chunk && chunk->SetHiddenWithUndo(&rec, Pick(r, 2) == 1);
         }},
        {"symbol dragged",
         [](R& r, Rec& rec, CScore& s) {
             CMeasureChunk* chunk = AnyChunk(r, s);
             if (!chunk)
                 return false;
             bool done = true;
             for (int i = 0, n = 1 + Pick(r, 3); i < n; ++i)
                 done = chunk->SetPositionWithUndo(&rec, AnyPosition(r)) && done;
             return done;
         }},
        {"symbol deleted",
         [](R& r, Rec& rec, CScore& s) {
             // Hidden first half of the time: the deletion records the un-hiding before itself.
             CMeasureChunk* chunk = AnyChunk(r, s);
             if (!chunk)
                 return false;
             if (Pick(r, 2) == 1 && !chunk->SetHiddenWithUndo(&rec, true))
                 return false;
             return chunk->Delete(&rec);
         }},
        {"barline parameter",
         [](R& r, Rec& rec, CScore& s) {
             const int index = Pick(r, CBarlineChunk::kParamCount);
             const std::int32_t values[] = {1 + Pick(r, 8), Pick(r, 2), Pick(r, 3), 2 + Pick(r, 3)};
             return AnyBarline(r, s)->SetParamWithUndo(&rec, index, values[index]);
         }},
        {"ending numbers",
         [](R& r, Rec& rec, CScore& s) {
             return AnyBarline(r, s)->SetAltRepeatNumWithUndo(&rec, static_cast<std::uint32_t>(Pick(r, 4)));
         }},
        {"ending end",
         [](R& r, Rec& rec, CScore& s) { return AnyBarline(r, s)->SetAltRepeatEndWithUndo(&rec, Pick(r, 2) == 1); }},
        {"jump inserted",
         [](R& r, Rec& rec, CScore& s) {
             return AnyBarline(r, s)->InsertJumpWithUndo(&rec, 1 + Pick(r, 12)) != nullptr;
         }},
        {"jump hidden",
         [](R& r, Rec& rec, CScore& s) {
             CJumpChunk* jump = AnyJump(r, s);
             return jump && jump->SetHiddenWithUndo(&rec, Pick(r, 2) == 1);
         }},
        {"jump dragged",
         [](R& r, Rec& rec, CScore& s) {
             CJumpChunk* jump = AnyJump(r, s);
             if (!jump)
                 return false;
             bool done = true;
             for (int i = 0, n = 1 + Pick(r, 3); i < n; ++i)
                 done = jump->SetPositionWithUndo(&rec, 0x8800E00 + 0x100 * static_cast<std::uint32_t>(Pick(r, 4)),
                                                  100 * Pick(r, 4)) &&
                        done;
             return done;
         }},
        {"jump deleted",
         [](R& r, Rec& rec, CScore& s) {
             CJumpChunk* jump = AnyJump(r, s);
             return jump && jump->Delete(&rec);
         }},
        {"system inserted",
         [](R& r, Rec& rec, CScore& s) {
             return Manager(s).InsertSystemWithUndo(&rec, Pick(r, Manager(s).GetSystemCount() + 1), Pick(r, 2) == 1) !=
                    nullptr;
         }},
        {"system deleted", [](R& r, Rec& rec, CScore& s) { return AnySystem(r, s)->DeleteWithUndo(&rec); }},
        {"nested edits",
         [](R& r, Rec& rec, CScore& s) {
             // Inner transactions of the commands a command calls land in the one outer edit.
             rec.Begin(44040);
             const bool first = AnyMeasure(r, s)->SetShownWithUndo(&rec, Pick(r, 2) == 1);
             CMeasureChunk* chunk = AnyChunk(r, s);
             const bool second = !chunk || chunk->Delete(&rec);
             return rec.End() && first && second;
         }},
        {"bars per line",
         [](R& r, Rec& rec, CScore& s) {
             // Pagination's changes to the shown flags are part of the edit, from the first layout on.
             CPart& part = ThePart(s);
             part.RepaginateRecorded(&rec);
             const int first = Pick(r, Manager(s).GetSystemCount() + 1) - 1;
             part.SetMeasuresPerLine(&rec, first, first + Pick(r, 4), Pick(r, 4));
             return true;
         }},
        {"empty lines",
         [](R& r, Rec& rec, CScore& s) {
             ThePart(s).AddEmptyLines(&rec, Pick(r, 3), Pick(r, 3));
             return true;
         }},
        {"first-line indent",
         [](R& r, Rec& rec, CScore& s) {
             ThePart(s).SetFirstLineIndent(&rec, 1000 * Pick(r, 3));
             return true;
         }},
        {"staff geometry of the part",
         [](R& r, Rec& rec, CScore& s) {
             ThePart(s).SetStaffGeometryAll(&rec, 100 * Pick(r, 3), 2000 + 100 * Pick(r, 3), 2000 + 50 * Pick(r, 3));
             return true;
         }},
        {"staff space of the part",
         [](R& r, Rec& rec, CScore& s) {
             ThePart(s).SetStaffSpaceAll(&rec, 500 + 50 * Pick(r, 4));
             return true;
         }},
        {"system layout copied",
         [](R& r, Rec& rec, CScore& s) {
             ThePart(s).CopySystemLayoutToAll(&rec, AnySystem(r, s));
             return true;
         }},
        {"time signatures unified",
         [](R& r, Rec& rec, CScore& s) {
             // Refused with an undo history: it must change nothing.
             (void)r;
             return ThePart(s).UnifyTimeSignatures(&rec);
         }},
        {"staves of a recognised part named",
         [](R& r, Rec& rec, CScore& s) {
             (void)r;
             ThePart(s).NameRecognisedStaves(&rec);
             return true;
         }},
        {"edit whose object goes in the middle",
         [](R& r, Rec& rec, CScore& s) {
             // The second change names a symbol the first one deleted: the recorder takes back the whole edit.
             CMeasureChunk* chunk = AnyChunk(r, s);
             if (!chunk)
                 return false;
             auto late = std::make_unique<COpHideChunk>(chunk, !chunk->IsHidden());
             AnySystem(r, s)->SetWidthWithUndo(&rec, 3333);
             chunk->Delete(&rec);
             return rec.Do(std::move(late));
         }},
    };
}

void RunSequence(std::uint32_t seed) {
    TScoreUndoFixture fixture;
    const TUndoRunResult result = RunUndoProperty(fixture.document, ScoreActions(), seed, kSteps);
    std::cout << "seed " << seed << ": " << result.edits << " edits, " << result.refusedEdits << " refused, "
              << result.undos << " undos, " << result.redos << " redos\n";
    EXPECT_EQ(result.failure, "");
    EXPECT_GT(result.edits, kSteps / 4);
    EXPECT_GT(result.undos, kSteps / 10);
    EXPECT_GT(result.redos, kSteps / 20);
}

TEST(ScoreOperationsPropertyTest, FixedSeed) {
    RunSequence(kFixedSeed);
}

TEST(ScoreOperationsPropertyTest, SeedOfThisRun) {
    const std::uint32_t seed = UndoPropertyRunSeed();
    std::cout << "this run's seed: " << seed << " (CORV_UNDO_SEED=" << seed << " replays it)\n";
    RunSequence(seed);
}

}  // namespace
}  // namespace corv::test
