// A MusicXML file of four parts and 500, 1000 and 2000 bars imported into a new part, from bytes in memory: a
// generated file of eighth notes in 4/4 with a beam over each half bar, a slur over each bar, a tie into every
// fourth bar and a dynamic mark at every bar's start (about 21 MB at 2000 bars). Counter "heads" is the note heads
// read; "per_bar_us" the time of one import over the bars of a part, which stays flat while the import is
// linear in the bars.

#include "base/COperationRecorder.h"
#include "interchange/musicxml/CMusicXmlReader.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

using namespace corv;

constexpr int kParts = 4;
std::string BuildFile(int bars) {
    static const char* kSteps[] = {"C", "D", "E", "F", "G", "A", "B", "C"};
    std::string xml = "<?xml version=\"1.0\"?><score-partwise><part-list>";
    for (int p = 1; p <= kParts; ++p)
        xml += "<score-part id=\"P" + std::to_string(p) + "\"><part-name>Part " + std::to_string(p) +
               "</part-name></score-part>";
    xml += "</part-list>";
    for (int p = 1; p <= kParts; ++p) {
        xml += "<part id=\"P" + std::to_string(p) + "\">";
        for (int bar = 0; bar < bars; ++bar) {
            xml += "<measure>";
            if (bar == 0)
                xml +=
                    "<attributes><divisions>2</divisions><key><fifths>-2</fifths></key><time><beats>4</beats>"
                    "<beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>";
            xml += "<direction><direction-type><dynamics><mf/></dynamics></direction-type></direction>";
            for (int n = 0; n < 8; ++n) {
                const char* beam = n % 4 == 0 ? "begin" : n % 4 == 3 ? "end" : "continue";
                xml += std::string("<note><pitch><step>") + kSteps[n] + "</step><octave>" + (n == 7 ? "5" : "4") +
                       "</octave></pitch><duration>1</duration>";
                if (n == 0 && bar % 4 == 0 && bar > 0)
                    xml += "<tie type=\"stop\"/>";
                if (n == 7 && bar % 4 == 3)
                    xml += "<tie type=\"start\"/>";
                xml += std::string("<voice>1</voice><type>eighth</type><beam number=\"1\">") + beam + "</beam>";
                if (n == 0)
                    xml += "<notations><slur type=\"start\" number=\"1\"/></notations>";
                else if (n == 7)
                    xml += "<notations><slur type=\"stop\" number=\"1\"/></notations>";
                xml += "</note>";
            }
            xml += "</measure>";
        }
        xml += "</part>";
    }
    return xml + "</score-partwise>";
}

void BM_ImportFourParts(benchmark::State& state) {
    const int bars = static_cast<int>(state.range(0));
    const std::string file = BuildFile(bars);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CStandaloneScoreDocument document;
        CScore score;
        score.SetDocument(&document);
        COperationRecorder recorder(nullptr, nullptr, document.GetIdCounter());
        CMusicXmlReader reader(score, nullptr);
        const bool read = reader.Import(&recorder, reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
        if (!read)
            state.SkipWithError(reader.GetError().c_str());
        benchmark::DoNotOptimize(score);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
    state.counters["heads"] = kParts * bars * 8;
    state.counters["per_bar_us"] = seconds * 1e6 / static_cast<double>(state.iterations()) / bars;
}
BENCHMARK(BM_ImportFourParts)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
