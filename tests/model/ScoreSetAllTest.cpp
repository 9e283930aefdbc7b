// The property dialogs' "apply to all" setters: each reaches the symbols of its kind in every part and no others,
// records one undo step (its own name, or the caller's step for those that open none), and undo gives back the
// saved bytes of before.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/COperationHistory.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kUndoProperties = 44164;

// Two parts. The first: bar 0 four quarter chords (arpeggio on the first), bar 1 a rest and a half chord, bar 2
// two tuplets of three eighths, bar 3 eighths without beams. The second: bar 0 two quarter chords (arpeggio on
// the first) and a rest, bar 1 a tuplet of three eighths and one of five sixteenths. Every family of marking
// stands in both parts, some in two kinds.
class ScoreSetAll : public ::testing::Test {
protected:
    CScoreBuilder b;
    std::vector<CStemChunk*> firstBar;
    std::vector<CTupletChunkData*> tuplets;

    void SetUp() override {
        b.AddPart(1, 4);
        b.AddPart(1, 2);
        for (const std::int32_t at : {0, 0x2000, 0x4000, 0x6000})
            firstBar.push_back(&b.Chord(0, 0, at, 4, {at == 0x2000 ? kD5 : kC5}, at == 0x6000 ? 1 : 0));
        b.Rest(0, 1, 0, 4);
        CStemChunk& half = b.Chord(0, 1, 0x4000, 3, {kC5});
        for (const std::int32_t first : {0, 0x4000}) {
            std::vector<CDurationChunk*> three;
            for (int i = 0; i < 3; ++i)
                three.push_back(&b.Chord(0, 2, first + i * 0x1555, 5, {kB4}));
            b.Tuplet(0, three, 3, 2);
        }
        for (int i = 0; i < 4; ++i)
            b.Chord(0, 3, i * 0x1000, 5, {kB4});
        CStemChunk& other = b.Chord(0, 0, 0, 4, {kC5}, 0, 1);
        CStemChunk& otherNext = b.Chord(0, 0, 0x2000, 4, {kC5}, 0, 1);
        b.Rest(0, 0, 0x4000, 4, 0, 1);
        std::vector<CDurationChunk*> otherThree{&b.Chord(0, 1, 0, 5, {kB4}, 0, 1),
                                                &b.Chord(0, 1, 0x1555, 5, {kB4}, 0, 1),
                                                &b.Chord(0, 1, 0x2AAA, 5, {kB4}, 0, 1)};
        b.Tuplet(0, otherThree, 3, 2, 1);
        std::vector<CDurationChunk*> otherFive;
        for (int i = 0; i < 5; ++i)
            otherFive.push_back(&b.Chord(0, 1, 0x4000 + i * 0xCCC, 6, {kB4}, 0, 1));
        b.Tuplet(0, otherFive, 5, 4, 1);
        InsertArpeggio(nullptr, b.Event(0, 0, 0), 0);
        InsertArpeggio(nullptr, b.Event(0, 0, 0, 1), 0);
        for (const int part : {0, 1}) {
            b.Trill(0, 0, 0, 0x2000, 4, part);
            b.Hairpin(0, 0, 0, 1, 0, 1, part);
            b.CrescendoWords(0, 0, 0, 1, 0, 1, part);
            b.TempoChange(0, 0, 0, 1, 0, CAccelerandoChunkData::kAccelerando, part);
            b.Dynamic(0, 0, 0x1000, 5, 0x6000, part);
            b.TempoWord(0, 0, 0x1000, 2, part);
        }
        b.Hairpin(0, 1, 0, 2, 0, 2);
        b.CrescendoWords(0, 1, 0, 2, 0, 2);
        b.TempoChange(0, 1, 0, 2, 0, CAccelerandoChunkData::kRitenuto);
        b.Dynamic(0, 1, 0x1000, 7, 0x6000);
        b.TempoWord(0, 1, 0x1000, 4);
        b.Slur(0, *firstBar[0], *firstBar[1]);
        b.Slur(0, other, otherNext, 1);
        b.Slur(0, half, half);
        b.Finish();
        for (CLongChunkData* span : b.Staff(0).GetSpanningData())
            if (auto* tuplet = dynamic_cast<CTupletChunkData*>(span))
                tuplets.push_back(tuplet);
    }

    CScore& Score() { return b.Score(); }
    COperationRecorder& Recorder() { return b.Document().m_recorder; }
    COperationHistory& History() { return b.Document().m_history; }
    std::vector<CStaff*> Staves() { return {&b.Staff(0, 0), &b.Staff(0, 1)}; }

