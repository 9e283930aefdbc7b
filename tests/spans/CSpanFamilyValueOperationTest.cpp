// The families' own values set through the undo history: a tempo span's percentages, a hairpin's velocities,
// a trill's value and accidental, a tuplet's counts, label and heights, a slur's extension and curve points.
// Each edit is one step (named for it where it stands alone), undo gives back exactly the bytes from before,
// and without a history the value is set at once and nothing is recorded.

#include "spans/CSpanFamilyValueOperation.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/CMultiOperation.h"
#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/CTestEditDocument.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

// One staff of four bars with an accelerando, a hairpin, a trill, a tuplet and a slur.
class SpanFamilyValueTest : public testing::Test {
protected:
    void SetUp() override {
        m_part = &test::AddGridPart(m_document, 1, 4);
        m_accelerando = Add<CAccelerandoChunkData>(0, 0x1000, 1, 0x4000);
        m_hairpin = Add<CHairpinChunkData>(1, 0x2000, 2, 0x2000);
        m_trill = Add<CTrillChunkData>(0, 0x3000, 0, 0x7000);
        m_tuplet = Add<CTupletChunkData>(2, 0x1000, 2, 0x6000);
        m_tuplet->SetDataForCount(3);
        m_slur = Add<CSlurChunkData>(2, 0x1000, 3, 0x5000);
        Staff().RebuildSpanningMarkings();
    }

    CStaff& Staff() { return *m_part->GetSystemManager()->GetStaff(0); }

    template <typename T>
    T* Add(int startBar, std::int32_t start, int endBar, std::int32_t end) {
        auto* data = new T(m_document.Next());
        data->SetStaff(&Staff());
        for (const auto& [kind, bar, position] :
             {std::tuple{data->GetStartKind(), startBar, start}, std::tuple{data->GetEndKind(), endBar, end}}) {
            auto* anchor = new CLongChunkEnd(kind, m_document.Next());
            anchor->SetPosition(position);
            anchor->AttachToMeasure(*Staff().GetMeasure(bar));
            data->AttachAnchor(*anchor);
        }
        return data;
    }

    std::vector<std::uint8_t> Bytes() { return test::SnapshotScore(m_document.m_score); }

    // Every setter with the values it sets, the undo name of its own step (0: it runs in the caller's edit) and
    // a check that the value arrived.
    struct TSetter {
        const char* name;
        int undoName;
        std::function<bool(COperationRecorder*)> set;
        std::function<bool()> arrived;
    };
    std::vector<TSetter> Setters() {
        return {
            {"tempo percentages", 44108,
             [this](COperationRecorder* r) { return m_accelerando->SetBeginEndValuesWithUndo(r, 90, 140); },
             [this] { return m_accelerando->GetBeginValue() == 90 && m_accelerando->GetEndValue() == 140; }},
            {"velocities", 44104,
             [this](COperationRecorder* r) { return m_hairpin->SetBeginEndVelocityWithUndo(r, 20, 110); },
             [this] { return m_hairpin->GetBeginVelocity() == 20 && m_hairpin->GetEndVelocity() == 110; }},
            {"trill value", 44107, [this](COperationRecorder* r) { return m_trill->SetValueWithUndo(r, 0x47); },
             [this] { return m_trill->GetValue() == 7 && m_trill->GetStoredValue() == 0x47; }},
            {"trill accidental", 44078,
             [this](COperationRecorder* r) { return m_trill->SetAccidentalWithUndo(r, 0x20); },
             [this] { return m_trill->GetAccidental() == 0x20; }},
            {"slur extension", 44105,
             [this](COperationRecorder* r) { return m_slur->SetExtendDurationWithUndo(r, 60, false); },
             [this] { return m_slur->GetExtendDuration() == 60 && m_slur->IsExtendDisabled(); }},
            {"tuplet counts and label", 0,
             [this](COperationRecorder* r) { return m_tuplet->SetDataWithUndo(r, 7, 2, "7:2"); },
             [this] {
                 return m_tuplet->GetActualCount() == 7 && m_tuplet->GetNormalCount() == 2 &&
                        m_tuplet->GetLabel() == "7:2";
             }},
            {"tuplet end height", 0,
             [this](COperationRecorder* r) { return m_tuplet->SetPositionWithUndo(r, 1, 0x8801400); },
             [this] { return m_tuplet->GetPosition(1) == 0x8801400; }},
            {"slur start height", 0,
             [this](COperationRecorder* r) { return m_slur->SetEndHeightWithUndo(r, true, 0x8800400); },
             [this] { return m_slur->GetEndHeight(true) == 0x8800400; }},
            {"slur control point", 0,
             [this](COperationRecorder* r) {
                 return m_slur->SetPointWithUndo(r, 1, {300, -900});
             },
             [this] {
                 return m_slur->GetPoints()[1] == ArcPoint{300, -900};
             }},
        };
    }

