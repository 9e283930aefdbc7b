// The MIDI twin of a large score: 20 staves of 300 bars of 4/4, four quarter chords of two notes a bar, with
// articulation marks on every chord (staccato, accent or tenuto in turn, a mordent in every fourth bar, a
// tremolo and a fermata in every tenth). BM_TwinBuild makes the whole twin, groups included, from the score;
// BM_MeasureRegeneration changes one chord's marks and lets the twin regenerate its bar, as after an edit.
// Building the score itself is not timed.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiScoreTwins.h"
#include "midi/MidiTestModel.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/CTestScoreDocument.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CClefChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace {

using namespace corv;

constexpr int kStaves = 20;
constexpr int kBars = 300;
constexpr std::int32_t kC4 = 0x87FFE;
constexpr std::int32_t kG4 = 0x88002;

struct TLargeScore {
    test::CTestScoreDocument doc;
    CScore score;
    CStemChunk* edited = nullptr;

    TLargeScore() {
        score.SetDocument(&doc);
        score.AddPart(test::MakeGridPart(kStaves, kBars));
        CSystemManager& manager = *static_cast<CPart*>(score.GetPart(0))->GetSystemManager();
        for (int s = 0; s < kStaves; ++s) {
            CStaff& staff = *manager.GetStaff(s);
            auto* clef = new CClefChunk(doc.Next());
            clef->SetClefKind(CClefChunk::kTreble);
            clef->AttachToMeasure(*staff.GetMeasure(0));
            for (int bar = 0; bar < kBars; ++bar)
                FillBar(*staff.GetMeasure(bar), bar);
            staff.PropagateClefs();
        }
        edited = dynamic_cast<CStemChunk*>(
            dynamic_cast<CVerticalEventChunk*>(manager.GetStaff(kStaves / 2)->GetMeasure(kBars / 2)->GetChunks().back())
                ->GetVoiceChunk(0));
    }

    void FillBar(CMeasure& measure, int bar) {
        for (int beat = 0; beat < 4; ++beat) {
            auto* event = new CVerticalEventChunk(doc.Next());
            event->SetPosition(0x1000 + 0x1000 * static_cast<std::int32_t>(measure.GetChunks().size()));
            event->AttachToMeasure(measure);
            auto chord = std::make_unique<CStemChunk>(doc.Next(), CDurationChunk::kQuarter, 0);
            int slot = -1;
            event->AddDurationChunk(*chord, slot);
            CStemChunk* held = chord.release();
            held->AddNewNote(doc.Next(), kC4, 0);
            held->AddNewNote(doc.Next(), kG4, 0);
            CStemArticulations marks;
            const int mark[] = {CStemArticulations::kStaccato, CStemArticulations::kAccent,
                                CStemArticulations::kTenuto};
            marks.bytes[static_cast<std::size_t>(mark[beat % 3])] = 1;
            if (bar % 4 == 0 && beat == 0)
                marks.bytes[CStemArticulations::kMordent] = 1;
            if (bar % 10 == 0 && beat == 2)
                marks.bytes[CStemArticulations::kTremoloStrokes] = 2;
            held->SetArticulations(marks);
            if (bar % 10 == 5 && beat == 3)
                held->SetParam(CDurationChunk::kParamFermata, -1);
        }
        measure.SortChunks();
        measure.RecalcEventTimes(false);
    }
};

TLargeScore& LargeScore() {
    static TLargeScore score;
    return score;
}

void BM_TwinBuild(benchmark::State& state) {
    TLargeScore& score = LargeScore();
    test::CMidiTestDocument document;
    CMidi midi;
    midi.SetDocument(&document);
    CMidiScoreTwins twins(midi);
    std::int64_t groups = 0;
    for (auto _ : state) {
        twins.BuildFromScore(&score.score);
        groups = midi.GetNoteGroupCount();
    }
    twins.BuildFromScore(nullptr);
    state.counters["note_groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_TwinBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MeasureRegeneration(benchmark::State& state) {
    TLargeScore& score = LargeScore();
    test::CMidiTestDocument document;
    CMidi midi;
    midi.SetDocument(&document);
    CMidiScoreTwins twins(midi);
    twins.BuildFromScore(&score.score);
    CStemArticulations marks = score.edited->GetArticulations();
    std::uint8_t strokes = 0;
    for (auto _ : state) {
        // Each change reaches the twin through the score's change channel and regenerates the bar.
        strokes = static_cast<std::uint8_t>(strokes == 3 ? 1 : strokes + 1);
        marks.bytes[CStemArticulations::kTremoloStrokes] = strokes;
        score.edited->SetArticulations(marks);
    }
    twins.BuildFromScore(nullptr);
}
BENCHMARK(BM_MeasureRegeneration)->Unit(benchmark::kMicrosecond);

}  // namespace
