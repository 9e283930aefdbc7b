// Playback's own costs, on the timer engine's virtual clock (no sound card).
// BM_BufferFill: the start of playback of a large score, where the event feeder seeks the MIDI twin and fills the
// engine's 4096-record buffer: 4 parts of 2 staves, 200 bars of 4/4 with eight two-note eighth chords a bar and a
// repeat every 8 bars, filled from the start and from bar 100. Building the score and its twin is not timed.
// BM_EngineRecord: the engine's cost per record: 4000 note words at one tick, played by one step of the virtual
// clock through the internal synthesizer (which renders that millisecond of sound too).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "midi/CMidi.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiScoreTwins.h"
#include "midi/CMidiSystem.h"
#include "midi/MidiTestModel.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "playback/CMidiEventFeeder.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/CTimerLibrary.h"
#include "playback/RepeatScore.h"
#include "playback/TimerWords.h"
#include "playback/VirtualPlayer.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CDurationChunk.h"

namespace {

using namespace corv;

constexpr int kParts = 4;
constexpr int kStaves = 2;
constexpr int kBars = 200;
constexpr int kRepeatEvery = 8;
constexpr std::int32_t kC4 = 0x87FFE;

struct TLargeScore {
    test::CTestEditDocument doc;
    test::CScoreMidiDocument midiDocument{doc};
    CMidi midi;
    CMidiScoreTwins twins{midi};

    TLargeScore() {
        for (int p = 0; p < kParts; ++p) {
            CSystemManager& manager = *test::AddGridPart(doc, kStaves, kBars).GetSystemManager();
            for (int bar = 0; bar + kRepeatEvery <= kBars; bar += kRepeatEvery) {
                manager.GetSystem(bar)->GetStartBarline()->SetParam(0, CBarlineChunk::kLeftRepeat);
                manager.GetSystem(bar + kRepeatEvery - 1)->GetEndBarline()->SetParam(0, CBarlineChunk::kRightRepeat);
            }
            for (int s = 0; s < kStaves; ++s) {
                CStaff& staff = *manager.GetStaff(s);
                test::AddTrebleClef(doc, staff);
                for (int bar = 0; bar < kBars; ++bar) {
                    for (int beat = 0; beat < 8; ++beat) {
                        const std::int32_t step = (bar + beat + p) % 7;
                        test::AddChord(doc, staff, bar, {kC4 + step, kC4 + step + 2}, CDurationChunk::kEighth);
                    }
                }
                staff.PropagateClefs();
            }
        }
        midi.SetDocument(&midiDocument);
        twins.BuildFromScore(&doc.m_score);
    }
};

TLargeScore& LargeScore() {
    static TLargeScore score;
    return score;
}

void BM_BufferFill(benchmark::State& state) {
    TLargeScore& score = LargeScore();
    test::CVirtualPlayer player;
    if (!player.IsLoaded()) {
        state.SkipWithError("the timer engine is not built");
        return;
    }
    CMidiPlayController& controller = *player.Playback().GetPlayController(score.midi);
    const CMidiSystem* from = score.midi.GetPart(0)->GetSystem(static_cast<int>(state.range(0)));
    const std::int32_t tick = controller.ScoreToPlayTime(0, from ? from->GetStartTick() : 0);
    int records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        controller.Reset();
        controller.SetPosition(tick, true);
        state.ResumeTiming();
        controller.Feeder().Restart();
        records = controller.Feeder().PendingCount();
    }
    controller.Reset();
    player.Playback().OnModelDestroyed(score.midi);
    state.counters["records"] = records;
    state.counters["records_per_second"] = benchmark::Counter(records, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BufferFill)->Arg(0)->Arg(kBars / 2)->Unit(benchmark::kMillisecond);

void BM_EngineRecord(benchmark::State& state) {
    CTimerLibrary library;
    TTimerSink sink;
    sink.post = [](void*, std::uint32_t, std::int64_t, std::int64_t) {};
    if (!library.Load(test::TimerLibraryFolder(), &sink, nullptr) || !library.UseVirtualClock(true)) {
        state.SkipWithError("the timer engine is not built");
        return;
    }
    constexpr std::uint32_t kRecords = 4000;
    const std::uint32_t buffer = library.AllocCircularBuffer(4096);
    std::vector<TCapturedWord> captured(kRecords);
    std::uint32_t played = 0;
    for (auto _ : state) {
        state.PauseTiming();
        library.ClearCircularBuffer(buffer);
        for (std::uint32_t i = 0; i < kRecords; ++i) {
            // Note-ons and note-offs in turn over 16 channels and five octaves.
            const std::uint32_t key = 36 + (i / 2) % 60;
            TTimerRecord record;
            record.word = (i % 2 == 0 ? 0x90u | 100u << 16 : 0x80u) | (i / 2 % 16) | key << 8;
            library.PutEvent(buffer, record);
        }
        library.MidiMessage(MakeDivisionCommand(120), 1);
        state.ResumeTiming();
        library.StartTimer(1, 2000, 500, -1, 0, &sink, buffer, 0, 1);
        library.AdvanceClock(1000);
        state.PauseTiming();
        library.StopTimer();
        played = 0;
        while (const std::uint32_t count = library.TakeCapturedWords(captured.data(), kRecords))
            played += count;
        std::vector<float> audio(2 * 4096);
        while (library.TakeAudio(audio.data(), 4096) != 0) {
        }
        state.ResumeTiming();
    }
    library.FreeCircularBuffer(buffer);
    library.UseVirtualClock(false);
    state.counters["records_played"] = played;
    state.counters["records_per_second"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EngineRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