    test::CTestEditDocument m_document;
    CPart* m_part = nullptr;
    CAccelerandoChunkData* m_accelerando = nullptr;
    CHairpinChunkData* m_hairpin = nullptr;
    CTrillChunkData* m_trill = nullptr;
    CTupletChunkData* m_tuplet = nullptr;
    CSlurChunkData* m_slur = nullptr;
};

TEST_F(SpanFamilyValueTest, EachSetterIsOneStepThatUndoRestoresExactly) {
    const std::vector<std::uint8_t> before = Bytes();
    for (const TSetter& setter : Setters()) {
        SCOPED_TRACE(setter.name);
        // The setters meant for a larger edit run inside one; the others open their own.
        if (setter.undoName == 0)
            m_document.m_recorder.Begin(44164);
        ASSERT_TRUE(setter.set(&m_document.m_recorder));
        if (setter.undoName == 0) {
            ASSERT_TRUE(m_document.m_recorder.End());
        }
        EXPECT_TRUE(setter.arrived());
        const auto names = m_document.m_history.GetListNameIds(COperationHistory::kCommandUndo);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names.front(), setter.undoName == 0 ? 44164 : setter.undoName);
        ASSERT_TRUE(m_document.m_history.Undo());
        EXPECT_EQ(Bytes(), before);
        ASSERT_TRUE(m_document.m_history.Redo());
        EXPECT_TRUE(setter.arrived());
        ASSERT_TRUE(m_document.m_history.Undo());
        EXPECT_EQ(Bytes(), before);
    }
}

TEST_F(SpanFamilyValueTest, WithoutAHistoryEachValueIsSetAtOnceAndNothingIsRecorded) {
    COperationRecorder plain(&m_document, nullptr, &m_document.m_counter);
    for (const TSetter& setter : Setters()) {
        SCOPED_TRACE(setter.name);
        EXPECT_TRUE(setter.set(&plain));
        EXPECT_TRUE(setter.arrived());
    }
    EXPECT_FALSE(m_document.m_history.CanUndo());
    // A marking on no staff has nothing an operation could find: refused.
    CTrillChunkData loose(1);
    EXPECT_FALSE(loose.SetValueWithUndo(&m_document.m_recorder, 3));
    EXPECT_FALSE(m_tuplet->SetPositionWithUndo(&m_document.m_recorder, 2, 0));
}

TEST_F(SpanFamilyValueTest, MovesOfOneCurvePointFoldIntoOneStep) {
    const std::vector<std::uint8_t> before = Bytes();
    m_document.m_recorder.Begin(44164);
    for (const std::int32_t y : {-700, -800, -900})
        ASSERT_TRUE(m_slur->SetPointWithUndo(&m_document.m_recorder, 2, {400, y}));
    ASSERT_TRUE(m_document.m_recorder.End());
    m_document.m_recorder.Begin(44164);
    ASSERT_TRUE(m_slur->SetPointWithUndo(&m_document.m_recorder, 2, {400, -1000}));
    ASSERT_TRUE(m_document.m_recorder.End());
    EXPECT_EQ(m_document.m_history.GetListNameIds(COperationHistory::kCommandUndo).size(), 2u);
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(m_slur->GetPoints()[2], (ArcPoint{400, -900}));
    ASSERT_TRUE(m_document.m_history.Undo());
    EXPECT_EQ(Bytes(), before);
}

