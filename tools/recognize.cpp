// recognize: turns page images of printed music into a score document. Takes one or more images (TIFF, also
// multi-page, BMP, PDF), recognises every page on all processors and writes a DIZ document beside the first
// input, then prints a short report (what the score holds: systems, staves, clefs, signatures, notes, beams,
// dynamics and pedal marks, slurs, ties, hairpins, tuplets, voltas and guitar chords). A progress line per page
// goes to the terminal. With --notes the report goes on with every note of the score, one line each. With --ossias the
// small staves printed above a few bars (the recognition option Ossias) are recognised as ossia staves. With
// --fretboard N a chord diagram above a stave is read only when it has N strings (the recognition option Fretboard
// Strings; without it, or with 0, diagrams of any number of strings); each becomes a guitar chord of the score.
//
//   recognize [--workers N] [--notes] [--ossias] [--fretboard N] [--rescale yes|no] PAGE...
//
// A page of low resolution that measures a full page (its resolution tag most likely wrong) is recognised at the
// resolution that makes it a printed page when --rescale yes is given, as stored with --rescale no; without the
// option the question is asked when the standard input is a terminal, else the page keeps its resolution.
//
// Exit status: 0 written, 1 nothing written (bad input, a page that failed, no staves), 2 bad arguments.

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "base/StringTable.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "imaging/CGear.h"
#include "imaging/ImagePages.h"
#include "imaging/PdfToTiff.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "platform/CDataFolders.h"
#include "platform/FileIo.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/driver/RecognisedNotes.h"
#include "recognition/localizers/CSignStage.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTieChunkData.h"
#include "spans/CTupletChunkData.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using namespace corv;

// Low resolutions are taken as they are, and a failed page stops the run, so that no document is written with a
// page missing. A coarse full page (a resolution tag lost in a conversion) is rescaled as --rescale says; without
// it the question is asked on the terminal, and with nobody there to answer the page keeps its stored resolution.
// Either way the message says which resolution the page was recognised at.
class CTerminalQuestions : public IRecognitionQuestions {
public:
    explicit CTerminalQuestions(std::optional<bool> rescale) : m_rescale(rescale) {}
    LowResolutionChoice AskLowResolution(const std::string& text) override {
        std::fprintf(stderr, "note: %s (recognising it as it is)\n", text.c_str());
        return LowResolutionChoice::Continue;
    }
    RescaleChoice AskRescale(const std::string& text) override {
        bool rescale = m_rescale.value_or(false);
        if (!m_rescale && isatty(STDIN_FILENO) != 0)
            rescale = AskOnTerminal(text);
        int stored = 0;
        int rescaled = 0;
        std::sscanf(text.c_str(), "%*[^0-9]%d%*[^0-9]%d", &stored, &rescaled);
        std::fprintf(stderr, "note: %s (%s: recognising it at %d dpi)\n", text.c_str(),
                     std::string(GetString(rescale ? kStrRescale : kStrDoNotRescale)).c_str(),
                     rescale ? rescaled : stored);
        return rescale ? RescaleChoice::Rescale : RescaleChoice::DoNotRescale;
    }
    PageFailedChoice AskPageFailed(const std::string&) override { return PageFailedChoice::Cancel; }

private:
    static constexpr int kStrRescale = 382;
    static constexpr int kStrDoNotRescale = 383;

    // The two choices as numbered answers; an empty line or the end of input keeps the stored resolution.
    static bool AskOnTerminal(const std::string& text) {
        std::fprintf(stderr, "%s\n  1: %s\n  2: %s\nanswer 1 or 2 [2]: ", text.c_str(),
                     std::string(GetString(kStrRescale)).c_str(), std::string(GetString(kStrDoNotRescale)).c_str());
        std::fflush(stderr);
        char line[64];
        return std::fgets(line, sizeof line, stdin) && line[0] == '1';
    }

    std::optional<bool> m_rescale;
};

class CTerminalProgress : public IRecognitionProgress {
public:
    explicit CTerminalProgress(bool show) : m_show(show) {}
    void SetEntryText(int worker, const std::string& caption) override {
        if (m_show)
            std::fprintf(stderr, "worker %d: %s\n", worker + 1, caption.c_str());
    }
    void PagesDone(int done, int total) override {
        if (m_show)
            std::fprintf(stderr, "%d of %d pages recognised\n", done, total);
    }
    bool IsCancelled() const override { return false; }

private:
    bool m_show;
};

