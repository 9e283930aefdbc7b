// The conversion of a MIDI document into a score, on the largest file of Debian's free game music set
// (openttd-openmsx): the file opened as File > Open does, the command's steps (quantise, merge chords, format 1)
// and the new score document built from it. Counters: "staves" of the score and the file's size.
// Without the package the benchmark reports an error and measures nothing.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CMidiFileInterchange.h"
#include "app/shell/CommandIds.h"
#include "app/shell/MidiToScoreConverter.h"
#include "midi/CMidi.h"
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

fs::path LargestFile() {
    const fs::path set = "/usr/share/games/openttd/baseset/openmsx";
    fs::path largest;
    std::uintmax_t size = 0;
    if (!fs::is_directory(set))
        return largest;
    for (const auto& entry : fs::directory_iterator(set)) {
        if (entry.path().extension() == ".mid" && entry.file_size() > size) {
            size = entry.file_size();
            largest = entry.path();
        }
    }
    return largest;
}

void BM_ConvertLargestGameTune(benchmark::State& state) {
    const fs::path file = LargestFile();
    if (file.empty()) {
        state.SkipWithError("openttd-openmsx is not installed");
        return;
    }
    const fs::path folder = fs::temp_directory_path() / ("midi-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    int staves = 0;
    for (auto _ : state) {
        CConvertingHost host((folder / "settings.ini").string());
        test::CNoOtherFormats others;
        CMidiFileInterchange interchange(others);
        CCorvanelle4Doc midiDocument(host, interchange);
        if (!midiDocument.OnOpenDocument(file.string()) || !midiDocument.GetMidi()) {
            state.SkipWithError("the file did not open");
            break;
        }
        const TMidiToScoreOptions options;
        PrepareMidiForScore(*midiDocument.GetMidi(), options);
        MidiToScoreConverter converter(*midiDocument.GetMidi(), options.measuresPerSystemIndex, options.maxVoiceIndex);
        host.m_converter = &converter;
        host.RequestFlags() |= RequestFlags::kMidiToScore;
        CCorvanelle4Doc scoreDocument(host, interchange);
        if (!scoreDocument.OnNewDocument() || !scoreDocument.GetScore()) {
            state.SkipWithError("the conversion failed");
            break;
        }
        const auto* part = dynamic_cast<const CPart*>(scoreDocument.GetScore()->GetPart(0));
        staves = part ? part->GetSystemManager()->GetStaffCount() : 0;
    }
    state.counters["staves"] = staves;
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(file));
    state.SetLabel(file.filename().string());
    fs::remove_all(folder);
}
BENCHMARK(BM_ConvertLargestGameTune)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
