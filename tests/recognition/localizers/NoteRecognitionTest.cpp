// Notes of engraved pages through the whole page road: every stem the sign stage hands over is compared with
// the engraver's own notes (tests/corpus/README.md). Prints, per page, the share of notes on stems whose staff
// position, duration kind and dots are right and the share of stems found where they were engraved, and fails
// below the figures the recognition reaches. With CORV_NOTE_DETAILS set it lists every note read wrong and every
// engraved stem no record matches, with why it misses.

#include "CNoteRecorder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

using test::CNoteRecorder;
using test::TPlaneMap;
using test::TRecordedNote;
using test::TRecordedStem;

struct TFigures {
    int notes = 0;
    int notesRight = 0;
    int stems = 0;
    int stemsFound = 0;
    int beamed = 0;       // found stems that the engraver beamed
    int beamedRight = 0;  // of those, the ones handed over in a beam
    int plain = 0;        // found stems without a beam in the engraving
    int plainInBeam = 0;  // of those, the ones handed over in a beam
    double NotePercent() const { return notes ? 100.0 * notesRight / notes : 0; }
    double StemPercent() const { return stems ? 100.0 * stemsFound / stems : 0; }
    double BeamedPercent() const { return beamed ? 100.0 * beamedRight / beamed : 100; }
    double PlainInBeamPercent() const { return plain ? 100.0 * plainInBeam / plain : 0; }
};

// The duration kind the hand-over gives a note of the truth: 3 an open head, 4 plus flags or beams a filled one.
int TruthKind(const nlohmann::json& note) {
    const nlohmann::json& stem = note["stem"];
    if (note["head"].get<int>() == 1)
        return 3;
    return 4 + std::max(stem["flags"].get<int>(), stem["beams"].get<int>());
}

// Why no record matches an engraved stem, told by the record nearest it in x: none near, the record's x, its
// direction, or which of its ends is off and by how many pixels.
std::string MissReason(const TRecordedStem* nearest, double x, bool up, double freeEnd, double fixedEnd, double s) {
    if (!nearest)
        return "no record on the stave";
    const double cx = (nearest->rect.left + nearest->rect.right - 1) / 2.0;
    const std::string where = "record x " + std::to_string(nearest->rect.left) + ".." +
                              std::to_string(nearest->rect.right) + " y " + std::to_string(nearest->rect.top) + ".." +
                              std::to_string(nearest->rect.bottom) + (nearest->up ? " up" : " down");
    if (std::abs(cx - x) > s)
        return "no record near (nearest " + where + ")";
    std::string why;
    const auto add = [&why](const std::string& part) { why += (why.empty() ? "" : ", ") + part; };
    char buffer[64];
    if (std::abs(cx - x) > 1.0) {
        std::snprintf(buffer, sizeof buffer, "x off by %+.1f", cx - x);
        add(buffer);
    }
    if (nearest->up != up)
        add(nearest->up ? "direction up" : "direction down");
    const double top = up ? freeEnd : fixedEnd;
    const double bottom = up ? fixedEnd : freeEnd;
    const double free = (up ? nearest->rect.top : nearest->rect.bottom) - freeEnd;
    if (std::abs(free) > s / 2) {
        std::snprintf(buffer, sizeof buffer, "%s off by %+.1f", up ? "top" : "bottom", free);
        add(buffer);
    }
    const double other = (up ? nearest->rect.bottom - bottom : nearest->rect.top - top);
    std::snprintf(buffer, sizeof buffer, "(%s end off by %+.1f)", up ? "bottom" : "top", other);
    add(buffer);
    return why + " (" + where + ")";
}

