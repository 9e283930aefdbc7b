// The note listing of a recognised score: what each entry says of a score a page builder made (bars, lines,
// voices, onsets, beams, heads on the staff below) and how it reads as text. Then engraved corpus pages
// recognised by a whole recognition run (page road, sign stage, score builder, merge and finishing pass), and
// the notes of the finished score compared with the engraver's truth: bar by bar, the sequence of (staff
// position, duration class, dots, beam group) of the note heads. Prints, per page, the notes right and the bars
// fully right, and fails below the figures the recognition reaches.

#include "recognition/driver/RecognisedNotes.h"

#include "RecognisedCorpusPage.h"
#include "TestPages.h"
#include "imaging/CGear.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "imaging/RasterImageList.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/CScoreBuilder.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/localizers/CSignStage.h"
#include "symbols/CDurationChunk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace corv {
namespace {

// One page of two lines of one stave, the first line split into two bars at x 1300, as the note localizers
// hand it over: in the first bar a beamed pair of eighths with stems down (the first a chord of two heads) and,
// in the same column as the pair's first chord, a half note with its stem up in a second voice, one of its heads
// on the stave below; a quarter in the second bar with a grace note before it; an unbeamed eighth on the second
// line.
std::vector<TRecognisedNote> ListOfBuiltPage() {
    CRecogResults results;
    CScoreBuilder& b = *results.NewPage(true, false).builder;
    b.BeginPage("", 1, test::LetterPage(), 300);
    b.BuildSystems(test::Lines({1, 1}));
    b.AddMeasure(0, 1000);
    ISymbolHandOver& handOver = b;
    EXPECT_TRUE(handOver.SelectStave(0, 0));
    const int beam = handOver.AddBeam(0, 330, 330);
    const int first = handOver.AddStemEvent(0, 481, CDurationChunk::kEighth, 0, false);
    const int second = handOver.AddStemEvent(0, 581, CDurationChunk::kEighth, 1, false);
    const int voice = handOver.AddStemEvent(0, 500, CDurationChunk::kHalf, 0, true);
    const int bar = handOver.AddStemEvent(0, 1500, CDurationChunk::kQuarter, 0, true);
    handOver.AddNote(0, first, 130, 0, 0, {482, 255, 501, 265});
    handOver.AddNote(0, first, 134, 0, 0, {482, 235, 501, 245});
    handOver.AddNote(0, second, 131, 0, 0, {582, 250, 601, 260});
    handOver.AddNote(0, voice, 126, 0, 0, {480, 275, 499, 285});
    handOver.AddNote(0, voice, 136, 0, 1, {480, 465, 499, 475});
    handOver.AddNote(0, bar, 128, 0, 0, {1480, 265, 1499, 275});
    handOver.SetStemBeam(0, first, beam);
    handOver.SetStemBeam(0, second, beam);
    handOver.AddGraceNote(0, {1440, 250, 1452, 262}, 130);
    EXPECT_TRUE(handOver.SelectStave(0, 1));
    const int alone = handOver.AddStemEvent(0, 700, CDurationChunk::kEighth, 0, true);
    handOver.AddNote(0, alone, 132, 0, 0, {680, 545, 699, 555});
    b.EndPage();
    CScore score;
    std::int32_t counter = 0;
    EXPECT_TRUE(results.MergeAll(score, counter, true));
    score.FinishRecognition(1);
    return ListRecognisedNotes(score);
}

TEST(RecognisedNotesTest, ListsEveryHeadWithItsBarVoiceOnsetAndBeam) {
    const std::vector<TRecognisedNote> notes = ListOfBuiltPage();
    // (bar, line, bar in the line, voice, position, onset, code, dots, beam), in the listing's order.
    using TRow = std::tuple<int, int, int, int, int, std::int32_t, int, int, int>;
    std::vector<TRow> rows;
    std::vector<int> staves;
    std::vector<bool> graces;
    for (const TRecognisedNote& n : notes) {
        rows.emplace_back(n.bar, n.line, n.lineBar, n.voice, n.position, n.onset, n.code, n.dots, n.beam);
        staves.push_back(n.staff);
        graces.push_back(n.grace);
    }
    const std::int32_t eighth = CDurationChunk::CodeTicks(CDurationChunk::kEighth);
    const std::int32_t leadIn = 7168;  // what the measure's time pass lets the grace chord take from the quarter
    const std::vector<TRow> expected = {
        {0, 0, 0, 0, 2, 0, CDurationChunk::kEighth, 0, 0},        {0, 0, 0, 0, 6, 0, CDurationChunk::kEighth, 0, 0},
        {0, 0, 0, 1, 8, 0, CDurationChunk::kHalf, 0, -1},         {0, 0, 0, 1, -2, 0, CDurationChunk::kHalf, 0, -1},
        {0, 0, 0, 0, 3, eighth, CDurationChunk::kEighth, 1, 0},   {1, 0, 1, 0, 2, 0, CDurationChunk::kEighth, 0, -1},
        {1, 0, 1, 0, 0, leadIn, CDurationChunk::kQuarter, 0, -1}, {2, 1, 0, 0, 4, 0, CDurationChunk::kEighth, 0, -1},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(staves, (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0})) << "the head on the stave below counts there";
    EXPECT_EQ(graces, (std::vector<bool>{false, false, false, false, false, true, false, false}))
        << "the head of the grace chord before the quarter is listed as a grace note";
}

TEST(RecognisedNotesTest, ANoteReadsAsOneLineOfText) {
    TRecognisedNote note;
    note.staff = 1;
    note.bar = 4;
    note.page = 0;
    note.line = 1;
    note.lineBar = 2;
    note.voice = 1;
    note.position = -3;
    note.code = CDurationChunk::kEighth;
    note.dots = 1;
    const struct {
        std::int32_t onset;
        int beam;
        bool image;
        bool grace;
        const char* text;
    } cases[] = {
        {0, -1, true, false,
         "part 1 staff 2 bar 5 (page 1 line 2 bar 3) voice 2 position -3 onset 0 eighth dots 1 beam -"},
        {3 * CDurationChunk::CodeTicks(CDurationChunk::kEighth), 0, true, false,
         "part 1 staff 2 bar 5 (page 1 line 2 bar 3) voice 2 position -3 onset 3/8 eighth dots 1 beam 1"},
        {CDurationChunk::CodeTicks(CDurationChunk::kWhole), 2, false, false,
         "part 1 staff 2 bar 5 voice 2 position -3 onset 1 eighth dots 1 beam 3"},
        {0, -1, true, true,
         "part 1 staff 2 bar 5 (page 1 line 2 bar 3) voice 2 position -3 onset 0 grace eighth dots 1 beam -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        note.onset = c.onset;
        note.beam = c.beam;
        note.page = c.image ? 0 : -1;
        note.grace = c.grace;
        EXPECT_EQ(FormatRecognisedNote(note), c.text);
    }
    EXPECT_EQ(DurationClassName(CDurationChunk::kHalf), "half");
    EXPECT_EQ(DurationClassName(0), "?");
}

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

// The number of entries the two sequences have in common in the same order (their longest common subsequence),
// compared by `key`.
template <typename T, typename Key>
int CommonInOrder(const std::vector<T>& a, const std::vector<T>& b, Key key) {
    std::vector<std::vector<int>> length(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            length[i][j] = key(a[i - 1]) == key(b[j - 1]) ? length[i - 1][j - 1] + 1
                                                          : std::max(length[i - 1][j], length[i][j - 1]);
    return length[a.size()][b.size()];
}

int CommonNotes(const std::vector<TBarNote>& a, const std::vector<TBarNote>& b) {
    return CommonInOrder(a, b, [](const TBarNote& n) { return n.key; });
}

// A grace note of a bar: its staff position and the number of the bar's main-note columns left of the main note
// it leads into (0 before the first), so that one standing before the wrong main note does not count as right.
struct TGraceKey {
    int position = 0;  // steps above the bottom line
    int mainBefore = 0;
    bool operator==(const TGraceKey&) const = default;
};

std::string GraceText(const TGraceKey& key) {
    return std::to_string(key.position) + "@" + std::to_string(key.mainBefore);
}

// (page line, staff in the system, bar in the line)
using TBarPlace = std::tuple<int, int, int>;

// The truth's notes per bar, in reading order: chords (the heads on one stem) whose heads overlap in x stand in
// one column, columns left to right, and inside a column the heads from the lowest up. `groups` says whether
// the truth numbers the beam groups; without it every beamed note counts as being in one group of its bar.
// Whole notes (no stem; a head of its own) are compared only `withWholeNotes`; `wholeNotes` counts them.
// truth staff -> (line, staff in the system). The listing counts the lines of each staff of the score among the
// lines that show it: where systems differ in size, the k-th staff of a system stands on the line that counts the
// earlier systems with a k-th staff.
std::map<int, std::pair<int, int>> PlacesOfTruthStaves(const nlohmann::json& page) {
    std::map<int, std::pair<int, int>> placeOfStaff;
    std::map<std::size_t, int> linesOfStaff;
    for (const auto& system : page["systems"])
        for (std::size_t k = 0; k < system.size(); ++k)
            placeOfStaff[system[k].get<int>()] = {linesOfStaff[k]++, static_cast<int>(k)};
    return placeOfStaff;
}

std::map<TBarPlace, std::vector<TBarNote>> TruthBars(const nlohmann::json& page, bool withWholeNotes, bool& groups,
                                                     int& wholeNotes) {
    std::map<int, std::pair<int, int>> placeOfStaff = PlacesOfTruthStaves(page);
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

// The truth's grace notes per bar, left to right. The main-note columns of a bar are its stems' notes grouped as
// in TruthBars (within half a space in x); a grace note leads into the column holding its main note.
std::map<TBarPlace, std::vector<TGraceKey>> TruthGraces(const nlohmann::json& page) {
    const std::map<int, std::pair<int, int>> placeOfStaff = PlacesOfTruthStaves(page);
    std::map<TBarPlace, std::vector<TGraceKey>> bars;
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const double space = staves[i]["space"].get<double>();
        std::map<int, std::vector<double>> xsOfBar;  // the heads' x of the notes on stems
        for (const auto& note : staves[i].value("notes", nlohmann::json::array()))
            if (note.contains("stem"))
                xsOfBar[note["measure"].get<int>()].push_back(note["x"].get<double>());
        std::map<int, std::vector<std::pair<double, double>>> columnsOfBar;  // (left, right)
        for (auto& [bar, xs] : xsOfBar) {
            std::sort(xs.begin(), xs.end());
            auto& columns = columnsOfBar[bar];
            for (const double x : xs)
                if (!columns.empty() && x <= columns.back().second + 0.5 * space)
                    columns.back().second = x;
                else
                    columns.emplace_back(x, x);
        }
        std::vector<nlohmann::json> graces;
        for (const auto& grace : staves[i].value("graces", nlohmann::json::array()))
            graces.push_back(grace);
        std::stable_sort(graces.begin(), graces.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
            return a["x"].get<double>() < b["x"].get<double>();
        });
        const auto [line, staffInSystem] = placeOfStaff.at(static_cast<int>(i));
        for (const nlohmann::json& grace : graces) {
            const int bar = grace["measure"].get<int>();
            const double main = grace["main"].get<double>();
            int before = 0;
            for (const auto& [left, right] : columnsOfBar[bar])
                before += right < main - 0.5 * space ? 1 : 0;
            bars[{line, staffInSystem, bar}].push_back({grace["position"].get<int>() - 128, before});
        }
    }
    return bars;
}

// The recognised grace notes per bar, in the order of their events: each with the number of the bar's main-note
// events before it.
std::map<TBarPlace, std::vector<TGraceKey>> RecognisedGraces(const std::vector<TRecognisedNote>& notes) {
    std::map<TBarPlace, std::set<std::int32_t>> mainEvents;
    std::map<TBarPlace, std::vector<const TRecognisedNote*>> graces;
    for (const TRecognisedNote& note : notes) {
        const TBarPlace place{note.line, note.staff, note.lineBar};
        if (note.grace)
            graces[place].push_back(&note);
        else
            mainEvents[place].insert(note.eventPosition);
    }
    std::map<TBarPlace, std::vector<TGraceKey>> bars;
    for (auto& [place, list] : graces) {
        std::stable_sort(list.begin(), list.end(), [](const TRecognisedNote* a, const TRecognisedNote* b) {
            return std::tie(a->eventPosition, a->event, a->position) <
                   std::tie(b->eventPosition, b->event, b->position);
        });
        const std::set<std::int32_t>& mains = mainEvents[place];
        for (const TRecognisedNote* note : list) {
            const int before = static_cast<int>(std::distance(mains.begin(), mains.lower_bound(note->eventPosition)));
            bars[place].push_back({note->position, before});
        }
    }
    return bars;
}

// The recognised notes per bar, in the same reading order: the events of a bar left to right, and inside an
// event the heads from the lowest up. A chord of the staff below with a head on this staff (a beam between the
// staves) is an event of the other staff's bar: events are ordered by their place in the bar.
std::map<TBarPlace, std::vector<TBarNote>> RecognisedBars(const std::vector<TRecognisedNote>& notes, bool groups) {
    std::map<TBarPlace, std::vector<const TRecognisedNote*>> sorted;
    for (const TRecognisedNote& note : notes)
        if (!note.grace)  // grace notes are compared with the truth's grace notes (RecognisedGraces)
            sorted[{note.line, note.staff, note.lineBar}].push_back(&note);
    std::map<TBarPlace, std::vector<TBarNote>> bars;
    for (auto& [place, list] : sorted) {
        std::stable_sort(list.begin(), list.end(), [](const TRecognisedNote* a, const TRecognisedNote* b) {
            return std::tie(a->eventPosition, a->event, a->position) <
                   std::tie(b->eventPosition, b->event, b->position);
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
    int barsRight = 0;        // bars whose recognised sequence equals the truth's
    int wholeNotes = 0;       // in the truth
    int wholeNotesFound = 0;  // in the score
    bool groups = false;      // beam groups compared (else beamed or not)
    bool recognised = false;  // the run finished
    int truthStaves = 0;      // engraved staves of the page
    int staves = 0;           // of them, the ones whose stave line holds bars in the score
    int stavesBarsRight = 0;  // of them, the ones holding as many bars as engraved (none left out or split)
    std::string barCounts;    // bars per engraved stave, held/engraved
    int graces = 0;           // the truth's grace notes
    int gracesRight = 0;      // of those, the ones the score holds at their staff position before their main note
    int graceExtra = 0;       // grace notes of the score beyond the right ones
    int mainChords = 0;       // chords of the score that are no grace notes (their stems)
    double NotePercent() const { return notes ? 100.0 * notesRight / notes : 0; }
    double BarPercent() const { return bars ? 100.0 * barsRight / bars : 0; }
};

TFigures Measure(const std::string& name, bool details) {
    CStandaloneScoreDocument document;
    CScore score;
    const bool recognised = test::RecognizeCorpusPage(name + ".tif", score, document);
    EXPECT_TRUE(recognised);

    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json page = nlohmann::json::parse(in);
    TFigures f;
    f.recognised = recognised;
    std::map<std::pair<int, int>, int> barsAt;  // (line, staff in the system) -> bars the score holds there
    for (const TRecognisedBar& bar : ListRecognisedBars(score))
        if (bar.line >= 0)
            ++barsAt[{bar.line, bar.staff}];
    for (const auto& [staff, place] : PlacesOfTruthStaves(page)) {
        ++f.truthStaves;
        const auto held = barsAt.find(place);
        const int engraved = page["staves"][static_cast<std::size_t>(staff)]["bars"].get<int>();
        const int bars = held != barsAt.end() ? held->second : 0;
        f.staves += held != barsAt.end() ? 1 : 0;
        f.stavesBarsRight += held != barsAt.end() && bars == engraved ? 1 : 0;
        f.barCounts += (f.barCounts.empty() ? "" : " ") + std::to_string(bars) + "/" + std::to_string(engraved);
    }
    const std::vector<TRecognisedNote> listed = ListRecognisedNotes(score);
    // Whole notes come from passes other than the stem road; they are counted in the figure all the same, as
    // missed while the score holds none.
    f.wholeNotesFound = static_cast<int>(std::count_if(
        listed.begin(), listed.end(), [](const TRecognisedNote& note) { return note.code == CDurationChunk::kWhole; }));
    const auto truth = TruthBars(page, true, f.groups, f.wholeNotes);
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

    const auto truthGraces = TruthGraces(page);
    auto foundGraces = RecognisedGraces(listed);
    int graceNotesFound = 0;
    for (const auto& [place, bar] : foundGraces)
        graceNotesFound += static_cast<int>(bar.size());
    for (const auto& [place, expected] : truthGraces) {
        const std::vector<TGraceKey>& got = foundGraces[place];
        f.graces += static_cast<int>(expected.size());
        f.gracesRight += CommonInOrder(expected, got, [](const TGraceKey& k) { return k; });
        if (details && got != expected) {
            std::string text = "  " + name + " line " + std::to_string(std::get<0>(place)) + " staff " +
                               std::to_string(std::get<1>(place)) + " bar " + std::to_string(std::get<2>(place)) +
                               "\n    truth graces:";
            for (const TGraceKey& k : expected)
                text += " " + GraceText(k);
            text += "\n    found graces:";
            for (const TGraceKey& k : got)
                text += " " + GraceText(k);
            std::printf("%s\n", text.c_str());
        }
    }
    f.graceExtra = graceNotesFound - f.gracesRight;
    std::set<std::tuple<int, int, int, int, int>> chords;  // (staff, bar, event, voice, line) of the main notes
    for (const TRecognisedNote& note : listed)
        if (!note.grace)
            chords.insert({note.staff, note.bar, note.event, note.voice, note.line});
    f.mainChords = static_cast<int>(chords.size());
    return f;
}

// The aim is every note right on the 300-dpi pages and 98 percent on the others; the limits are the figures the
// road reaches today: every note on a stem and every bar without a whole note right on the melody and piano pages
// at 200, 300 and 600 dpi and on the pages turned by 1 degree either way, with no note found that was never
// engraved (the clef, the time signature, an accidental's strokes or the tempo mark's small note read as heads
// would each show as one). The three whole notes of the melody pages, each a bar of its own, are read by the head
// rows of the notes without a stem (141 of 141 notes right; 32 of 32 bars). On the grace-note pages the
// truth's notes are the main notes; a grace note read as a note of its own is an extra one (two at 600 dpi, where
// their bars then count as wrong). The score's grace chords are left out of that count and compared with the
// truth's grace notes: in each bar, in order, by staff position and by the main note they stand before (20 of 31
// at 300 dpi, 16 at 200, 11 at 600, where one stands before the extra note read from another); no page engraved
// without grace notes reads one. On the time-signature page no sharp or flat of a key at a stave start is read
// as a head: the stems are looked for right of the clef, key and time signature. Systems of 2, 3, 4 and 6 staves
// on one page (at 300 and 200 dpi) and of 11 staves read every note; at 300 dpi two heads of whole notes are found
// at the start of a stave where none is engraved. The beam groups whose notes change staff between the staves of a
// piano system read every note at 200, 300 and 600 dpi and with noise: a note of the lower staff standing in the
// gap, beamed at its stem's upper end, stays on the lower staff by its head's half of the gap (the beam rules sent
// it to the upper staff). On three-staff keyboard systems whose chords join heads on all three staves with one
// stem every note is read, a head on a ledger line in the gap going to the staff whose half of the gap it stands on
// (a head on the ledger line above the lower staff, on a stem the middle staff holds, was read as a head of the
// middle staff four spaces below it), except at 300 dpi the lower staff's whole note of the last chord.
TEST(RecognisedNotesTest, NotesOfTheRecognisedScoreMatchTheEngravedSource) {
    const struct {
        const char* page;
        double aim;      // share of notes right the road is to reach, percent
        double notes;    // least share of the truth's notes read right, percent
        int bars;        // least number of bars read right in full
        int extra;       // most notes found beyond the right ones
        int graces;      // least grace notes right: at their staff position, before their main note
        int graceExtra;  // most grace notes found beyond the right ones (on a page without any: false ones)
    } pages[] = {
        {"melody-300", 100, 100, 32, 0, 0, 0},
        {"piano-300", 100, 100, 44, 0, 0, 0},
        {"melody-200", 98, 100, 32, 0, 0, 0},
        {"melody-600", 98, 100, 32, 0, 0, 0},
        {"piano-200", 98, 100, 44, 0, 0, 0},
        {"piano-600", 98, 100, 44, 0, 0, 0},
        {"melody-300-rot1", 98, 100, 32, 0, 0, 0},
        {"melody-300-rot-1", 98, 100, 32, 0, 0, 0},
        {"graces-200", 98, 100, 13, 0, 16, 0},
        {"graces-300", 100, 100, 13, 0, 20, 0},
        {"graces-600", 98, 100, 11, 2, 11, 1},
        {"meters-300", 100, 100, 40, 0, 0, 0},
        {"systems-300", 99, 100, 58, 2, 0, 0},
        {"systems-200", 97, 100, 60, 0, 0, 0},
        {"tutti-300", 99, 100, 66, 0, 0, 0},
        {"crossbeams-300", 99, 100, 24, 0, 0, 0},
        {"crossbeams-200", 97, 100, 24, 0, 0, 0},
        {"crossbeams-600", 97, 100, 24, 0, 0, 0},
        {"crossbeams-300-noise", 97, 100, 24, 0, 0, 0},
        {"spans-300", 99, 99, 35, 0, 0, 0},
        {"spans-200", 97, 100, 36, 0, 0, 0},
        {"spans-600", 97, 100, 36, 0, 0, 0},
    };
    const bool details = std::getenv("CORV_NOTE_DETAILS") != nullptr;
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const TFigures f = Measure(p.page, details);
        std::printf(
            "%-17s notes %3d/%3d right (%5.1f%%%s), bars %2d/%2d right in full (%5.1f%%), %d extra notes; "
            "counted: heads on stems, %s, the truth's %d whole notes among them (%d in the score)\n",
            p.page, f.notesRight, f.notes, f.NotePercent(), f.NotePercent() < p.aim ? ", below the aim" : "",
            f.barsRight, f.bars, f.BarPercent(), f.extra,
            f.groups ? "beam groups compared" : "beamed or not compared (the truth numbers no groups)", f.wholeNotes,
            f.wholeNotesFound);
        EXPECT_GT(f.notes, 0);
        EXPECT_GE(f.NotePercent(), p.notes);
        EXPECT_GE(f.barsRight, p.bars);
        EXPECT_LE(f.extra, p.extra);
        std::printf(
            "%-17s grace notes %2d/%2d right (staff position, before their main note), %d extra grace "
            "notes among %d main chords\n",
            p.page, f.gracesRight, f.graces, f.graceExtra, f.mainChords);
        EXPECT_GE(f.gracesRight, p.graces);
        EXPECT_LE(f.graceExtra, p.graceExtra);
    }
}

// The notes of the second engraver's pages, per piece, music font (one of them in a hand-written style), resolution,
// photocopy-like degradation and turn. The pieces: a staff of notes on stems up and down with ledger lines and
// accidentals (`pitches`), a braced grand staff whose staves change clef and key, with dynamics between them
// (`grandstaff`), and two short pieces made at the three resolutions and turned by 1.5 degrees either way: a grand
// staff of eighths whose notes change staff inside their beam groups, the beams between the staves (`crossbeams`),
// and three braced staves of chords whose one stem joins heads on all three, flagged, beamed above the top staff
// and below the bottom one (`spans`). Their beam groups are compared as engraved. The aim is 99 percent of the notes
// right on the clean 300-dpi pages, with extra heads at most one percent of the notes, and 97 percent on the others;
// the pages listed fall short of it and are held at what they reach today. The extra heads of each piece, summed over
// its pages, are held at today's count too: on the grand staff they come from the small clef of a clef change inside
// the system (an upright of the C clef, or of the G clef, taken for a stem with open heads beside it) and from the
// letters of a dynamic under the upper staff. A stroke whose heads cover it from end to end has no free end and is no
// note's stem (the upright of a dynamic's letter with its hooks read as two open heads), and neither is a stroke
// without a beam whose heads leave less than a quarter of the stave height of it free at both ends (the Leipzig
// pages read 15 extra heads without that rule, 7 with it). A stroke is also cut at the edge of a clef found on
// the page, and a clef change straightened in steps is read where each of its rows stands: the upright of the
// Leipzig C clef change is then no stem on the pages turned by -1, -1.5 and -4 degrees (7 extra heads before, 4
// after). The C clef search counts the stave's middle band where the stave's lines stand at each column, so on the
// Leipzig page turned by -0.5 degrees, whose stave falls three rows over the measure, the clef change is found and
// its upright is no stem either (4 extra heads before, 3 after). In the hand-written font the
// bowl of a double flat's left flat, crossed by the right flat's stroke, is no open head of a stem, and the bar of a
// sharp crossing a stave line beside a stem's top is no beam that keeps the head search below the note's own head (else
// two heads were read that were never engraved and one note was lost at 300 dpi). The Bravura page turned by 1.5
// degrees counterclockwise shows a single stave piece on its first attempt, whose skew turns it by 1.4 degrees; it is
// turned by the page's finer staff-line skew instead, else two of its five staves are lost and no bar lines up with the
// engraved ones. Pages turned by half a degree to 1.5 degrees are straightened by shears that leave their stems in
// steps; a stem is followed through its steps, so the heads at its far end (most of them on ledger lines) are read. An
// upright of the small C clef beside another, thicker one is no stem (without that rule the grand-staff pages read 51
// extra heads on 31 of their 42 pages).
TEST(RecognisedNotesTest, NotesOfTheSecondEngraverPerFont) {
    struct THeld {
        double notes;  // least share of the truth's notes read right, percent
        int extra;     // most notes found beyond the right ones
    };
    // The Bravura grand staff at 600 dpi reads every note: the down stem of the upper staff's second note ends a
    // white gap short of an f of the ffff under it, which the trace bridges into the f's hook and on into its body;
    // the marks past the gap come off in two pieces, hook and body (only the body came off, and the hook's bowl was
    // read as an open head at the stem's lower end, two spaces below the staff, in place of the note).
    // The three-staff chords read every note at 200, 300 and 600 dpi: a stem is searched for heads on both sides down
    // to its lower end, a chord whose stem joins three staves is kept by the middle one, a head on a ledger line
    // goes to the staff whose half of the gap it stands on, and a beam between the outer staves is handed over on
    // a staff from which every head of its chords lies on that staff or beside it. Turned by 1.5 degrees either
    // way the pages read every note in Bravura and Leipzig and counterclockwise in the hand-written font: a stem
    // left in steps by the straightening shears is followed on through the heads of the staves it crosses (it
    // ended at the first head past a step, and the heads beyond it were lost or read on the wrong staff), and past
    // a row where a step of a stave line widens it; a thin flag tail stepping a pixel towards the stem under a
    // line is followed on (its note was read as a quarter); and a page whose one stave found on the first attempt
    // was followed off its lower lines is turned by the page's staff-line skew, not by that stave's drift (turned
    // 0.26 degrees short, its long stems leant three pixels and a third of its notes were lost). At 200 dpi the two
    // touching heads of a third in the hand-written font are read as two heads, not as one between them: the window
    // between them scores above both, but each head fills its own window nearly as well (each of two chords was read
    // as one head between its two). The hand-written page turned by 1.5 degrees clockwise reads every note too: the
    // accidental search of a chord's head steps over the stem of the chord before it, which crosses the stave in
    // steps (its chord was read as a natural, which cut that stem away with three notes on each staff), and of two
    // records of one stem starting in the same column, the whole stem and a piece of it found from a head in its
    // middle, the piece goes (the whole one went, and the top staff's heads were read on the bottom staff). Turned
    // back by the page's staff-line skew, the hand-written grand staff shows the upright of the dynamic's first f
    // between its staves as a short stroke, which its hooks cover from end to end: no stem (they were read as two
    // open heads). The cross-staff beam pages read every note and group. On the Leipzig pitch page turned by -1.5
    // degrees the thin left upright of a sharp steps a pixel aside for one row, and its run goes on across that row:
    // the sharp is read, and the stem its right upright was taken for is cut at it (it was read as a half note
    // beside the sharp's head). The pitch pages' other extra heads (Petaluma, turned by -0.5 and -2.5 degrees)
    // are strokes low under a staff, a sharp's upright or a stem's lower end, that reach past three tenths of the
    // gap, are copied to the staff below and take a head window at their end there. Turned by -4 degrees, such an
    // upright's window holds the sharp's upper thick bar, short between two lines drawn close: the head tests refuse
    // it, and the second look at the whole window reads the ink's height at its centre, about half a head's, so it
    // is no filled head (it was read as one, its ink as wide as a head and nearly filling the window). On that page
    // the page's edge cuts into the second staff's start through its clef: the lines begin at the cut, and the first
    // note, right of the clef found there, is no stroke of the clef (it was lost in all three fonts). On the
    // Leipzig photocopy a white speck inside a head on the fourth ledger line below splits no two beams off its
    // stem's end, and on the hand-written page turned by -1.5 degrees a stem that stands a column aside right
    // below a line reaches the line: the head on it is looked at (each of these notes was lost).
    const std::map<std::string, THeld> shortOfTheAim = {};
    const std::set<std::string> shortPieceForms = {"300", "200", "600", "300-rot1.5", "300-rot-1.5"};
    const struct {
        const char* name;
        int extra;       // most extra heads over the piece's pages
        bool everyForm;  // else only the forms of a short piece
    } pieces[] = {{"pitches", 2, true}, {"grandstaff", 3, true}, {"crossbeams", 0, false}, {"spans", 0, false}};
    const struct {
        const char* suffix;  // after the font in the page's name
        int dpi;
        const char* form;  // how the page was made, as printed
    } forms[] = {
        {"300", 300, "clean"},
        {"200", 200, "clean"},
        {"600", 600, "clean"},
        {"300-photocopy", 300, "photocopy"},
        {"300-rot0.5", 300, "turned 0.5"},
        {"300-rot-0.5", 300, "turned -0.5"},
        {"300-rot1", 300, "turned 1"},
        {"300-rot-1", 300, "turned -1"},
        {"300-rot1.5", 300, "turned 1.5"},
        {"300-rot-1.5", 300, "turned -1.5"},
        {"300-rot2.5", 300, "turned 2.5"},
        {"300-rot-2.5", 300, "turned -2.5"},
        {"300-rot4", 300, "turned 4"},
        {"300-rot-4", 300, "turned -4"},
    };
    const bool details = std::getenv("CORV_NOTE_DETAILS") != nullptr;
    for (const auto& [piece, mostExtra, everyForm] : pieces) {
        int extra = 0;
        int pages = 0;
        for (const char* font : {"bravura", "leipzig", "petaluma"}) {
            for (const auto& [suffix, dpi, form] : forms) {
                if (!everyForm && shortPieceForms.count(suffix) == 0)
                    continue;
                const std::string page = std::string(piece) + "-" + font + "-" + suffix;
                SCOPED_TRACE(page);
                const TFigures f = Measure(page, details);
                const bool straight300 = std::string(suffix) == "300";
                const double aim = straight300 ? 99 : 97;
                std::printf(
                    "verovio %-10s %-9s %3d dpi %-11s: notes %3d/%3d right (%5.1f%%%s), bars %2d/%2d right in full, "
                    "%d extra notes\n",
                    piece, font, dpi, form, f.notesRight, f.notes, f.NotePercent(),
                    f.NotePercent() < aim ? ", below the aim" : "", f.barsRight, f.bars, f.extra);
                const auto held = shortOfTheAim.find(page);
                const THeld limit = held != shortOfTheAim.end() ? held->second
                                    : straight300               ? THeld{aim, f.notes / 100}
                                                                : THeld{aim, f.notes};
                EXPECT_GT(f.notes, 0);
                EXPECT_GE(f.NotePercent(), limit.notes);
                EXPECT_LE(f.extra, limit.extra);
                extra += f.extra;
                ++pages;
            }
        }
        std::printf("verovio %-10s: %d extra notes over %d pages\n", piece, extra, pages);
        EXPECT_LE(extra, mostExtra) << piece;
    }
}

// The notes of pages turned by up to 4 degrees either way, per family and angle. The aim is 97 percent of the
// notes right at every angle, with no page without its staves; the pages listed fall short of it by the turn, and
// are held at the share they reach today. A page turned straight by shears leaves every stroke in pixel steps: a
// barline through the gap of a piano system steps a pixel sideways and back every few rows and is still a barline,
// not an arpeggio (else the first system of the piano page turned by 4 degrees lost three of its six bars), and a
// dot's outline reaches a pixel past its middle row and column and is still a dot (else the dots of half notes on
// the piano and melody pages were lost at most angles). A stave line crosses such a page's rows in steps, and a
// flag's trace passes over a step of it that joins the flag to the barline beside it (else a flag was lost and the
// note read with fewer flags than engraved); on the row just past a line, a step joining the flag's tail to the
// barline or to the next flag is cut to the tail's width (else the rhythm page turned by 1 degree read a 16th as
// an eighth and an eighth as a quarter). A step of a line beside the stem reads as a wide entry of the stem's width
// profile right past the line; it is dropped itself, and the flag root below it is kept (else a 64th on the page
// turned by 1.5 degrees counterclockwise was read as a 32nd). A beam that touches a stave line makes one run with it
// beside the stem, thicker than a beam; the line's rows do not count in its thickness (else the 16th after an eighth
// in a beam group of the rhythm page turned by 1 degree and by 1.5 degrees either way was read as an eighth).
TEST(RecognisedNotesTest, NotesOfTurnedPagesPerAngle) {
    constexpr double kAim = 97;
    const std::map<std::string, double> shortOfTheAim = {};
    const struct {
        const char* family;
        const char* least;  // the smallest turn of the family's pages
    } families[] = {{"melody", "0.3"}, {"piano", "0.5"}, {"rhythms", "0.5"}, {"crossbeams", "0.5"}};
    const bool details = std::getenv("CORV_NOTE_DETAILS") != nullptr;
    for (const auto& [family, least] : families) {
        const std::string smallest = least;
        for (const std::string& turn :
             {smallest, "-" + smallest, std::string("1"), std::string("-1"), std::string("1.5"), std::string("-1.5"),
              std::string("2.5"), std::string("-2.5"), std::string("4"), std::string("-4")}) {
            const std::string page = std::string(family) + "-300-rot" + turn;
            SCOPED_TRACE(page);
            const TFigures f = Measure(page, details);
            const auto listed = shortOfTheAim.find(page);
            const double limit = listed == shortOfTheAim.end() ? kAim : listed->second;
            std::printf(
                "%-8s turned %4s degrees: notes %3d/%3d right (%5.1f%%%s), bars %2d/%2d right in full, %d extra "
                "notes\n",
                family, turn.c_str(), f.notesRight, f.notes, f.NotePercent(),
                f.NotePercent() < kAim ? ", below the aim" : "", f.barsRight, f.bars, f.extra);
            EXPECT_GT(f.notes, 0);
            EXPECT_GE(f.NotePercent(), limit);
        }
    }
}

// One line of the table of recognition figures: every page of one engraver and music font made in one form
// (a resolution, a photocopy-like degradation or a turn), summed.
struct TTableRow {
    std::string engraver;
    std::string font;
    std::string form;  // "300", "200", "600", "photocopy", "turned 1.5" ...
    std::vector<std::string> pages;
};

// The least a row keeps: staves found, staves with every bar (none left out or split), share of notes right;
// and the most extra heads.
struct TRowFloor {
    int staves;
    int stavesBarsRight;
    double notes;
    int extra;
};

// Measures every page of every row, prints the table (with the pages that miss anything under their row) and checks
// each row against the aim of its form: on the clean 300-dpi pages every stave and every bar, 99 percent of the
// notes right with at most one percent of extra heads; in every other form 97 percent, with no page without its
// staves (and, as the straight pages, every stave with its bars). A row listed in `held` falls short of the aim and
// is held at what it measures today. Staves and bars are counted in the finished score: a stave line of the page
// holding as many bars as the engraving, none left out or split. The grace notes read on the pages engraved without
// any are false ones: over the whole table at most one stem in a hundred may get one.
void CheckTable(const std::vector<TTableRow>& rows, const std::map<std::string, TRowFloor>& held) {
    const bool details = std::getenv("CORV_NOTE_DETAILS") != nullptr;
    int falseGraces = 0;  // grace notes read on the pages engraved without any
    int stems = 0;        // main chords of those pages
    std::printf("%-9s %-9s %-12s %5s %13s %13s %16s %7s %16s %s\n", "engraver", "font", "form", "pages", "staves",
                "staves: bars", "notes right", "extra", "false graces", "");
    for (const TTableRow& row : rows) {
        const std::string name = row.engraver + " " + row.font + " " + row.form;
        SCOPED_TRACE(name);
        int pagesWithoutStaves = 0;
        TFigures sum;
        std::string shortPages;  // the pages of the row that miss anything, and what they miss
        for (const std::string& page : row.pages) {
            const TFigures f = Measure(page, details);
            pagesWithoutStaves += f.staves == 0 ? 1 : 0;
            sum.truthStaves += f.truthStaves;
            sum.staves += f.staves;
            sum.stavesBarsRight += f.stavesBarsRight;
            // A page whose truth lists no notes (the choir's) counts for its staves and bars only: every note read
            // there would count as extra.
            if (f.notes > 0) {
                sum.notes += f.notes;
                sum.notesRight += f.notesRight;
                sum.extra += f.extra;
            }
            // Grace notes found on a page engraved without any are false ones, counted against its main chords.
            if (f.graces == 0) {
                sum.graceExtra += f.graceExtra;
                sum.mainChords += f.mainChords;
            }
            if (f.staves < f.truthStaves || f.stavesBarsRight < f.truthStaves || f.notesRight < f.notes ||
                (f.notes > 0 && f.extra > 0) || (f.graces == 0 && f.graceExtra > 0)) {
                char text[300];
                std::snprintf(text, sizeof text,
                              "    %-30s staves %2d/%2d, with their bars %2d/%2d [%s], notes %3d/%3d, extra %d, false "
                              "grace notes %d\n",
                              page.c_str(), f.staves, f.truthStaves, f.stavesBarsRight, f.truthStaves,
                              f.barCounts.c_str(), f.notesRight, f.notes, f.notes > 0 ? f.extra : 0,
                              f.graces == 0 ? f.graceExtra : 0);
                shortPages += text;
            }
        }
        const bool straight300 = row.form == "300";
        const double aim = straight300 ? 99 : 97;
        const bool belowAim = sum.NotePercent() < aim ||
                              (straight300 && (sum.staves < sum.truthStaves || sum.stavesBarsRight < sum.truthStaves ||
                                               100 * sum.extra > sum.notes)) ||
                              pagesWithoutStaves > 0;
        std::printf("%-9s %-9s %-12s %5zu %6d/%6d %6d/%6d %4d/%4d %5.1f%% %7d %5d/%4d stems%s\n", row.engraver.c_str(),
                    row.font.c_str(), row.form.c_str(), row.pages.size(), sum.staves, sum.truthStaves,
                    sum.stavesBarsRight, sum.truthStaves, sum.notesRight, sum.notes, sum.NotePercent(), sum.extra,
                    sum.graceExtra, sum.mainChords, belowAim ? "  below the aim" : "");
        std::printf("%s", shortPages.c_str());
        const auto listed = held.find(name);
        const TRowFloor floor = listed != held.end() ? listed->second
                                : straight300        ? TRowFloor{sum.truthStaves, sum.truthStaves, aim, sum.notes / 100}
                                                     : TRowFloor{sum.truthStaves, sum.truthStaves, aim, sum.notes};
        EXPECT_EQ(pagesWithoutStaves, 0);
        EXPECT_GE(sum.staves, floor.staves);
        EXPECT_GE(sum.stavesBarsRight, floor.stavesBarsRight);
        EXPECT_GT(sum.notes, 0);
        EXPECT_GE(sum.NotePercent(), floor.notes);
        EXPECT_LE(sum.extra, floor.extra);
        falseGraces += sum.graceExtra;
        stems += sum.mainChords;
    }
    // Over the pages engraved without grace notes at most one stem in a hundred gets a false one.
    std::printf("false grace notes on the pages without grace notes: %d of %d stems\n", falseGraces, stems);
    EXPECT_LE(100 * falseGraces, stems);
}

// The forms a page is made in, as its name ends and as the table prints them.
const std::vector<std::pair<std::string, std::string>>& TurnForms() {
    static const std::vector<std::pair<std::string, std::string>> forms = {
        {"300-rot0.5", "turned 0.5"}, {"300-rot-0.5", "turned -0.5"}, {"300-rot1", "turned 1"},
        {"300-rot-1", "turned -1"},   {"300-rot1.5", "turned 1.5"},   {"300-rot-1.5", "turned -1.5"},
        {"300-rot2.5", "turned 2.5"}, {"300-rot-2.5", "turned -2.5"}, {"300-rot4", "turned 4"},
        {"300-rot-4", "turned -4"},
    };
    return forms;
}

// The whole table of the second engraver: per music font (one of them in a hand-written style) and form, the
// pieces of the notes test above and the staff of repeat signs (its seven notes are whole notes, read by the
// stemless pass). The rows held short of the aim: in the hand-written font every row, as its hand-drawn whole head
// is read on none of the repeat page's seven whole notes. The finished score of that repeat page holds its seven bars
// in every form, the bars standing empty of notes: no key is read where none is engraved, and the finishing pass joins
// no bar to a key's. Each of the seven whole notes reaches the head search as a glyph of its own, its box fitted
// around the ring with its hole between the two stave lines, at its staff position, and fails the shape tests only on
// the hand-drawn ring's proportions: the thick ring leaves a hole 7, 10 and 19 or 20 pixels high at 200, 300 and
// 600 dpi (0.44 to 0.47 of the stave's spacing of 15, 22 and 43 pixels), where a head's hole must be more than 0.49
// of it (the hole is tilted: at 300 dpi it spans 11 rows, but no column of it is white across more than 10). At 300
// dpi the fitted box holds the 30 columns the ring inks through its middle row (1.36 spaces, more than 1.32 wanted);
// at 200 dpi the mean hole width is 3 pixels on most tries, more than 3 wanted. Their other measures pass (2
// crossings, hole width 0.73 to 0.82 spaces, box height 1.07 to 1.37 spaces, spread 0.331 to 0.376, elongation 0.035
// to 0.064, no ledger line wanted).
TEST(RecognisedNotesTest, TheFiguresOfTheSecondEngraverAsOneTable) {
    std::vector<std::pair<std::string, std::string>> forms = {
        {"300", "300"}, {"200", "200"}, {"600", "600"}, {"300-photocopy", "photocopy"}};
    forms.insert(forms.end(), TurnForms().begin(), TurnForms().end());
    const std::set<std::string> shortPieceForms = {"300", "200", "600", "300-rot1.5", "300-rot-1.5"};
    std::vector<TTableRow> rows;
    for (const char* font : {"bravura", "leipzig", "petaluma"}) {
        for (const auto& [suffix, form] : forms) {
            TTableRow row{"verovio", font, form, {}};
            for (const char* piece : {"pitches", "repeats", "grandstaff", "crossbeams", "spans"}) {
                const bool everyForm = std::string(piece) != "crossbeams" && std::string(piece) != "spans";
                if (everyForm || shortPieceForms.count(suffix) != 0)
                    row.pages.push_back(std::string(piece) + "-" + font + "-" + suffix);
            }
            rows.push_back(row);
        }
    }
    const std::map<std::string, TRowFloor> held = {
        {"verovio petaluma 300", {13, 13, 96.7, 0}},        {"verovio petaluma 200", {13, 13, 96.7, 0}},
        {"verovio petaluma 600", {13, 13, 96.7, 0}},        {"verovio petaluma photocopy", {8, 8, 94.9, 0}},
        {"verovio petaluma turned 0.5", {8, 8, 94.9, 0}},   {"verovio petaluma turned -0.5", {8, 8, 94.9, 1}},
        {"verovio petaluma turned 1", {8, 8, 94.9, 0}},     {"verovio petaluma turned -1", {8, 8, 94.9, 0}},
        {"verovio petaluma turned 1.5", {13, 13, 96.7, 0}}, {"verovio petaluma turned -1.5", {13, 13, 96.3, 0}},
        {"verovio petaluma turned 2.5", {8, 8, 94.9, 0}},   {"verovio petaluma turned -2.5", {8, 8, 94.9, 2}},
        {"verovio petaluma turned 4", {8, 8, 94.9, 0}},     {"verovio petaluma turned -4", {8, 8, 94.2, 0}},
    };
    CheckTable(rows, held);
}

// The whole table of the first engraver (its one music font): at 300 dpi the melody, piano, rhythm, grace-note,
// time-signature, two- to eleven-staff, cross-staff beam and three-staff chord pages; at 200 and 600 dpi those made
// there; the photocopy-like pages with noise; and the melody, piano, rhythm, cross-staff beam and choir pages
// turned (the melody's smallest turn is 0.3 degrees, the others' 0.5; the choir pages have no note truth, their
// staves and bars count).
TEST(RecognisedNotesTest, TheFiguresOfTheFirstEngraverAsOneTable) {
    std::vector<TTableRow> rows = {
        {"lilypond",
         "default",
         "300",
         {"melody-300", "piano-300", "rhythms-300", "graces-300", "meters-300", "systems-300", "tutti-300",
          "crossbeams-300", "spans-300"}},
        {"lilypond",
         "default",
         "200",
         {"melody-200", "piano-200", "graces-200", "systems-200", "crossbeams-200", "spans-200"}},
        {"lilypond", "default", "600", {"melody-600", "piano-600", "graces-600", "crossbeams-600", "spans-600"}},
        {"lilypond", "default", "noise", {"piano-300-noise", "meters-300-noise", "crossbeams-300-noise"}},
    };
    for (const auto& [suffix, form] : TurnForms()) {
        TTableRow row{"lilypond", "default", form, {}};
        for (const char* family : {"melody", "piano", "rhythms", "crossbeams", "choir"}) {
            std::string page = std::string(family) + "-" + suffix;
            if (std::string(family) == "melody" && suffix.find("0.5") != std::string::npos)
                page = std::string("melody-300-rot") + (suffix.find("-0.5") != std::string::npos ? "-" : "") + "0.3";
            row.pages.push_back(page);
        }
        rows.push_back(row);
    }
    CheckTable(rows, {});
}
// A page whose resolution tag says 72 dpi although it was scanned at 300 (as after a conversion from a format that
// keeps no resolution) is a coarse page wider than a printed one: the run asks whether to rescale it, and with
// that answer the page is read as the same page tagged with its true resolution, note for note and bar for bar.
TEST(RecognisedNotesTest, APageTaggedSeventyTwoDpiIsReadAfterTheRescaleAsTheSamePage) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corv-rescaled-pages";
    std::filesystem::create_directories(folder);
    for (const char* page : {"piano-300", "melody-300", "pitches-petaluma-300"}) {
        SCOPED_TRACE(page);
        const std::string source = std::string(CORV_TEST_DATA_DIR) + "/corpus/" + page + ".tif";
        int format = 0;
        const std::unique_ptr<RasterImageList> pages = LoadImagePages(source, &format);
        ASSERT_TRUE(pages && GetImageCount(*pages) == 1);
        RasterImage& image = *pages->m_items[0];
        ASSERT_EQ(GetDpiX(image), 300);
        SetDpiX(image, 72);
        SetDpiY(image, 72);
        const std::filesystem::path tagged = folder / (std::string(page) + "-tagged-72.tif");
        ASSERT_EQ(SaveImagePage(tagged, image, kSaveTiffGroup4), kRasterOk);

        CStandaloneScoreDocument trueDocument;
        CScore trueScore;
        ASSERT_TRUE(test::RecognizeCorpusPage(std::string(page) + ".tif", trueScore, trueDocument));
        std::vector<std::string> asked;
        CStandaloneScoreDocument document;
        CScore score;
        ASSERT_TRUE(test::RecognizePageFile(tagged.string(), score, document, true, asked));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find("original 72 dpi"), std::string::npos) << asked[0];

        std::vector<std::string> expected;
        for (const TRecognisedNote& note : ListRecognisedNotes(trueScore))
            expected.push_back(FormatRecognisedNote(note));
        std::vector<std::string> read;
        for (const TRecognisedNote& note : ListRecognisedNotes(score))
            read.push_back(FormatRecognisedNote(note));
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(read, expected);
        const auto places = [](const CScore& s) {
            std::vector<std::tuple<int, int, int, int, int, int>> list;
            for (const TRecognisedBar& bar : ListRecognisedBars(s))
                list.emplace_back(bar.part, bar.staff, bar.bar, bar.page, bar.line, bar.lineBar);
            return list;
        };
        EXPECT_EQ(places(score), places(trueScore));
        std::printf("%-22s tagged 72 dpi, rescaled (%s): %zu notes, %zu bars, the same as tagged 300 dpi: %s\n", page,
                    asked[0].c_str(), read.size(), ListRecognisedBars(score).size(),
                    read == expected && places(score) == places(trueScore) ? "yes" : "no");
        std::filesystem::remove(tagged);
    }
}

}  // namespace
}  // namespace corv
