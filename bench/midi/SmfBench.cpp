// Standard MIDI Files read into the MIDI model and written back, on two generated format-1 files of fifteen
// note tracks: a dense file of 5.9 MB with every status byte written and an expression controller before each
// note, and a file of 1.5 million note events (note-ons and note-offs) in running status, 5.3 MB. The read and
// write of the dense file are compared with midicsv and csvmidi converting the same file there and back in the
// same run (counters "midicsv_csvmidi_ms" and "midicsv_csvmidi_cpu_ms", 0 when the tools are not installed).
// A third file, of 150 KB, holds 50,000 note-ons of one key at tick 0 that no note-off ends, with the end of
// track a beat later: every note of one bar ends at one tick, the case that made the reader quadratic.

#include "midi/CMidi.h"
#include "midi/CMidiFileReader.h"
#include "midi/CMidiFileWriter.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace corv;

using TBytes = std::vector<std::uint8_t>;

constexpr int kNoteTracks = 15;
constexpr int kDivision = 480;
constexpr std::uint32_t kNoteTicks = 200;  // the note sounds, then rests until the next eighth
constexpr std::uint32_t kRestTicks = 40;

void PutBE(TBytes& bytes, std::uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutVarLen(TBytes& bytes, std::uint32_t value) {
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value);
    while (count-- > 0)
        bytes.push_back(static_cast<std::uint8_t>(groups[count] | (count ? 0x80 : 0)));
}

void PutChunk(TBytes& file, const TBytes& events) {
    PutBE(file, CMidiFileBuffer::MakeTag("MTrk"), 4);
    PutBE(file, static_cast<std::uint32_t>(events.size()), 4);
    file.insert(file.end(), events.begin(), events.end());
}

// `notesPerTrack` eighth notes on each of fifteen channels (the percussion channel left out). Dense: a
// controller 11 before every note and full status bytes with note-off messages; otherwise running status
// with note-ons of velocity 0 as note-offs.
TBytes MakeFile(int notesPerTrack, bool dense) {
    TBytes file;
    PutBE(file, CMidiFileBuffer::MakeTag("MThd"), 4);
    PutBE(file, 6, 4);
    PutBE(file, 1, 2);
    PutBE(file, kNoteTracks + 1, 2);
    PutBE(file, kDivision, 2);
    PutChunk(file, {0x00, 0xFF, 0x58, 4, 4, 2, 24, 8, 0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0});
    for (int track = 0; track < kNoteTracks; ++track) {
        const auto channel = static_cast<std::uint8_t>(track < 9 ? track : track + 1);
        TBytes events = {0x00, static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(track * 8)};
        for (int note = 0; note < notesPerTrack; ++note) {
            const auto key = static_cast<std::uint8_t>(36 + (note * 7 + track * 5) % 60);
            const auto velocity = static_cast<std::uint8_t>(40 + note % 80);
            const std::uint32_t rest = note == 0 ? 0 : kRestTicks;
            if (dense) {
                PutVarLen(events, rest);
                events.insert(events.end(), {static_cast<std::uint8_t>(0xB0 | channel), 11, velocity});
                events.insert(events.end(), {0x00, static_cast<std::uint8_t>(0x90 | channel), key, velocity});
                PutVarLen(events, kNoteTicks);
                events.insert(events.end(), {static_cast<std::uint8_t>(0x80 | channel), key, 64});
            } else {
                PutVarLen(events, rest);
                if (note == 0)
                    events.push_back(static_cast<std::uint8_t>(0x90 | channel));
                events.insert(events.end(), {key, velocity});
                PutVarLen(events, kNoteTicks);
                events.insert(events.end(), {key, 0});
            }
        }
        events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
        PutChunk(file, events);
    }
    return file;
}

constexpr int kHeldNotes = 50000;

TBytes MakeHeldNotesFile() {
    TBytes file;
    PutBE(file, CMidiFileBuffer::MakeTag("MThd"), 4);
    PutBE(file, 6, 4);
    PutBE(file, 1, 2);
    PutBE(file, 2, 2);
    PutBE(file, kDivision, 2);
    PutChunk(file, {0x00, 0xFF, 0x2F, 0x00});
    TBytes events = {0x00, 0x90, 60, 100};
    for (int note = 1; note < kHeldNotes; ++note)
        events.insert(events.end(), {0x00, 60, 100});
    PutVarLen(events, kDivision);
    events.insert(events.end(), {0xFF, 0x2F, 0x00});
    PutChunk(file, events);
    return file;
}

// The two files, written once per benchmark process into the temporary folder and removed at its end.
struct TSmfFile {
    const char* name;
    int notesPerTrack;
    bool dense;
};
constexpr TSmfFile kDense{"dense", 30250, true};                 // 5.9 MB, 1.36 million events
constexpr TSmfFile kMillionEvents{"note-events", 50000, false};  // 1.5 million note events, 5.3 MB

std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("corv-smf-bench-" + std::to_string(getpid()) + "-" + name);
}

void RemoveFilesAtExit() {
    static const bool registered = [] {
        std::atexit([] {
            for (const char* name :
                 {"dense.mid", "note-events.mid", "held-notes.mid", "dense.csv", "dense-back.mid", "out.mid"})
                std::filesystem::remove(TempPath(name));
        });
        return true;
    }();
    (void)registered;
}