    // A text per spanning marking of type T, in part order, from `show`.
    template <typename T>
    std::vector<std::string> Spans(const std::function<std::string(const T&)>& show) {
        std::vector<std::string> out;
        for (CStaff* staff : Staves())
            for (const CLongChunkData* span : staff->GetSpanningData())
                if (const auto* each = dynamic_cast<const T*>(span))
                    out.push_back(show(*each));
        return out;
    }
    // Every measure chunk of type T, in part, staff and bar order, to `visit`.
    template <typename T>
    void VisitChunks(const std::function<void(const T&)>& visit) {
        for (CStaff* staff : Staves())
            for (const CMeasure* measure : staff->GetMeasures())
                for (const CMeasureChunk* chunk : measure->GetChunks())
                    if (const auto* each = dynamic_cast<const T*>(chunk))
                        visit(*each);
    }
    template <typename T>
    std::vector<std::string> Chunks(const std::function<std::string(const T&)>& show) {
        std::vector<std::string> out;
        VisitChunks<T>([&](const T& each) { out.push_back(show(each)); });
        return out;
    }
    // One entry per chord ("chord 50") and rest ("rest 0") with its duration parameter.
    std::vector<std::string> DurationParams(int index) {
        std::vector<std::string> out;
        VisitChunks<CVerticalEventChunk>([&](const CVerticalEventChunk& event) {
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (const CDurationChunk* chunk = event.GetVoiceChunk(slot))
                    out.push_back(std::string(dynamic_cast<const CRestChunk*>(chunk) ? "rest " : "chord ") +
                                  std::to_string(chunk->GetParam(index)));
        });
        return out;
    }
};

std::string Pair(int a, int b) {
    return std::to_string(a) + "-" + std::to_string(b);
}

// What an entry of a reading becomes: `to` when it starts with `prefix`, else unchanged.
std::function<std::string(const std::string&)> Becomes(std::string prefix, std::string to) {
    return [prefix, to](const std::string& entry) { return entry.starts_with(prefix) ? to : entry; };
}

