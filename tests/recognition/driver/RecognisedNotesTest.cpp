// Engraved corpus pages recognised by a whole recognition run (page road, sign stage, score builder, merge and
// finishing pass), and the notes of the finished score compared with the engraver's truth: bar by bar, the
// sequence of (staff position, duration class, dots, beam group) of the note heads. Prints, per page, the notes
// right and the bars fully right, and fails below the figures the recognition reaches.

#include "recognition/driver/RecognisedNotes.h"

#include "imaging/CGear.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/localizers/CSignStage.h"
#include "symbols/CDurationChunk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace corv {
namespace {

class CQuietQuestions : public IRecognitionQuestions {
public:
    LowResolutionChoice AskLowResolution(const std::string&) override { return LowResolutionChoice::Continue; }
    RescaleChoice AskRescale(const std::string&) override { return RescaleChoice::DoNotRescale; }
    PageFailedChoice AskPageFailed(const std::string&) override { return PageFailedChoice::Cancel; }
};

// What is compared of a note. The beam is the note's beam group renumbered inside its bar in the order the
// groups first appear there (-1 unbeamed), so the numbering of the rest of the staff does not matter.
struct TNoteKey {
    int position = 0;  // steps above the bottom line
    int code = 0;      // note-value code, CDurationChunk's
    int dots = 0;
    int beam = -1;
    bool operator==(const TNoteKey&) const = default;
};

std::string KeyText(const TNoteKey& key) {
    return std::to_string(key.position) + "/" + DurationClassName(key.code) + (key.dots ? "." : "") +
           (key.dots > 1 ? "." : "") + (key.beam >= 0 ? "[" + std::to_string(key.beam) + "]" : "");
}

// A bar's notes in reading order, with the beam group of each as the source numbers it.
struct TBarNote {
    TNoteKey key;
    int group = -1;
};

void RenumberBeams(std::vector<TBarNote>& bar) {
    std::map<int, int> labels;
    for (TBarNote& note : bar)
        note.key.beam = note.group < 0 ? -1 : labels.emplace(note.group, static_cast<int>(labels.size())).first->second;
}

// The number of notes the two sequences have in common in the same order (their longest common subsequence).
int CommonNotes(const std::vector<TBarNote>& a, const std::vector<TBarNote>& b) {
    std::vector<std::vector<int>> length(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            length[i][j] =
                a[i - 1].key == b[j - 1].key ? length[i - 1][j - 1] + 1 : std::max(length[i - 1][j], length[i][j - 1]);
    return length[a.size()][b.size()];
}

// (page line, staff in the system, bar in the line)
using TBarPlace = std::tuple<int, int, int>;

// The truth's notes per bar, in reading order: chords (the heads on one stem) whose heads overlap in x stand in
// one column, columns left to right, and inside a column the heads from the lowest up. `groups` says whether
// the truth numbers the beam groups; without it every beamed note counts as being in one group of its bar.
// Whole notes (no stem; a head of its own) are compared only `withWholeNotes`; `wholeNotes` counts them.
std::map<TBarPlace, std::vector<TBarNote>> TruthBars(const nlohmann::json& page, bool withWholeNotes, bool& groups,
                                                     int& wholeNotes) {
    std::map<int, std::pair<int, int>> placeOfStaff;  // truth staff -> (line, staff in the system)
    const auto& systems = page["systems"];
    for (std::size_t line = 0; line < systems.size(); ++line)
        for (std::size_t k = 0; k < systems[line].size(); ++k)
            placeOfStaff[systems[line][k].get<int>()] = {static_cast<int>(line), static_cast<int>(k)};
    groups = true;
    wholeNotes = 0;
    std::map<TBarPlace, std::vector<TBarNote>> bars;
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const double space = staves[i]["space"].get<double>();
        struct TChord {
            double left = 0, right = 0;
            int bar = 0;
            std::vector<TBarNote> notes;
        };
        std::vector<TChord> chords;
        std::map<std::tuple<double, double, double>, std::size_t> chordOfStem;
        for (const auto& note : staves[i].value("notes", nlohmann::json::array())) {
            const bool whole = !note.contains("stem");
            wholeNotes += whole ? 1 : 0;
            if (whole && !withWholeNotes)
                continue;
            const nlohmann::json stem = whole ? nlohmann::json{{"x", note["x"]},
                                                               {"top", note["y"]},
                                                               {"bottom", note["y"]},
                                                               {"flags", 0},
                                                               {"beams", 0}}
                                              : note["stem"];
            TBarNote made;
            made.key.position = note["position"].get<int>() - 128;
            made.key.dots = note["dots"].get<int>();
            const int flags = std::max(stem["flags"].get<int>(), stem["beams"].get<int>());
            made.key.code = whole ? 2 : note["head"].get<int>() == 1 ? 3 : 4 + flags;
            if (note.contains("group")) {
                made.group = note["group"].get<int>();
            } else if (stem["beams"].get<int>() > 0) {
                made.group = 0;
                groups = false;
            }
            const double x = note["x"].get<double>();
            const auto stemKey =
                std::make_tuple(stem["x"].get<double>(), stem["top"].get<double>(), stem["bottom"].get<double>());
            auto [at, fresh] = chordOfStem.emplace(stemKey, chords.size());
            if (fresh)
                chords.push_back({x, x, note["measure"].get<int>(), {}});
            TChord& chord = chords[at->second];
            chord.left = std::min(chord.left, x);
            chord.right = std::max(chord.right, x);
            chord.notes.push_back(made);
        }
        std::sort(chords.begin(), chords.end(), [](const TChord& a, const TChord& b) { return a.left < b.left; });
        const auto [line, staffInSystem] = placeOfStaff[static_cast<int>(i)];
        for (std::size_t c = 0; c < chords.size();) {
            // Heads of chords that sound together stand within half a space of each other in x.
            std::size_t end = c + 1;
            double right = chords[c].right;
            while (end < chords.size() && chords[end].bar == chords[c].bar && chords[end].left <= right + 0.5 * space)
                right = std::max(right, chords[end++].right);
            std::vector<TBarNote> column;
            for (std::size_t k = c; k < end; ++k)
                column.insert(column.end(), chords[k].notes.begin(), chords[k].notes.end());
            std::stable_sort(column.begin(), column.end(),
                             [](const TBarNote& a, const TBarNote& b) { return a.key.position < b.key.position; });
            auto& bar = bars[{line, staffInSystem, chords[c].bar}];
            bar.insert(bar.end(), column.begin(), column.end());
            c = end;
        }
    }
    for (auto& [place, bar] : bars)
        RenumberBeams(bar);
    return bars;
}

// The recognised notes per bar, in the same reading order: the events of a bar left to right, and inside an
// event the heads from the lowest up.
std::map<TBarPlace, std::vector<TBarNote>> RecognisedBars(const std::vector<TRecognisedNote>& notes, bool groups) {
    std::map<TBarPlace, std::vector<const TRecognisedNote*>> sorted;
    for (const TRecognisedNote& note : notes)
        sorted[{note.line, note.staff, note.lineBar}].push_back(&note);
    std::map<TBarPlace, std::vector<TBarNote>> bars;
    for (auto& [place, list] : sorted) {
        std::stable_sort(list.begin(), list.end(), [](const TRecognisedNote* a, const TRecognisedNote* b) {
            return std::tie(a->event, a->position) < std::tie(b->event, b->position);
        });
        auto& bar = bars[place];
        for (const TRecognisedNote* note : list) {
            TBarNote made;
            made.key = {note->position, note->code, note->dots, -1};
            made.group = note->beam < 0 ? -1 : groups ? note->beam : 0;
            bar.push_back(made);
        }
        RenumberBeams(bar);
    }
    return bars;
}

struct TFigures {
    int notes = 0;       // truth notes compared
    int notesRight = 0;  // of those, the ones the recognised bar has in the same order
    int extra = 0;       // recognised notes beyond the right ones
    int bars = 0;
    int barsRight = 0;   // bars whose recognised sequence equals the truth's
    int wholeNotes = 0;  // in the truth
    bool withWholeNotes = false;
    bool groups = false;  // beam groups compared (else beamed or not)
    double NotePercent() const { return notes ? 100.0 * notesRight / notes : 0; }
    double BarPercent() const { return bars ? 100.0 * barsRight / bars : 0; }
};

TFigures Measure(const std::string& name, bool details) {
    std::vector<std::unique_ptr<CGear>> gears;
    gears.push_back(std::make_unique<CGear>());
    std::vector<TRecogItem> items{
        TRecogItem{gears.back().get(), std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", 1, false}};
    CStandaloneScoreDocument document;
    CScore score;
    score.SetDocument(&document);
    CQuietQuestions questions;
    CRecognitionRun run(items, questions, nullptr, 1, true);
    run.SetSignStageMaker([] { return std::make_unique<CSignStage>(); });
    EXPECT_TRUE(run.RecognizeAll(score, document.m_counter));

    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json page = nlohmann::json::parse(in);
    TFigures f;
    CScore raw;
    std::int32_t rawCounter = 0;
    if (std::getenv("CORV_RAW"))
        run.Results().MergeAll(raw, rawCounter, true);
    const std::vector<TRecognisedNote> listed = ListRecognisedNotes(std::getenv("CORV_RAW") ? raw : score);
    if (std::getenv("CORV_LIST"))
        for (const auto& n : listed)
            std::printf("%s ev %d pos %d\n", FormatRecognisedNote(n).c_str(), n.event, n.eventPosition);
    // Whole notes come from passes other than the stem road; they are compared once the score holds any.
    f.withWholeNotes = std::any_of(listed.begin(), listed.end(),
                                   [](const TRecognisedNote& note) { return note.code == CDurationChunk::kWhole; });
    const auto truth = TruthBars(page, f.withWholeNotes, f.groups, f.wholeNotes);
    auto found = RecognisedBars(listed, f.groups);
    int foundNotes = 0;
    for (const auto& [place, bar] : found)
        foundNotes += static_cast<int>(bar.size());
    for (const auto& [place, expected] : truth) {
        const std::vector<TBarNote>& got = found[place];
        const int common = CommonNotes(expected, got);
        f.notes += static_cast<int>(expected.size());
        f.notesRight += common;
        ++f.bars;
        const bool right = common == static_cast<int>(expected.size()) && got.size() == expected.size();
        f.barsRight += right ? 1 : 0;
        if (details && !right) {
            std::string text = "  " + name + " line " + std::to_string(std::get<0>(place)) + " staff " +
                               std::to_string(std::get<1>(place)) + " bar " + std::to_string(std::get<2>(place)) +
                               "\n    truth:";
            for (const TBarNote& n : expected)
                text += " " + KeyText(n.key);
            text += "\n    found:";
            for (const TBarNote& n : got)
                text += " " + KeyText(n.key);
            std::printf("%s\n", text.c_str());
        }
    }
    f.extra = foundNotes - f.notesRight;
    return f;
}

TEST(RecognisedNotesTest, NotesOfTheRecognisedScoreMatchTheEngravedSource) {
    const struct {
        const char* page;
        double notes;  // least share of the truth's notes read right, percent
        double bars;   // least share of bars read right in full, percent
    } pages[] = {
        {"melody-300", 100, 100}, {"piano-300", 100, 100}, {"melody-200", 98, 0},      {"melody-600", 98, 0},
        {"piano-200", 98, 0},     {"piano-600", 98, 0},    {"melody-300-rot1", 98, 0}, {"melody-300-rot-1", 98, 0},
    };
    const bool details = std::getenv("CORV_NOTE_DETAILS") != nullptr;
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const TFigures f = Measure(p.page, details);
        std::printf(
            "%-17s notes %3d/%3d right (%5.1f%%), bars %2d/%2d right in full (%5.1f%%), %d extra notes; "
            "counted: heads on stems, %s, the truth's %d whole notes %s\n",
            p.page, f.notesRight, f.notes, f.NotePercent(), f.barsRight, f.bars, f.BarPercent(), f.extra,
            f.groups ? "beam groups compared" : "beamed or not compared (the truth numbers no groups)", f.wholeNotes,
            f.withWholeNotes ? "among them" : "left out (the score has none)");
        EXPECT_GT(f.notes, 0);
        EXPECT_GE(f.NotePercent(), p.notes);
        EXPECT_GE(f.BarPercent(), p.bars);
    }
}

}  // namespace
}  // namespace corv