const std::filesystem::path& FileOf(const TSmfFile& spec) {
    static std::filesystem::path paths[2];
    std::filesystem::path& path = paths[spec.dense ? 0 : 1];
    if (path.empty()) {
        path = TempPath(std::string(spec.name) + ".mid");
        const TBytes bytes = MakeFile(spec.notesPerTrack, spec.dense);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        RemoveFilesAtExit();
    }
    return path;
}

int CountEvents(const CMidi& midi) {
    int count = 0;
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart* part = midi.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(false); ++t) {
            const CMidiTrack* track = part->GetTrack(t);
            for (int m = 0; m < track->GetMeasureCount(); ++m)
                count += static_cast<int>(track->GetMeasure(m)->GetEvents().size());
        }
    }
    return count;
}

// A MIDI model in a document of its own, read from a file; a refused file stops the benchmark with the reader's
// message.
struct TModel {
    TModel() { midi.SetDocument(&document); }
    ~TModel() { midi.RemoveAllParts(); }
    bool Read(const std::filesystem::path& path, benchmark::State& state) {
        CMidiFileReader reader(path.string());
        if (reader.Read(midi))
            return true;
        state.SkipWithError(("refused: " + reader.GetMessage()).c_str());
        return false;
    }

    test::CMidiTestDocument document;
    CMidi midi;
};

void ReadFile(benchmark::State& state, const TSmfFile* spec) {
    const std::filesystem::path& path = FileOf(*spec);
    int events = 0;
    for (auto _ : state) {
        TModel model;
        if (!model.Read(path, state))
            return;
        state.PauseTiming();
        events = CountEvents(model.midi);
        model.midi.RemoveAllParts();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["model_events"] = events;
}

void WriteFile(benchmark::State& state, const TSmfFile* spec) {
    TModel model;
    if (!model.Read(FileOf(*spec), state))
        return;
    const std::filesystem::path out = TempPath("out.mid");
    for (auto _ : state) {
        CMidiFileWriter writer(model.midi);
        if (!writer.Write(kModePerformed, out.string())) {
            state.SkipWithError("not written");
            return;
        }
    }
    state.counters["written_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
}

// midicsv and csvmidi taking the same file to text and back, timed once: wall-clock and CPU milliseconds (the
// CPU time of the two tools, which the shared machine's load does not stretch). 0 when they are not installed.
std::pair<double, double> MidicsvRoundTrip(const std::filesystem::path& path) {
    if (std::system("command -v midicsv >/dev/null 2>&1 && command -v csvmidi >/dev/null 2>&1") != 0)
        return {0, 0};
    const std::filesystem::path csv = TempPath("dense.csv");
    const std::filesystem::path back = TempPath("dense-back.mid");
    const std::string command = "midicsv '" + path.string() + "' '" + csv.string() + "' && csvmidi '" + csv.string() +
                                "' '" + back.string() + "'";
    const auto childCpu = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    };
    const double cpuBefore = childCpu();
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (status != 0)
        return {0, 0};
    return {ms, childCpu() - cpuBefore};
}

// Our read and write of one file, there and back as midicsv and csvmidi do it, beside the two tools.
void RoundTripAgainstMidicsv(benchmark::State& state, const TSmfFile* spec) {
    const std::filesystem::path& path = FileOf(*spec);
    const std::filesystem::path out = TempPath("out.mid");
    for (auto _ : state) {
        TModel model;
        if (!model.Read(path, state))
            return;
        CMidiFileWriter writer(model.midi);
        if (!writer.Write(kModePerformed, out.string())) {
            state.SkipWithError("not written");
            return;
        }
        state.PauseTiming();
        model.midi.RemoveAllParts();
        state.ResumeTiming();
    }
    const auto [wall, cpu] = MidicsvRoundTrip(path);
    state.counters["midicsv_csvmidi_ms"] = wall;
    state.counters["midicsv_csvmidi_cpu_ms"] = cpu;
}

const std::filesystem::path& HeldNotesFile() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path written = TempPath("held-notes.mid");
        const TBytes bytes = MakeHeldNotesFile();
        std::ofstream(written, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        RemoveFilesAtExit();
        return written;
    }();
    return path;
}

// The held notes read into a model and written back from it, together: the figure is the whole round.
void ReadAndWriteHeldNotes(benchmark::State& state) {
    const std::filesystem::path& path = HeldNotesFile();
    const std::filesystem::path out = TempPath("out.mid");
    int events = 0;
    for (auto _ : state) {
        TModel model;
        if (!model.Read(path, state))
            return;
        CMidiFileWriter writer(model.midi);
        if (!writer.Write(kModePerformed, out.string())) {
            state.SkipWithError("not written");
            return;
        }
        state.PauseTiming();
        events = CountEvents(model.midi);
        model.midi.RemoveAllParts();
        state.ResumeTiming();
    }
    state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e3;
    state.counters["model_events"] = events;
    state.counters["written_KB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e3;
}

BENCHMARK(ReadAndWriteHeldNotes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, dense_5_9MB, &kDense)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteFile, dense_5_9MB, &kDense)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadFile, note_events_1_5M, &kMillionEvents)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteFile, note_events_1_5M, &kMillionEvents)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RoundTripAgainstMidicsv, dense_5_9MB, &kDense)->Unit(benchmark::kMillisecond);

}  // namespace
