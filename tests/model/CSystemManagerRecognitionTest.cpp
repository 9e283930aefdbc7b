// The system manager's finish of a recognised part: courtesy bars merged into their neighbours, unread ending
// numbers counted, clefs that repeat the clef in force removed and ossia pairs linked.

#include "model/CSystemManager.h"

#include <gtest/gtest.h>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "spans/COssiaChunkData.h"
#include "support/CTestEditDocument.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/MeasureChunkInsertion.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corv {
namespace {

// A recorder without history, as recognition finishes a part with.
struct CDirectFinish {
    explicit CDirectFinish(CPart& part) : recorder(nullptr, nullptr, part.GetIdCounter()) { recorder.Begin(0); }
    ~CDirectFinish() { recorder.End(); }
    COperationRecorder recorder;
};

// A part of `staves` staves and `bars` bars of 3000 page units in a document's score (the operations the
// finish runs find their objects through it), every measure shown.
CPart& Bars(test::CTestEditDocument& document, int bars, int staves = 1) {
    CPart& part = test::AddGridPart(document, staves, bars);
    for (CSystem* system : part.GetSystemManager()->GetSystems()) {
        system->SetWidth(3000);
        for (CMeasure* measure : system->GetMeasures())
            measure->SetShown(true);
    }
    return part;
}

// What a bar of the test holds: 'n' a note event, 'c' a clef, 'k' a key signature, 'r' the repeat-last sign.
void Fill(CPart& part, const std::vector<std::string>& bars) {
    CSystemManager& manager = *part.GetSystemManager();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        CMeasure& measure = *manager.GetSystem(static_cast<int>(i))->GetMeasure(0);
        for (char c : bars[i]) {
            if (c == 'n')
                InsertMeasureChunk(nullptr, measure, kVerticalEventKind, manager.NewId(), 0x4000);
            else if (c == 'c')
                InsertMeasureChunk(nullptr, measure, kClefKind, manager.NewId(), 0);
            else if (c == 'k')
                CKeySignatureChunk::InsertAt(measure, manager.NewId())->SetKey(2, CKeySignatureChunk::kSharps, false);
            else if (c == 'r')
                measure.SetRepeatLast(true);
        }
    }
}

std::string Shape(const CSystemManager& manager) {
    std::string shape;
    for (const CSystem* system : manager.GetSystems()) {
        shape += std::to_string(system->GetStartBarline()->GetBarlineKind()) + "[";
        std::map<TKindCode, int> kinds;
        system->CountKinds(kinds);
        shape += kinds.count(kVerticalEventKind) ? "n" : "";
        shape += kinds.count(kClefKind) ? "c" : "";
        shape += kinds.count(kKeySignatureKind) ? "k" : "";
        shape += "]";
    }
    return shape + std::to_string(manager.GetLastSystem()->GetEndBarline()->GetBarlineKind());
}

