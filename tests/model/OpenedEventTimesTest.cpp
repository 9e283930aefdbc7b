// Event times are not saved: an opened score works them out again. It must answer the times, bar lengths and
// rhythm flags the saved score had, including for notes whose length a tuplet or a grace note changes.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interchange/musicxml/ScoreBuilder.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreClipboard.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/LoadedEventTimes.h"
#include "support/ReopenedScore.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

constexpr int kEighth = 5;
constexpr int kQuarter = 4;
constexpr int kHalf = 3;
constexpr int kWhole = 2;

// Every bar's events (time, grace lead-in), length and rhythm flag (unless `flags` is false), and every system's
// length, as text.
std::string TimesOf(const CPart& part, bool flags = true) {
    std::string text;
    const CSystemManager& manager = *part.GetSystemManager();
    for (int s = 0; s < manager.GetSystemCount(); ++s) {
        const CSystem& system = *manager.GetSystem(s);
        text += "system " + std::to_string(s) + " length " + std::to_string(system.GetSystemLength()) + "\n";
        for (const CMeasure* measure : system.GetMeasures()) {
            text += "  bar length " + std::to_string(measure->GetActualLength()) +
                    (flags && measure->IsRhythmError() ? " off the beat:" : ":");
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                    text += " " + std::to_string(event->GetTime()) + "/" + std::to_string(event->GetGraceLeadIn());
            }
            text += "\n";
        }
    }
    return text;
}

struct TTimingCase {
    const char* name;
    std::function<void(CScoreBuilder&)> build;
};

// Scores whose event times depend on more than the notes' written lengths: a tuplet, bars too long or too
// short, grace notes.
const std::vector<TTimingCase>& TimingCases() {
    static const std::vector<TTimingCase> cases = {
        {"a triplet of eighths before two quarters and a half",
         [](CScoreBuilder& b) {
             std::vector<CDurationChunk*> triplet;
             for (int i = 0; i < 3; ++i)
                 triplet.push_back(&b.Chord(0, 0, 0x1000 * i, kEighth, {kB4}));
             b.Tuplet(0, triplet, 3, 2);
             b.Chord(0, 0, 0x3000, kQuarter, {kC5});
             b.Chord(0, 0, 0x5000, kHalf, {kD5});
             b.Chord(1, 0, 0, kHalf, {kC5});
             b.Chord(1, 0, 0x5000, kHalf, {kC5});
         }},
        {"a triplet of eighths after a quarter, before a half",
         [](CScoreBuilder& b) {
             b.Chord(0, 0, 0, kQuarter, {kC5});
             std::vector<CDurationChunk*> triplet;
             for (int i = 1; i <= 3; ++i)
                 triplet.push_back(&b.Chord(0, 0, 0x1000 * i, kEighth, {kB4}));
             b.Tuplet(0, triplet, 3, 2);
             b.Chord(0, 0, 0x4000, kHalf, {kD5});
             b.Chord(1, 0, 0, kHalf, {kC5});
             b.Chord(1, 0, 0x4000, kHalf, {kC5});
         }},
        {"a bar too long above a full one, and a bar too short",
         [](CScoreBuilder& b) {
             b.Chord(0, 1, 0, kHalf, {kB4});
             b.Chord(0, 1, 0x3000, kHalf, {kB4});
             b.Chord(0, 1, 0x6000, kHalf, {kB4});
             b.Chord(1, 1, 0, kHalf, {kC5});
             b.Chord(1, 1, 0x4000, kHalf, {kC5});
             b.Chord(1, 2, 0, kQuarter, {kC5});
         }},
        {"a grace note before the beat and one at the start of the bar",
         [](CScoreBuilder& b) {
             b.Chord(0, 0, 0, kHalf, {kB4});
             b.Chord(0, 0, 0x3000, kEighth, {kD5});
             b.Event(0, 0, 0x3000).SetGrace(true);
             b.Chord(0, 0, 0x4000, kHalf, {kC5});
             b.Chord(1, 0, 0, kEighth, {kD5});
             b.Event(1, 0, 0).SetGrace(true);
             b.Chord(1, 0, 0x1000, kHalf, {kC5});
             b.Chord(1, 0, 0x4000, kHalf, {kC5});
         }},
    };
    return cases;
}

// The case's score, its times worked out system by system as an opened or copied score works them out.
void BuildCase(CScoreBuilder& b, const TTimingCase& c) {
    b.AddPart(2, 3);
    c.build(b);
    b.Finish();
    b.Part().GetSystemManager()->RecalcEventTimes();
}