// A drag sends many moves of the same value within one edit: twenty moves of one curve point, of a marking's
// height or of a hairpin's opening each fold into one operation, whose undo gives back the place before the drag.
// Moves of two different values stay two operations: another curve point, or a hairpin's height then its opening.
TEST_F(SpanFamilyValueTest, TwentyDragStepsLeaveOneOperationAndTwoValuesTwo) {
    const struct {
        const char* name;
        std::function<bool(COperationRecorder*, int)> step;
        int operations;
    } cases[] = {
        {"one curve point",
         [this](COperationRecorder* r, int i) {
             return m_slur->SetPointWithUndo(r, 2, {400, -600 - 10 * i});
         },
         1},
        {"the height of a hairpin",
         [this](COperationRecorder* r, int i) { return m_hairpin->SetBasePitchWithUndo(r, 0x8801000 + 0x40 * i); }, 1},
        {"the opening of a hairpin",
         [this](COperationRecorder* r, int i) { return m_hairpin->SetPropertyWithUndo(r, 0, 40 + i); }, 1},
        {"two curve points",
         [this](COperationRecorder* r, int i) {
             return m_slur->SetPointWithUndo(r, 1 + i % 2, {300, -700 - 10 * i});
         },
         2},
        {"a hairpin's height then its opening",
         [this](COperationRecorder* r, int i) {
             return i < 10 ? m_hairpin->SetBasePitchWithUndo(r, 0x8801000 + 0x40 * i)
                           : m_hairpin->SetPropertyWithUndo(r, 0, 40 + i);
         },
         2},
    };
    const std::vector<std::uint8_t> before = Bytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_document.m_recorder.Begin(44164);
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(c.step(&m_document.m_recorder, i));
        ASSERT_TRUE(m_document.m_recorder.End());
        ASSERT_NE(m_document.m_history.GetCurrent(), nullptr);
        EXPECT_EQ(m_document.m_history.GetCurrent()->GetChildCount(), c.operations);
        const std::vector<std::uint8_t> dragged = Bytes();
        ASSERT_TRUE(m_document.m_history.Undo());
        EXPECT_EQ(Bytes(), before);
        ASSERT_TRUE(m_document.m_history.Redo());
        EXPECT_EQ(Bytes(), dragged);
        ASSERT_TRUE(m_document.m_history.Undo());
    }
}

// Random values through every setter, with undo and redo, from one seed.
class SpanFamilyValuePropertyTest : public SpanFamilyValueTest {
protected:
    void Run(std::uint32_t seed);
};

void SpanFamilyValuePropertyTest::Run(std::uint32_t seed) {
    using R = std::mt19937;
    const auto pick = [](R& random, int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Undo and redo here only change values: the fixture's markings stay the same objects throughout.
    const std::vector<test::TUndoAction> actions = {
        {"tempo percentages",
         [&](R& random, COperationRecorder& recorder, CScore&) {
             return m_accelerando->SetBeginEndValuesWithUndo(&recorder, pick(random, 10, 200), pick(random, 10, 200));
         }},
        {"velocities",
         [&](R& random, COperationRecorder& recorder, CScore&) {
             return m_hairpin->SetBeginEndVelocityWithUndo(&recorder, pick(random, 0, 127), pick(random, 0, 127));
         }},
        {"trill",
         [&](R& random, COperationRecorder& recorder, CScore&) {
             return pick(random, 0, 1) == 0 ? m_trill->SetValueWithUndo(&recorder, pick(random, 0, 255))
                                            : m_trill->SetAccidentalWithUndo(&recorder, 1 << pick(random, 0, 7));
         }},
        {"tuplet",
         [&](R& random, COperationRecorder& recorder, CScore&) {
             const int actual = pick(random, 0, 12);
             return pick(random, 0, 1) == 0
                        ? m_tuplet->SetDataWithUndo(&recorder, actual, pick(random, 0, 12), std::to_string(actual))
                        : m_tuplet->SetPositionWithUndo(&recorder, pick(random, 0, 1),
                                                        0x8800000 + pick(random, 0, 0x2000));
         }},
        {"slur",
         [&](R& random, COperationRecorder& recorder, CScore&) {
             return pick(random, 0, 1) == 0
                        ? m_slur->SetExtendDurationWithUndo(&recorder, pick(random, 0, 127), pick(random, 0, 1) == 1)
                        : m_slur->SetPointWithUndo(&recorder, pick(random, 0, 3),
                                                   {pick(random, -500, 500), pick(random, -2000, 2000)});
         }},
    };
    const test::TUndoRunResult result = test::RunUndoProperty(m_document, actions, seed, 300);
    EXPECT_EQ(result.failure, "");
    EXPECT_GT(result.edits, 0);
    EXPECT_GT(result.undos, 0);
}

TEST_F(SpanFamilyValuePropertyTest, AFixedSequenceUndoesAndRedoesExactly) {
    Run(20261213u);
}

TEST_F(SpanFamilyValuePropertyTest, AFreshSequenceUndoesAndRedoesExactly) {
    Run(test::UndoPropertyRunSeed());
}

}  // namespace
}  // namespace corv
