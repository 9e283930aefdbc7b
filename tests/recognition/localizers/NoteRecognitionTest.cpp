// Notes of engraved pages through the whole page road: every stem the sign stage hands over is compared with
// the engraver's own notes (tests/corpus/README.md). Prints, per page, the share of notes on stems whose staff
// position, duration kind and dots are right and the share of stems found where they were engraved, and fails
// below the figures the recognition reaches.

#include "../notes/CorpusPage.h"
#include "CRecordingHandOver.h"
#include "recognition/localizers/CSignStage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace corv {
namespace {

struct TRecordedNote {
    int position = 0;
    TRect32 rect;
};

struct TRecordedStem {
    int stave = 0;
    int kind = 0;
    int dots = 0;
    bool up = false;
    TRect32 rect;
    std::vector<TRecordedNote> notes;
};

class CNoteRecorder : public test::CRecordingHandOver {
public:
    bool SelectStave(int cursor, int stave) override {
        m_stave = stave;
        return CRecordingHandOver::SelectStave(cursor, stave);
    }
    int AddStemEvent(int, int, int kind, int dots, bool up) override {
        stems.push_back({m_stave, kind, dots, up, {}, {}});
        return static_cast<int>(stems.size()) - 1;
    }
    void AddNote(int, int stem, int position, int, int, const TRect32& rect) override {
        stems.at(static_cast<std::size_t>(stem)).notes.push_back({position, rect});
    }
    void SetStemLength(int, int stem, bool, const TRect32& rect) override {
        stems.at(static_cast<std::size_t>(stem)).rect = rect;
    }

    std::vector<TRecordedStem> stems;

private:
    int m_stave = 0;
};

struct TFigures {
    int notes = 0;
    int notesRight = 0;
    int stems = 0;
    int stemsFound = 0;
    double NotePercent() const { return notes ? 100.0 * notesRight / notes : 0; }
    double StemPercent() const { return stems ? 100.0 * stemsFound / stems : 0; }
};

// The duration kind the hand-over gives a note of the truth: 3 an open head, 4 plus flags or beams a filled one.
int TruthKind(const nlohmann::json& note) {
    const nlohmann::json& stem = note["stem"];
    if (note["head"].get<int>() == 1)
        return 3;
    return 4 + std::max(stem["flags"].get<int>(), stem["beams"].get<int>());
}

TFigures Measure(const std::string& name, bool print) {
    CPageRecognizer recognizer;
    CSignStage stage;
    CNoteRecorder recorder;
    stage.SetHandOver(&recorder);
    recognizer.SetSignStage(&stage);
    EXPECT_EQ(test::RunCorpusPage(name, recognizer), PageResult::Recognised);
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json page = nlohmann::json::parse(in);
    TFigures f;
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const double s = staves[i]["space"].get<double>();
        for (const auto& note : staves[i].value("notes", nlohmann::json::array())) {
            if (!note.contains("stem"))
                continue;  // whole notes have no stem to search along
            const double tx = note["x"].get<double>();
            const double ty = note["y"].get<double>();
            ++f.notes;
            const TRecordedStem* best = nullptr;
            const TRecordedNote* head = nullptr;
            for (const TRecordedStem& stem : recorder.stems) {
                if (stem.stave != static_cast<int>(i))
                    continue;
                for (const TRecordedNote& n : stem.notes) {
                    const double cx = (n.rect.left + n.rect.right) / 2.0;
                    const double cy = (n.rect.top + n.rect.bottom) / 2.0;
                    if (std::abs(cx - tx) < s && std::abs(cy - ty) < 0.5 * s) {
                        best = &stem;
                        head = &n;
                    }
                }
            }
            const bool right = head && head->position == note["position"].get<int>() && best->kind == TruthKind(note) &&
                               best->dots == note["dots"].get<int>();
            f.notesRight += right ? 1 : 0;
            if (print && !right) {
                std::printf("  %s stave %zu measure %d x %.0f: truth position %d kind %d dots %d, found %s\n",
                            name.c_str(), i, note["measure"].get<int>(), tx, note["position"].get<int>(),
                            TruthKind(note), note["dots"].get<int>(),
                            head ? ("position " + std::to_string(head->position) + " kind " +
                                    std::to_string(best->kind) + " dots " + std::to_string(best->dots))
                                       .c_str()
                                 : "nothing");
            }
        }
        // Stems: one truth stem per distinct stem box (chords share one).
        std::vector<double> seen;
        for (const auto& note : staves[i].value("notes", nlohmann::json::array())) {
            if (!note.contains("stem"))
                continue;
            const auto& t = note["stem"];
            const double x = t["x"].get<double>();
            if (std::find_if(seen.begin(), seen.end(), [x](double v) { return std::abs(v - x) < 0.5; }) != seen.end())
                continue;
            seen.push_back(x);
            ++f.stems;
            const bool up = t["up"].get<bool>();
            const double freeEnd = up ? t["top"].get<double>() : t["bottom"].get<double>();
            for (const TRecordedStem& stem : recorder.stems) {
                const double cx = (stem.rect.left + stem.rect.right - 1) / 2.0;
                const double end = up ? stem.rect.top : stem.rect.bottom;
                if (stem.stave == static_cast<int>(i) && stem.up == up && std::abs(cx - x) <= 1.0 &&
                    std::abs(end - freeEnd) <= s / 2) {
                    ++f.stemsFound;
                    break;
                }
            }
        }
    }
    return f;
}

TEST(NoteRecognitionTest, NotesOnStemsOfEngravedPagesMatchTheirSource) {
    const struct {
        const char* page;
        double notes;  // least share of right notes, percent
        double stems;  // least share of stems found, percent
    } pages[] = {
        {"melody-300", 97, 97}, {"piano-300", 96, 97}, {"melody-200", 92, 97},     {"melody-600", 94, 97},
        {"piano-200", 95, 97},  {"piano-600", 95, 97}, {"melody-300-rot1", 64, 0},
    };
    const bool details = std::getenv("CORV_NOTE_DETAILS") != nullptr;
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const TFigures f = Measure(p.page, details);
        std::printf("%-18s notes %3d/%3d right (%5.1f%%), stems %3d/%3d found (%5.1f%%)\n", p.page, f.notesRight,
                    f.notes, f.NotePercent(), f.stemsFound, f.stems, f.StemPercent());
        EXPECT_GT(f.notes, 0);
        EXPECT_GE(f.NotePercent(), p.notes);
        EXPECT_GE(f.StemPercent(), p.stems);
    }
}

}  // namespace
}  // namespace corv