TEST_F(ScoreSetAll, EachSetterReachesItsKindInEveryPartAsOneStepThatUndoTakesBack) {
    using V = std::vector<std::string>;
    struct TCase {
        const char* name;
        std::int32_t ownStep;  // 0: records into the caller's step
        std::function<bool(COperationRecorder*)> set;
        std::function<V()> read;
        // Each entry of the reading before the change to what it must read after.
        std::function<std::string(const std::string&)> expect;
    };
    const auto velocities = [this]<typename T>(T*) {
        return Spans<T>([](const T& s) {
            return std::to_string(s.GetSubtype()) + ":" + Pair(s.GetBeginVelocity(), s.GetEndVelocity());
        });
    };
    const auto tupletData = [this] {
        return Spans<CTupletChunkData>([](const CTupletChunkData& t) {
            return Pair(t.GetActualCount(), t.GetNormalCount()) + " " + t.GetLabel();
        });
    };
    const TCase cases[] = {
        {"arpeggios", 0, [this](COperationRecorder* r) { return Score().SetArpeggioPropertyAll(r, 96); },
         [this] {
             return Chunks<CVerticalEventChunk>([](const CVerticalEventChunk& e) {
                 return e.GetArpeggio() ? "a" + std::to_string(e.GetArpeggio()->GetPlayback()) : std::string("-");
             });
         },
         Becomes("a", "a96")},
        {"trills", kUndoTrillProperties, [this](COperationRecorder* r) { return Score().ApplyTrillProperties(r, 9); },
         [this] {
             return Spans<CTrillChunkData>([](const CTrillChunkData& t) { return std::to_string(t.GetValue()); });
         },
         Becomes("", "9")},
        {"every tuplet", 0, [this](COperationRecorder* r) { return Score().SetAllTupletDataWithUndo(r, 7, 4, "7"); },
         tupletData, Becomes("", "7-4 7")},
        {"tuplets of one ratio", 0, [this](COperationRecorder* r) { return Score().SetTupletDataAll(r, 3, 2, "3:2"); },
         tupletData, Becomes("3-2", "3-2 3:2")},
        {"crescendo hairpins", kUndoDynamicsProperties,
         [this](COperationRecorder* r) { return Score().ApplyDynamicsProperties(r, 30, 120, 1); },
         [&] { return velocities(static_cast<CHairpinChunkData*>(nullptr)); }, Becomes("1:", "1:30-120")},
        {"decrescendo words", kUndoDynamicsProperties,
         [this](COperationRecorder* r) { return Score().ApplyCrescendoProperties(r, 100, 20, 2); },
         [&] { return velocities(static_cast<CCrescendoChunkData*>(nullptr)); }, Becomes("2:", "2:100-20")},
        {"slurs", kUndoSlurProperties,
         [this](COperationRecorder* r) { return Score().ApplySlurProperties(r, 40, false); },
         [this] {
             return Spans<CSlurChunkData>([](const CSlurChunkData& s) {
                 return std::to_string(s.GetExtendDuration()) + (s.IsExtendDisabled() ? " off" : " on");
             });
         },
         Becomes("", "40 off")},
        {"accelerandos", kUndoAccelerandoProperties,
         [this](COperationRecorder* r) { return Score().ApplyAccelerandoProperties(r, 110, 300, 3); },
         [this] {
             return Spans<CAccelerandoChunkData>([](const CAccelerandoChunkData& s) {
                 return std::to_string(s.GetSubtype()) + ":" + Pair(s.GetBeginValue(), s.GetEndValue());
             });
         },
         Becomes("3:", "3:110-300")},
        {"dynamic marks", kUndoDynamicSymbolProperties,
         [this](COperationRecorder* r) { return Score().ApplyDynamicSymbolProperties(r, 99, 5); },
         [this] {
             return Chunks<CDynaSymbolChunk>([](const CDynaSymbolChunk& d) {
                 return std::to_string(d.GetDynamicKind()) + ":" + std::to_string(d.GetVolume());
             });
         },
         Becomes("5:", "5:99")},
        {"tempo words", kUndoTempoProperties,
         [this](COperationRecorder* r) { return Score().ApplyTempoProperties(r, 77, 2); },
         [this] {
             return Chunks<CTempoSymbolChunk>([](const CTempoSymbolChunk& t) {
                 return std::to_string(t.GetWord()) + ":" + std::to_string(t.GetTempo());
             });
         },
         Becomes("2:", "2:77")},
        {"accent strength of every chord", 0,
         [this](COperationRecorder* r) { return Score().SetDurationParamAll(r, 8, 50, true, false); },
         [this] { return DurationParams(8); }, Becomes("chord", "chord 50")},
        {"fermata tempo of chords and rests", 0,
         [this](COperationRecorder* r) { return Score().SetDurationParamAll(r, 4, 40, true, true); },
         [this] { return DurationParams(4); },
         [](const std::string& entry) { return entry.substr(0, entry.find(' ')) + " 40"; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const V read = c.read();
        // Every family stands in both parts, and those chosen by kind also in a kind that keeps its values.
        ASSERT_GE(read.size(), 2U);
        V expected;
        for (const std::string& entry : read)
            expected.push_back(c.expect(entry));
        const std::vector<std::uint8_t> before = SnapshotScore(Score());
        const int steps = History().GetUndoCount();
        if (c.ownStep != 0) {
            ASSERT_TRUE(c.set(&Recorder()));
        } else {
            Recorder().Begin(kUndoProperties);
            ASSERT_TRUE(c.set(&Recorder()));
            ASSERT_TRUE(Recorder().End());
        }
        ASSERT_EQ(History().GetUndoCount(), steps + 1);
        EXPECT_EQ(History().GetCurrent()->GetUndoNameId(), c.ownStep != 0 ? c.ownStep : kUndoProperties);
        EXPECT_EQ(c.read(), expected);
        EXPECT_NE(SnapshotScore(Score()), before);
        ASSERT_TRUE(History().Undo());
        EXPECT_EQ(SnapshotScore(Score()), before);
        EXPECT_EQ(c.read(), read);
    }
}

// A pass for a kind or ratio the score does not hold, or a direction that has no range, changes nothing and
// leaves no step; a pass that opens its own step inside the caller's records into the caller's.
TEST_F(ScoreSetAll, PassesThatFindNothingLeaveNoStepAndOwnStepsNestInTheCallers) {
    const struct {
        const char* name;
        std::function<bool(COperationRecorder*)> set;
    } untouched[] = {
        {"hairpins of no direction",
         [this](COperationRecorder* r) { return Score().ApplyDynamicsProperties(r, 1, 2, 3); }},
        {"words of no direction",
         [this](COperationRecorder* r) { return Score().ApplyCrescendoProperties(r, 1, 2, 0); }},
        {"decelerandos",
         [this](COperationRecorder* r) {
             return Score().ApplyAccelerandoProperties(r, 80, 90, CAccelerandoChunkData::kDecelerando);
         }},
        {"dynamic marks of an absent kind",
         [this](COperationRecorder* r) { return Score().ApplyDynamicSymbolProperties(r, 50, 11); }},
        {"tempo words of an absent word",
         [this](COperationRecorder* r) { return Score().ApplyTempoProperties(r, 50, 9); }},
        {"tuplets of an absent ratio",
         [this](COperationRecorder* r) { return Score().SetTupletDataAll(r, 6, 4, "6"); }},
    };
    const std::vector<std::uint8_t> before = SnapshotScore(Score());
    const int steps = History().GetUndoCount();
    for (const auto& c : untouched) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.set(&Recorder()));
        EXPECT_EQ(History().GetUndoCount(), steps);
        EXPECT_EQ(SnapshotScore(Score()), before);
    }

    Recorder().Begin(kUndoProperties);
    ASSERT_TRUE(Score().ApplyTrillProperties(&Recorder(), 11));
    ASSERT_TRUE(Score().ApplySlurProperties(&Recorder(), 25, true));
    ASSERT_TRUE(Recorder().End());
    ASSERT_EQ(History().GetUndoCount(), steps + 1);
    EXPECT_EQ(History().GetCurrent()->GetUndoNameId(), kUndoProperties);
    ASSERT_TRUE(History().Undo());
    EXPECT_EQ(SnapshotScore(Score()), before);
}

