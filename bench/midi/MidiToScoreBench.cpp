// The conversion of a MIDI document into a score, as the "Convert MIDI to DIZ" command does it: the file opened
// as File > Open does, the command's steps (quantise, merge chords, format 1) and the new score document built
// from it.
// - BM_ConvertLargestGameTune: the largest file of Debian's free game music set (openttd-openmsx). Counters:
//   "staves" of the score and the file's size. Without the package it reports an error and measures nothing.
// - BM_ConvertWholeGameSet: every file of the set, one after the other. With CORV_MIDI_TO_SCORE_BENCH_DIR set
//   to a folder, each converted score is saved there as <file>.diz, so that the scores of a build before a
//   change and of one after it can be compared byte for byte.
// - BM_ConvertGeneratedTune: a generated format-1 file of four tracks of eighth notes that stay in one clef, of
//   250, 500 and 1000 bars. "per_bar_us" is one conversion's time over its bars: flat while the conversion
//   stays linear in the length of the piece.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CMidiFileInterchange.h"
#include "app/shell/CommandIds.h"
#include "app/shell/MidiToScoreConverter.h"
#include "base/CDizWriteStream.h"
#include "midi/CMidi.h"
#include "midi/SmfBytes.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystemManager.h"
#include "support/WindowlessDocumentHost.h"

namespace {

using namespace corv;
namespace fs = std::filesystem;

class CConvertingHost : public test::CWindowlessDocumentHost {
public:
    using CWindowlessDocumentHost::CWindowlessDocumentHost;
    bool ConvertMidiToScore(CCorvanelle4Doc& document) override {
        return m_converter && m_converter->BuildScore(document, nullptr);
    }
    MidiToScoreConverter* m_converter = nullptr;
};

// A scratch folder of the benchmark process, removed with its contents when the benchmark ends.
class CScratchFolder {
public:
    CScratchFolder() : m_path(fs::temp_directory_path() / ("midi-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(m_path);
    }
    ~CScratchFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// The staff count of the first part of the score converted from `file` with the command's default options,
// saved as DIZ to `saveTo` when that is not empty; -1 when the file did not open or the conversion failed.
int Convert(const fs::path& file, const fs::path& scratch, const fs::path& saveTo = {}) {
    CConvertingHost host((scratch / "settings.ini").string());
    test::CNoOtherFormats others;
    CMidiFileInterchange interchange(others);
    CCorvanelle4Doc midiDocument(host, interchange);
    if (!midiDocument.OnOpenDocument(file.string()) || !midiDocument.GetMidi())
        return -1;
    const TMidiToScoreOptions options;
    PrepareMidiForScore(*midiDocument.GetMidi(), options);
    MidiToScoreConverter converter(*midiDocument.GetMidi(), options.measuresPerSystemIndex, options.maxVoiceIndex);
    host.m_converter = &converter;
    host.RequestFlags() |= RequestFlags::kMidiToScore;
    CCorvanelle4Doc scoreDocument(host, interchange);
    if (!scoreDocument.OnNewDocument() || !scoreDocument.GetScore())
        return -1;
    if (!saveTo.empty()) {
        CDizWriteStream out(saveTo.string());
        scoreDocument.GetScore()->Save(out, false);
        if (!out.SaveToFile())
            return -1;
    }
    const auto* part = dynamic_cast<const CPart*>(scoreDocument.GetScore()->GetPart(0));
    return part ? part->GetSystemManager()->GetStaffCount() : 0;
}

std::vector<fs::path> GameSet() {
    const fs::path set = "/usr/share/games/openttd/baseset/openmsx";
    std::vector<fs::path> files;
    if (!fs::is_directory(set))
        return files;
    for (const auto& entry : fs::directory_iterator(set)) {
        if (entry.path().extension() == ".mid")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void BM_ConvertLargestGameTune(benchmark::State& state) {
    const std::vector<fs::path> files = GameSet();
    const auto largest = std::max_element(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return fs::file_size(a) < fs::file_size(b);
    });
    if (largest == files.end()) {
        state.SkipWithError("openttd-openmsx is not installed");
        return;
    }
    const CScratchFolder scratch;
    int staves = 0;
    for (auto _ : state) {
        staves = Convert(*largest, scratch.Path());
        if (staves < 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
    state.counters["staves"] = staves;
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(*largest));
    state.SetLabel(largest->filename().string());
}
BENCHMARK(BM_ConvertLargestGameTune)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertWholeGameSet(benchmark::State& state) {
    const std::vector<fs::path> files = GameSet();
    if (files.empty()) {
        state.SkipWithError("openttd-openmsx is not installed");
        return;
    }
    const char* kept = std::getenv("CORV_MIDI_TO_SCORE_BENCH_DIR");
    const fs::path keptFolder = kept && *kept ? fs::path(kept) : fs::path();
    const CScratchFolder scratch;
    for (auto _ : state) {
        for (const fs::path& file : files) {
            const fs::path saveTo = keptFolder.empty() ? fs::path() : keptFolder / (file.stem().string() + ".diz");
            if (Convert(file, scratch.Path(), saveTo) < 0) {
                state.SkipWithError(("the conversion of " + file.filename().string() + " failed").c_str());
                return;
            }
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ConvertWholeGameSet)->Unit(benchmark::kMillisecond)->Iterations(1);

// Four tracks on their own channels, eight eighth notes a bar in 4/4 at 96 ticks a quarter, each track's keys
// between G4 and G5 so that every bar keeps the treble clef of the first.
test::TBytes GeneratedTune(int bars) {
    constexpr int kTracks = 4;
    constexpr std::uint8_t kEighth = 48;
    constexpr std::uint8_t kSounding = 40;
    test::TBytes file = test::SmfHeader(1, kTracks + 1, 96);
    const test::TBytes conductor =
        test::SmfTrack({0x00, 0xFF, 0x58, 4, 4, 2, 24, 8, 0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0});
    file.insert(file.end(), conductor.begin(), conductor.end());
    for (int track = 0; track < kTracks; ++track) {
        const auto channel = static_cast<std::uint8_t>(track);
        test::TBytes events;
        for (int note = 0; note < bars * 8; ++note) {
            const auto key = static_cast<std::uint8_t>(67 + (note * 5 + track * 3) % 12);
            events.insert(events.end(), {note == 0 ? std::uint8_t{0} : static_cast<std::uint8_t>(kEighth - kSounding),
                                         static_cast<std::uint8_t>(0x90 | channel), key, 80, kSounding,
                                         static_cast<std::uint8_t>(0x80 | channel), key, 0});
        }
        events.insert(events.end(), {kEighth - kSounding, 0xFF, 0x2F, 0});
        const test::TBytes chunk = test::SmfTrack(events);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

void BM_ConvertGeneratedTune(benchmark::State& state) {
    const int bars = static_cast<int>(state.range(0));
    const CScratchFolder scratch;
    const fs::path file = scratch.Path() / ("tune-" + std::to_string(bars) + ".mid");
    {
        const test::TBytes bytes = GeneratedTune(bars);
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    int staves = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        staves = Convert(file, scratch.Path());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (staves < 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
    state.counters["staves"] = staves;
    state.counters["per_bar_us"] = seconds * 1e6 / static_cast<double>(state.iterations()) / bars;
}
BENCHMARK(BM_ConvertGeneratedTune)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