// Bars without a time column that a page shows at its line ends join their neighbours: the shape lists each
// bar's start barline kind, what it holds, and the last end barline's kind.
TEST(CSystemManagerRecognitionTest, CourtesyBarsJoinTheirNeighbours) {
    const struct {
        const char* name;
        std::vector<std::string> bars;
        std::vector<std::int32_t> kinds;  // start barline kinds of the bars, then the last end barline's
        std::string shape;
    } cases[] = {
        {"a courtesy key joins the bar before it, keeping its barline", {"n", "k", "n"}, {1, 2, 1, 3}, "1[n]2[nk]3"},
        {"a clef before a left repeat joins the bar it opens", {"n", "c", "n"}, {1, 3, 4, 1}, "1[n]8[nc]1"},
        {"... its start barline 2 joins the repeat as 7", {"n", "c", "n"}, {1, 2, 4, 1}, "1[n]7[nc]1"},
        {"... 5 as 6", {"n", "c", "n"}, {1, 5, 4, 1}, "1[n]6[nc]1"},
        {"... any other as the left repeat itself", {"n", "c", "n"}, {1, 1, 4, 1}, "1[n]4[nc]1"},
        {"a clef before a plain barline stays", {"n", "c", "n"}, {1, 2, 1, 1}, "1[n]2[c]1[n]1"},
        {"a bar with notes stays", {"n", "nk", "n"}, {1, 2, 1, 1}, "1[n]2[nk]1[n]1"},
        {"an empty bar before a key joins the bar before it", {"n", "", "nk"}, {1, 2, 1, 1}, "1[n]2[nk]1"},
        {"an empty bar before no key stays", {"n", "", "n"}, {1, 2, 1, 1}, "1[n]2[]1[n]1"},
        {"the first bar has none before it", {"k", "n"}, {1, 1, 1}, "1[k]1[n]1"},
        {"a bar showing the repeat-last sign stays", {"n", "kr", "n"}, {1, 2, 1, 1}, "1[n]2[k]1[n]1"},
        {"a bar after the repeat-last sign stays", {"nr", "k", "n"}, {1, 2, 1, 1}, "1[n]2[k]1[n]1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestEditDocument document;
        CPart& part = Bars(document, static_cast<int>(c.bars.size()));
        Fill(part, c.bars);
        CSystemManager& manager = *part.GetSystemManager();
        for (int i = 0; i <= manager.GetSystemCount(); ++i) {
            CBarlineChunk* barline = i < manager.GetSystemCount() ? manager.GetSystem(i)->GetStartBarline()
                                                                  : manager.GetLastSystem()->GetEndBarline();
            barline->SetParam(0, c.kinds[static_cast<std::size_t>(i)]);
        }
        {
            CDirectFinish finish(part);
            EXPECT_TRUE(manager.MergeBarlines(&finish.recorder));
        }
        EXPECT_EQ(Shape(manager), c.shape);
        EXPECT_TRUE(test::CheckScoreGrid(part).empty());
        std::int32_t width = 0;
        for (const CSystem* system : manager.GetSystems())
            width += system->GetNominalWidth();
        EXPECT_EQ(width, 3000 * static_cast<std::int32_t>(c.bars.size())) << "joined bars keep both widths";
    }
}

// Endings whose numbers were not read (255) count on from the ending that closes where they open.
TEST(CSystemManagerRecognitionTest, UnreadEndingsAreNumberedInTurn) {
    const struct {
        const char* name;
        std::uint32_t first;                  // the part's first start barline
        std::vector<std::uint32_t> numbers;   // end barline of each bar
        std::vector<bool> closes;             // its ending-end flag
        std::vector<std::uint32_t> expected;  // end barline numbers after
    } cases[] = {
        {"one opening where none closes is the first", 0, {0, 255, 0}, {false, false, true}, {0, 1, 0}},
        {"each after a closing one plays the next pass",
         0,
         {255, 255, 255, 0, 255},
         {false, true, true, true, false},
         {1, 2, 4, 0, 1}},
        {"read numbers are kept and counted on from", 0, {2, 255, 0}, {false, true, true}, {2, 4, 0}},
        {"at the part's start", 255, {255, 0}, {true, true}, {2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestEditDocument document;
        CPart& part = Bars(document, static_cast<int>(c.numbers.size()));
        CSystemManager& manager = *part.GetSystemManager();
        manager.GetSystem(0)->GetStartBarline()->SetEndingNumbers(c.first);
        for (std::size_t i = 0; i < c.numbers.size(); ++i) {
            CBarlineChunk& barline = *manager.GetSystem(static_cast<int>(i))->GetEndBarline();
            barline.SetEndingNumbers(c.numbers[i]);
            barline.SetEndingEnd(c.closes[i]);
        }
        {
            CDirectFinish finish(part);
            EXPECT_TRUE(manager.NumberUnreadEndings(&finish.recorder));
        }
        std::vector<std::uint32_t> numbers;
        for (const CSystem* system : manager.GetSystems())
            numbers.push_back(system->GetEndBarline()->GetEndingNumbers());
        EXPECT_EQ(numbers, c.expected);
        EXPECT_NE(manager.GetSystem(0)->GetStartBarline()->GetEndingNumbers(), 255u);
    }
}

// A clef at a bar's start that repeats the clef in force goes; a change, a clef inside a bar and the first clef
// stay, each staff counted on its own.
TEST(CSystemManagerRecognitionTest, ClefsThatChangeNothingAreRemoved) {
    test::CTestEditDocument document;
    CPart& part = Bars(document, 4, 2);
    CSystemManager& manager = *part.GetSystemManager();
    const struct {
        int staff, system;
        std::int32_t position, kind;
        bool kept;
    } clefs[] = {
        {0, 0, 0, CClefChunk::kTreble, true},    {0, 1, 0, CClefChunk::kTreble, false},
        {0, 1, 0x4000, CClefChunk::kBass, true}, {0, 2, 0, CClefChunk::kBass, false},
        {0, 3, 0, CClefChunk::kTreble, true},    {1, 1, 0, CClefChunk::kTreble, true},
        {1, 2, 0, CClefChunk::kTreble, false},
    };
    std::vector<const CClefChunk*> made;
    for (const auto& c : clefs) {
        auto* clef = static_cast<CClefChunk*>(InsertMeasureChunk(
            nullptr, *manager.GetSystem(c.system)->GetMeasure(c.staff), kClefKind, manager.NewId(), c.position));
        ASSERT_NE(clef, nullptr);
        clef->SetClefKind(c.kind);
        made.push_back(clef);
    }
    {
        CDirectFinish finish(part);
        EXPECT_TRUE(manager.RemoveUselessClefs(&finish.recorder));
    }
    for (std::size_t i = 0; i < std::size(clefs); ++i) {
        SCOPED_TRACE(i);
        const CMeasure& measure = *manager.GetSystem(clefs[i].system)->GetMeasure(clefs[i].staff);
        bool found = false;
        for (const CMeasureChunk* chunk : measure.GetChunks())
            found |= chunk == made[i];
        EXPECT_EQ(found, clefs[i].kept);
    }
}

// Of two neighbouring ossia staves the upper hands its markings to the lower; an ossia beside a normal staff
// keeps its own.
TEST(CSystemManagerRecognitionTest, OssiaPairsShareTheLowerStaffsMarkings) {
    test::CTestEditDocument document;
    CPart& part = Bars(document, 2, 2);
    CSystemManager& manager = *part.GetSystemManager();
    std::vector<CStaff*> ossias;
    for (int index : {1, 2, 4}) {
        CStaff* staff = manager.CreateStaff(manager.NewId(), CStaff::kOssiaAbove, index);
        manager.CreateMeasuresForStaff(manager.IndexOfStaff(staff));
        (new COssiaChunkData(manager.NewId()))->SetStaff(staff);
        ossias.push_back(staff);
    }
    manager.LinkOssiaPairs();
    EXPECT_TRUE(ossias[0]->GetSpanningData().empty());
    EXPECT_EQ(ossias[1]->GetSpanningData().size(), 2u);
    EXPECT_EQ(ossias[2]->GetSpanningData().size(), 1u);
}

}  // namespace
}  // namespace corv