// One edit in the caller's step: answers the reading after it, after undo checked the bytes of before. An edit
// that changes nothing leaves no step.
template <typename TRead>
auto EditAndUndo(CScoreBuilder& b, const std::function<bool(COperationRecorder*)>& edit, TRead read) {
    CTestEditDocument& document = b.Document();
    const std::vector<std::uint8_t> before = SnapshotScore(b.Score());
    const auto readBefore = read();
    const int steps = document.m_history.GetUndoCount();
    document.m_recorder.Begin(kUndoProperties);
    EXPECT_TRUE(edit(&document.m_recorder));
    EXPECT_TRUE(document.m_recorder.End());
    const auto after = read();
    if (after == readBefore) {
        EXPECT_EQ(document.m_history.GetUndoCount(), steps);
        return after;
    }
    EXPECT_EQ(document.m_history.GetUndoCount(), steps + 1);
    EXPECT_TRUE(document.m_history.Undo());
    EXPECT_EQ(SnapshotScore(b.Score()), before);
    EXPECT_EQ(read(), readBefore);
    return after;
}

// One of the staff setters that give the hidden flag to tuplets of given numbers from a given tuplet on.
using THideTuplets = bool (CStaff::*)(COperationRecorder* recorder, std::int32_t division, std::int32_t value,
                                      const CTupletChunkData& from, bool hidden);

struct THideCase {
    int from;  // index into the tuplets
    std::int32_t division;
    std::int32_t value;
    std::vector<bool> expected;  // each tuplet's flag after the edit
};

// Each case hides tuplets of the first staff through the setter in the caller's step, checks the flags it left
// and that undo gives back the bytes of before.
void ExpectTupletsHidden(CScoreBuilder& b, const std::vector<CTupletChunkData*>& tuplets, THideTuplets hide,
                         std::initializer_list<THideCase> cases) {
    const auto hidden = [&] {
        std::vector<bool> out;
        for (const CTupletChunkData* tuplet : tuplets)
            out.push_back(tuplet->GetStoredHidden());
        return out;
    };
    for (const THideCase& c : cases) {
        SCOPED_TRACE(c.from * 100 + c.division);
        const std::vector<bool> after = EditAndUndo(
            b,
            [&](COperationRecorder* r) {
                return (b.Staff(0).*hide)(r, c.division, c.value, *tuplets[static_cast<std::size_t>(c.from)], true);
            },
            hidden);
        EXPECT_EQ(after, c.expected);
    }
}

TEST_F(ScoreSetAll, FollowingTupletsOfTheSameNumbersHideFromTheGivenOneOn) {
    ASSERT_EQ(tuplets.size(), 2U);
    ExpectTupletsHidden(b, tuplets, &CStaff::SetFollowingTupletsHiddenWithUndo,
                        {
                            {0, 3, 2, {true, true}},
                            {1, 3, 2, {false, true}},   // the one before the given tuplet keeps its flag
                            {0, 6, 4, {false, false}},  // other numbers: none
                        });
}