TFigures Measure(const std::string& name, bool print) {
    CNoteRecorder recorder;
    double turnedBy = 0;
    const nlohmann::json page = test::RunRecordedCorpusPage(name, recorder, &turnedBy);
    TFigures f;
    const auto& staves = page["staves"];
    const TPlaneMap map{turnedBy, page["width"].get<int>(), page["height"].get<int>()};
    const double turned = page.value("rotation_degrees", 0.0) / 180 * 3.14159265359;
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const double s = staves[i]["space"].get<double>();
        for (const auto& note : staves[i].value("notes", nlohmann::json::array())) {
            if (!note.contains("stem"))
                continue;  // whole notes have no stem to search along
            const auto [tx, ty] = map(note["x"].get<double>(), note["y"].get<double>());
            ++f.notes;
            // The recorded head nearest the engraved one; a head two stems claim counts with the nearer stem.
            const TRecordedStem* best = nullptr;
            const TRecordedNote* head = nullptr;
            double nearest = 0;
            for (const TRecordedStem& stem : recorder.stems) {
                if (stem.stave != static_cast<int>(i))
                    continue;
                for (const TRecordedNote& n : stem.notes) {
                    const double cx = (n.rect.left + n.rect.right) / 2.0;
                    const double cy = (n.rect.top + n.rect.bottom) / 2.0;
                    const double stemX = (stem.rect.left + stem.rect.right) / 2.0;
                    const double distance = std::abs(cy - ty) + 0.01 * std::abs(stemX - tx);
                    if (std::abs(cx - tx) < s && std::abs(cy - ty) < 0.5 * s && (!head || distance < nearest)) {
                        best = &stem;
                        head = &n;
                        nearest = distance;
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
                                    std::to_string(best->kind) + " dots " + std::to_string(best->dots) + " beam " +
                                    std::to_string(best->beam) + " stem x " + std::to_string(best->rect.left) + " " +
                                    std::to_string(best->rect.top) + "-" + std::to_string(best->rect.bottom))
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
            // The truth gives the stem's x at its top; on a turned page the stem leans by the turn's tangent, and
            // the run's turn back by whole-pixel shears leaves it standing in steps of a pixel, one way and back,
            // so no single row says where it stands. Its x is the mean over its rows of where each row landed.
            const double top = t["top"].get<double>();
            const double bottom = t["bottom"].get<double>();
            double sum = 0;
            int rows = 0;
            for (double y = std::floor(top) + 0.5; y < bottom; y += 1, ++rows)
                sum += map(t["x"].get<double>() - (y - top) * std::tan(turned), y).first;
            const double x = rows > 0 ? sum / rows : map(t["x"].get<double>(), top).first;
            if (std::find_if(seen.begin(), seen.end(), [x](double v) { return std::abs(v - x) < 0.5; }) != seen.end())
                continue;
            seen.push_back(x);
            ++f.stems;
            const bool up = t["up"].get<bool>();
            const double freeEnd =
                map(t["x"].get<double>(), up ? t["top"].get<double>() : t["bottom"].get<double>()).second;
            const TRecordedStem* nearest = nullptr;
            double nearestCost = 0;
            bool found = false;
            for (const TRecordedStem& stem : recorder.stems) {
                const double cx = (stem.rect.left + stem.rect.right - 1) / 2.0;
                const double end = up ? stem.rect.top : stem.rect.bottom;
                if (stem.stave != static_cast<int>(i))
                    continue;
                // The record that explains a miss best: near in x, in the same direction, its free end near.
                const double cost = std::abs(cx - x) + (stem.up == up ? 0 : s) + 0.1 * std::abs(end - freeEnd);
                if (!nearest || cost < nearestCost) {
                    nearest = &stem;
                    nearestCost = cost;
                }
                if (stem.up == up && std::abs(cx - x) <= 1.0 && std::abs(end - freeEnd) <= s / 2) {
                    ++f.stemsFound;
                    const bool beamed = t["beams"].get<int>() > 0;
                    (beamed ? f.beamed : f.plain) += 1;
                    (beamed ? f.beamedRight : f.plainInBeam) += stem.beam >= 0 ? 1 : 0;
                    found = true;
                    break;
                }
            }
            if (print && !found) {
                const double fixedEnd =
                    map(t["x"].get<double>(), up ? t["bottom"].get<double>() : t["top"].get<double>()).second;
                std::printf("  %s stave %zu measure %d: stem %s x %.1f free end %.1f (other end %.1f) missed: %s\n",
                            name.c_str(), i, note["measure"].get<int>(), up ? "up" : "down", x, freeEnd, fixedEnd,
                            MissReason(nearest, x, up, freeEnd, fixedEnd, s).c_str());
            }
        }
    }
    return f;
}

TEST(NoteRecognitionTest, NotesOnStemsOfEngravedPagesMatchTheirSource) {
    const struct {
        const char* page;
        double notes;   // least share of right notes, percent
        double stems;   // least share of stems found, percent
        double beamed;  // least share of the found beamed stems handed over in a beam, percent
    } pages[] = {
        {"melody-300", 100, 100, 100},      {"piano-300", 100, 100, 100},        {"melody-200", 100, 100, 100},
        {"melody-600", 100, 100, 100},      {"piano-200", 100, 100, 100},        {"piano-600", 100, 100, 100},
        {"melody-300-rot1", 100, 100, 100}, {"melody-300-rot-1", 100, 100, 100}, {"marks-300", 100, 100, 100},
        {"rhythms-300", 100, 100, 100},
    };
    const bool details = std::getenv("CORV_NOTE_DETAILS") != nullptr;
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const TFigures f = Measure(p.page, details);
        std::printf(
            "%-18s notes %3d/%3d right (%5.1f%%), stems %3d/%3d found (%5.1f%%), beamed stems %3d/%3d in a "
            "beam (%5.1f%%), plain stems %3d/%3d in a beam\n",
            p.page, f.notesRight, f.notes, f.NotePercent(), f.stemsFound, f.stems, f.StemPercent(), f.beamedRight,
            f.beamed, f.BeamedPercent(), f.plainInBeam, f.plain);
        EXPECT_GT(f.notes, 0);
        EXPECT_GE(f.NotePercent(), p.notes);
        EXPECT_GE(f.StemPercent(), p.stems);
        EXPECT_GE(f.BeamedPercent(), p.beamed);
        EXPECT_EQ(f.plainInBeam, 0);
    }
}

}  // namespace
}  // namespace corv