// Whether a name is taken. A symbolic link takes its name even when the file it names is missing: a new
// document never goes through a link to wherever it points.
bool IsTaken(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// The first name beside `wanted` that is not taken: wanted itself, then "name-2.diz", "name-3.diz", ...
std::filesystem::path FreeName(const std::filesystem::path& wanted) {
    if (!IsTaken(wanted))
        return wanted;
    for (int n = 2; n < 10000; ++n) {
        std::filesystem::path next = wanted;
        next.replace_filename(wanted.stem().string() + "-" + std::to_string(n) + wanted.extension().string());
        if (!IsTaken(next))
            return next;
    }
    return {};
}

bool IsPdf(const std::filesystem::path& path) {
    if (!CheckRegularFile(path, nullptr))
        return false;
    char head[4] = {};
    std::ifstream file(path, std::ios::binary);
    return file.read(head, sizeof head) && std::string_view(head, sizeof head) == "%PDF";
}

// The page-image file to read for `input`: the input itself, or for a PDF the TIFF its pages were rendered into
// in the user's cache folder. Empty, with the reason in `error`, when a PDF cannot be converted.
std::filesystem::path PageFileOf(const std::filesystem::path& input, std::string& error) {
    if (!IsPdf(input))
        return input;
    const std::optional<std::filesystem::path> cache = PdfCacheFolder();
    if (!cache) {
        error = "no cache folder to render the PDF's pages into";
        return {};
    }
    const std::filesystem::path tiff = PdfTiffPath(input, *cache);
    if (ConvertPdfToTiff(input, tiff, nullptr, &error) != PdfConversion::Ready)
        return {};
    return tiff;
}

// The chords of every vertical event in the measure and the notes they hold, and its rests.
void CountChords(const CMeasure& measure, int& chords, int& notes, int& accidentals, int& rests) {
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        for (const CDurationChunk* voice = event ? event->GetNextVoiceChunk(nullptr) : nullptr; voice;
             voice = event->GetNextVoiceChunk(voice)) {
            if (const auto* chord = dynamic_cast<const CStemChunk*>(voice)) {
                ++chords;
                notes += static_cast<int>(chord->GetNotes().size());
                for (const CNoteChunk* note : chord->GetNotes())
                    accidentals += note->GetAccidental() != 0 ? 1 : 0;
            }
            rests += dynamic_cast<const CRestChunk*>(voice) != nullptr;
        }
    }
}