// Bars 0 to 4 of one staff hold one tuplet each: three eighths 3:2 in every bar but bar 2, five sixteenths 5:4
// there. From a given tuplet on, the tuplets of its numbers take the flag as long as each lies in the bar of the
// one before it or in the next bar: the 5:4 bar is passed over, but the 3:2 of bar 3 is two bars from the last
// one taken and ends the run.
TEST(StaffTupletRuns, TupletsOfTheSameNumbersHideBarAfterBarUntilABarWithoutOne) {
    CScoreBuilder b;
    b.AddPart(1, 5);
    for (int bar = 0; bar < 5; ++bar) {
        std::vector<CDurationChunk*> chords;
        const int count = bar == 2 ? 5 : 3;
        for (int i = 0; i < count; ++i)
            chords.push_back(&b.Chord(0, bar, i * (bar == 2 ? 0xCCC : 0x1555), bar == 2 ? 6 : 5, {kB4}));
        b.Tuplet(0, chords, count, count == 5 ? 4 : 2);
    }
    b.Finish();
    // Bar by bar, as the walk meets them.
    std::vector<CTupletChunkData*> tuplets;
    for (const CMeasure* measure : b.Staff(0).GetMeasures())
        if (const auto* start = dynamic_cast<const CLongChunkEnd*>(measure->FindFirstChunkOfKind(kTupletStartKind)))
            tuplets.push_back(dynamic_cast<CTupletChunkData*>(start->GetData()));
    ASSERT_EQ(tuplets.size(), 5U);
    ASSERT_EQ(std::count(tuplets.begin(), tuplets.end(), nullptr), 0);
    ExpectTupletsHidden(b, tuplets, &CStaff::SetTupletsHiddenWithUndo,
                        {
                            {0, 3, 2, {true, true, false, false, false}},
                            {1, 3, 2, {false, true, false, false, false}},
                            {3, 3, 2, {false, false, false, true, true}},
                            {2, 5, 4, {false, false, true, false, false}},
                            {1, 5, 4, {false, false, true, false, false}},   // the given tuplet's bar starts the run
                            {0, 5, 4, {false, false, false, false, false}},  // two bars on: the run ended before it
                            {4, 5, 4, {false, false, false, false, false}},
                        });
}

TEST_F(ScoreSetAll, NoteHeadTypesReachTheHeadsWrittenAlikeOrTheSelectedChordsOfThePart) {
    // The head kinds of the first bar's chords, the second bar's half note, and the second part's chords.
    const auto kinds = [this] {
        std::vector<int> out;
        for (const CStemChunk* chord : firstBar)
            out.push_back(chord->GetNotes().front()->GetHeadKind());
        for (CStaff* staff : {&b.Staff(0), &b.Staff(0, 1)})
            for (const CMeasureChunk* chunk : staff->GetMeasures()[staff == &b.Staff(0) ? 1 : 0]->GetChunks())
                if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                    if (const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)))
                        out.push_back(chord->GetNotes().front()->GetHeadKind());
        return out;
    };
    // First bar C5, D5, C5, dotted C5; the half C5; the second part's two C5.
    EXPECT_EQ(EditAndUndo(
                  b,
                  [&](COperationRecorder* r) {
                      return b.Staff(0).SetMatchingNoteHeadTypeWithUndo(r, *firstBar[0]->GetNotes().front(), 3);
                  },
                  kinds),
              (std::vector<int>{3, 0, 3, 0, 0, 0, 0}));
    firstBar[1]->Select();
    firstBar[3]->Select();
    for (const CMeasureChunk* chunk : b.Staff(0, 1).GetMeasures()[0]->GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            if (CDurationChunk* chord = event->GetVoiceChunk(0))
                chord->Select();
    EXPECT_EQ(
        EditAndUndo(
            b, [&](COperationRecorder* r) { return b.Part(0).GetSystemManager()->ApplySelectionProperties(r, 5); },
            kinds),
        (std::vector<int>{0, 5, 0, 5, 0, 0, 0}));
}

TEST_F(ScoreSetAll, AMeasureBuildsItsAutomaticBeamsAgain) {
    const auto beams = [this] {
        int count = 0;
        for (const CLongChunkData* span : b.Staff(0).GetSpanningData())
            count += dynamic_cast<const CBeamChunkData*>(span) != nullptr ? 1 : 0;
        return count;
    };
    EXPECT_GT(EditAndUndo(
                  b, [&](COperationRecorder* r) { return b.Bar(0, 3).ApplyAutoBeamsWithUndo(r); }, beams),
              0);
}

}  // namespace
}  // namespace corv::test