TEST(OpenedEventTimesTest, AnOpenedScoreHasTheTimesOfTheSavedOne) {
    for (const auto& c : TimingCases()) {
        SCOPED_TRACE(c.name);
        CScoreBuilder b;
        BuildCase(b, c);
        const std::string saved = TimesOf(b.Part());

        CReopenedScore opened(b.Score());
        ASSERT_EQ(opened.Status(), ScoreLoadStatus::Loaded);
        EXPECT_EQ(TimesOf(dynamic_cast<const CPart&>(opened.Score().GetPart(0)->GetPartObject())), saved);
    }
}

// Copying a score (a part taken into a score of its own) reads the part back from its records: the copy must
// answer the times of the source.
TEST(OpenedEventTimesTest, ACopiedScoreHasTheTimesOfItsSource) {
    for (const auto& c : TimingCases()) {
        SCOPED_TRACE(c.name);
        CScoreBuilder b;
        BuildCase(b, c);
        const std::string source = TimesOf(b.Part());

        CStandaloneScoreDocument document;
        const std::unique_ptr<CScore> copy = b.Score().Clone(&document, &b.Part());
        ASSERT_TRUE(copy);
        EXPECT_EQ(TimesOf(dynamic_cast<const CPart&>(copy->GetPart(0)->GetPartObject())), source);
    }
}

// Bars copied to the clipboard are read back from their records, and a paste at a barline brings them into the
// target bar by bar: the clipboard's bars and the pasted ones must answer the times of the copied ones. The
// clipboard holds no time signature of its own, so its bars' rhythm flags are not compared.
TEST(OpenedEventTimesTest, BarsCopiedAndPastedAtABarlineHaveTheTimesOfTheCopiedOnes) {
    for (const auto& c : TimingCases()) {
        SCOPED_TRACE(c.name);
        CScoreBuilder b;
        BuildCase(b, c);
        const std::string source = TimesOf(b.Part());
        for (int staff = 0; staff < 2; ++staff) {
            for (int bar = 0; bar < 3; ++bar)
                b.Bar(staff, bar).SelectMeasure();
        }
        CScoreClipboard clipboard;
        // As the editor's Copy does: the count marks what the selection holds.
        ASSERT_EQ(CScoreClipboard::CountMarkedParts(b.Score()), 1);
        clipboard.CopySelection(b.Part(), false, false);
        ASSERT_TRUE(clipboard.HasContent());
        EXPECT_EQ(TimesOf(*clipboard.GetPart(), false), TimesOf(b.Part(), false));

        CScoreBuilder target;
        target.AddPart(2, 1);
        target.Finish();
        ASSERT_TRUE(clipboard.PasteAtBarline(*target.Part().GetSystemManager(), 0, target.Document().m_recorder, 1));
        EXPECT_EQ(TimesOf(target.Part()), source);
        // The paste done again after its undo puts every chunk back in the same place.
        ASSERT_TRUE(target.Document().m_history.Undo());
        ASSERT_TRUE(target.Document().m_history.Redo());
        target.Part().GetSystemManager()->RecalcEventTimes();
        EXPECT_EQ(TimesOf(target.Part()), source);
    }
}

// A file may list its bars in another order than its systems do, and a damaged one may leave bars that no
// after-load step reaches: each bar is still worked out once, in the part's order.
TEST(OpenedEventTimesTest, BarsReachedOutOfOrderAreWorkedOutInThePartsOrder) {
    CScoreBuilder b;
    b.AddPart(2, 3);
    b.Finish();
    // A whole note in every bar after the times were worked out: a bar's length tells whether it was again.
    for (int staff = 0; staff < 2; ++staff) {
        for (int bar = 0; bar < 3; ++bar)
            b.Chord(staff, bar, 0, kWhole, {kC5});
    }
    const auto worked = [&b] {
        std::string text;
        for (int bar = 0; bar < 3; ++bar) {
            for (int staff = 0; staff < 2; ++staff)
                text += b.Bar(staff, bar).GetActualLength() > 0 ? "x" : ".";
        }
        return text;
    };
    ASSERT_EQ(worked(), "......");
    CSystemManager& manager = *b.Part().GetSystemManager();
    CLoadedEventTimes times;
    times.Defer(manager);
    times.Reach(b.Bar(0, 1));
    EXPECT_EQ(worked(), "xxx...");
    times.Reach(b.Bar(1, 0));
    EXPECT_EQ(worked(), "xxx...");
    times.Reach(b.Bar(1, 1));
    EXPECT_EQ(worked(), "xxxx..");
    times.Finish({&manager});
    EXPECT_EQ(worked(), "xxxxxx");
}

}  // namespace
}  // namespace corv::test