int Usage() {
    std::fprintf(stderr,
                 "usage: recognize [--workers N] [--notes] [--ossias] [--fretboard N] [--rescale yes|no] PAGE...\n"
                 "  PAGE: a TIFF (also multi-page), BMP or PDF file of printed music\n"
                 "  --notes: also list every note head of the chords that reached the score\n"
                 "  --ossias: also recognise ossia staves (small staves above a few bars)\n"
                 "  --fretboard: the strings of the chord diagrams read above the staves (0: any number)\n"
                 "  --rescale: whether a coarse page of a full page's size is rescaled (else asked on a terminal)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int workers = 0;
    bool listNotes = false;
    bool ossias = false;
    int fretboardStrings = 0;
    std::optional<bool> rescale;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--workers" && i + 1 < argc) {
            workers = std::atoi(argv[++i]);
            if (workers < 1)
                return Usage();
        } else if (arg == "--notes") {
            listNotes = true;
        } else if (arg == "--ossias") {
            ossias = true;
        } else if (arg == "--fretboard" && i + 1 < argc) {
            char* end = nullptr;
            const long strings = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || strings < 0 || strings > 15)
                return Usage();
            fretboardStrings = static_cast<int>(strings);
        } else if (arg == "--rescale" && i + 1 < argc) {
            const std::string answer = argv[++i];
            if (answer != "yes" && answer != "no")
                return Usage();
            rescale = answer == "yes";
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            inputs.emplace_back(arg);
        }
    }
    if (inputs.empty())
        return Usage();

    // The pages of every input, counted before anything is recognised without decoding them: a damaged page is
    // reported when its turn comes.
    std::vector<std::unique_ptr<CGear>> gears;
    std::vector<TRecogItem> items;
    for (const std::filesystem::path& input : inputs) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(input, error)) {
            std::fprintf(stderr, "recognize: %s: no such file\n", input.c_str());
            return 1;
        }
        std::string reason;
        const std::filesystem::path pageFile = PageFileOf(input, reason);
        if (pageFile.empty()) {
            std::fprintf(stderr, "recognize: %s: the PDF cannot be read: %s\n", input.c_str(), reason.c_str());
            return 1;
        }
        int pages = 0;
        if (CountImagePages(pageFile, pages, nullptr) != kRasterOk)
            pages = 0;
        for (int page = 1; page <= pages; ++page) {
            auto gear = std::make_unique<CGear>();
            items.push_back(TRecogItem{gear.get(), pageFile, page, false});
            gears.push_back(std::move(gear));
        }
        if (pages == 0) {
            std::fprintf(stderr, "recognize: %s: not a page image that can be read (TIFF, BMP or PDF)\n",
                         input.c_str());
            return 1;
        }
    }

    const std::filesystem::path wanted = std::filesystem::path(inputs[0]).replace_extension(".diz");
    const std::filesystem::path output = FreeName(wanted);
    if (output.empty()) {
        std::fprintf(stderr, "recognize: no free name beside %s\n", wanted.c_str());
        return 1;
    }

    CStandaloneScoreDocument document;
    CScore score;
    score.SetDocument(&document);
    // The staves' instrument templates, set when the run finishes, index the table the program gives a new score.
    score.SetInstrumentTemplates(CInstrumentTemplateTable(CDataFolders::ForUser(CORV_SOURCE_DATA_DIR)));
    CTerminalQuestions questions(rescale);
    CTerminalProgress progress(isatty(STDERR_FILENO) != 0);
    CRecognitionRun run(items, questions, &progress, workers, true);
    run.SetSignStageMaker([ossias, fretboardStrings] {
        auto stage = std::make_unique<CSignStage>();
        stage->SetOssias(ossias);
        stage->SetFretboardStrings(fretboardStrings);
        return stage;
    });
    const bool ok = run.RecognizeAll(score, document.m_counter);
    for (const std::string& message : run.Messages())
        std::fprintf(stderr, "%s\n", message.c_str());
    if (!ok) {
        std::fprintf(stderr, "recognize: nothing written: the pages could not all be recognised\n");
        return 1;
    }

    CDizWriteStream out(output.string());
    score.Save(out, false);
    std::string error;
    if (!out.SaveToFile(&error)) {
        std::fprintf(stderr, "recognize: %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }

    int systems = 0;
    int staves = 0;
    int measures = 0;
    int times = 0;
    int chords = 0;
    int notes = 0;
    int accidentals = 0;
    int beams = 0;
    int pedalLines = 0;
    int slurs = 0;
    int ties = 0;
    int hairpins = 0;
    int tuplets = 0;
    int rests = 0;
    int octaveLines = 0;
    int multiRests = 0;
    int jumps = 0;
    int voltas = 0;
    std::set<const CBarlineChunk*> seenBarlines;  // a barline two bars share is counted once
    std::map<TKindCode, int> kinds;
    for (int i = 0; i < score.GetPartCount(); ++i) {
        const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(i)->GetPartObject()).GetSystemManager();
        staves += manager.GetStaffCount();
        for (const CStaff* staff : manager.GetStaves()) {
            for (const CLongChunkData* data : staff->GetSpanningData()) {
                beams += dynamic_cast<const CBeamChunkData*>(data) != nullptr;
                pedalLines += dynamic_cast<const CLongPedalChunkData*>(data) != nullptr;
                slurs += dynamic_cast<const CSlurChunkData*>(data) != nullptr;
                ties += dynamic_cast<const CTieChunkData*>(data) != nullptr;
                hairpins += dynamic_cast<const CHairpinChunkData*>(data) != nullptr;
                tuplets += dynamic_cast<const CTupletChunkData*>(data) != nullptr;
                octaveLines += dynamic_cast<const CAll8ChunkData*>(data) != nullptr;
            }
        }
        measures += manager.GetSystemCount();
        for (const CSystem* system : manager.GetSystems()) {
            times += system->OwnsTimeSignature();
            multiRests += system->GetMultiRestCount() > 0;
            for (const CBarlineChunk* barline : {system->GetStartBarline(), system->GetEndBarline()})
                if (barline && seenBarlines.insert(barline).second) {
                    jumps += static_cast<int>(barline->GetJumps().size());
                    voltas += barline->GetEndingNumbers() != 0;  // a volta opens on the barline its numbers stand on
                }
            for (const CMeasure* measure : system->GetMeasures()) {
                measure->CountKinds(kinds);
                CountChords(*measure, chords, notes, accidentals, rests);
            }
        }
    }
    const TRecogTotals totals = run.Results().GetTotals();
    systems = totals.systems;
    if (output != wanted)
        std::printf("%s exists; the score was written to %s instead\n", wanted.c_str(), output.c_str());
    std::printf("wrote %s\n", output.c_str());
    std::printf("pages %d, systems %d, parts %d, staves %d, measures %d\n", totals.pagesEnded, systems,
                score.GetPartCount(), staves, measures);
    std::printf("clefs %d, key signatures %d, time signatures %d\n", kinds[kClefKind], kinds[kKeySignatureKind], times);
    std::printf("chords %d, notes %d, beams %d, pedal lines %d, accidentals %d\n", chords, notes, beams, pedalLines,
                accidentals);
    std::printf("dynamics %d, pedal marks %d\n", kinds[kDynamicKind], kinds[kPedalKind]);
    std::printf("slurs %d, ties %d, hairpins %d, tuplets %d\n", slurs, ties, hairpins, tuplets);
    std::printf("rests %d\n", rests);
    std::printf("octave lines %d, multi-measure rests %d, segno and coda signs %d, voltas %d\n", octaveLines,
                multiRests, jumps, voltas);
    std::printf("guitar chords %d\n", kinds[kGuitarChordKind]);
    if (listNotes) {
        std::printf(
            "notes: every head of every chord, whole notes among them only where recognition made them; "
            "rests are not listed (position: staff steps above the bottom line; onset: from the start of "
            "the bar, in whole notes)\n");
        for (const TRecognisedNote& note : ListRecognisedNotes(score))
            std::printf("%s\n", FormatRecognisedNote(note).c_str());
    }
    return 0;
}
