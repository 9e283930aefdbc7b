// Arpeggios and measure repeats through a whole recognition run: a wavy line drawn in front of a chord of an
// engraved corpus page is collected by the page's final passes, becomes an arpeggio on that chord and stays in the
// saved score; corpus pages without arpeggios get none. On the engraved arpeggio pages the saved score's arpeggios
// and repeated measures are compared with the engraver's (tests/corpus/README.md).

#include "RecognisedCorpusPage.h"
#include "imaging/CGear.h"
#include "imaging/RasterImage.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/ReopenedScore.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace corv {
namespace {

// An arpeggio of a score: the staff it stands on and the page rectangle of its chord's voice chunks.
struct TScoreArpeggio {
    int staff = -1;
    int chordLeft = INT_MAX;
    int chordTop = INT_MAX;
    int chordBottom = INT_MIN;
    bool linked = false;  // part of a chain across staves
    bool used = false;    // matched with an engraved one
};

std::vector<TScoreArpeggio> ArpeggiosOf(const CScore& score) {
    std::vector<TScoreArpeggio> found;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager* manager = static_cast<CPart&>(score.GetPart(p)->GetPartObject()).GetSystemManager();
        if (!manager)
            continue;
        for (const CSystem* system : manager->GetSystems())
            for (const CMeasure* measure : system->GetMeasures())
                for (const CMeasureChunk* chunk : measure->GetChunks()) {
                    const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                    if (!event || !event->GetArpeggio())
                        continue;
                    TScoreArpeggio arpeggio;
                    arpeggio.staff = measure->GetStaff()->GetIndex();
                    arpeggio.linked = event->GetArpeggio()->GetUpper() || event->GetArpeggio()->GetLower();
                    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                        if (const CDurationChunk* voice = event->GetVoiceChunk(slot)) {
                            const SourceImageRect& r = voice->GetSourceImageRect();
                            arpeggio.chordLeft = std::min(arpeggio.chordLeft, r.left);
                            arpeggio.chordTop = std::min(arpeggio.chordTop, r.top);
                            arpeggio.chordBottom = std::max(arpeggio.chordBottom, r.bottom);
                        }
                    found.push_back(arpeggio);
                }
    }
    return found;
}

// The arpeggios of the score as it reads after saving and loading it again.
std::vector<TScoreArpeggio> SavedArpeggiosOf(CScore& score) {
    test::CReopenedScore loaded(score);
    EXPECT_EQ(loaded.Status(), ScoreLoadStatus::Loaded);
    return ArpeggiosOf(loaded.Score());
}

bool Bit(const RasterImage& page, int x, int y) {
    return (GetImageRow(page, y)[x >> 3] & (0x80u >> (x & 7))) != 0;
}

// A wavy line of the engraver's kind: a stroke 5 pixels wide swinging 3 pixels either way every `period` rows,
// drawn in the ink of the page's pixel (`inkX`, `inkY`).
void DrawArpeggio(RasterImage& page, int x, int top, int bottom, double period, int inkX, int inkY) {
    const bool ink = Bit(page, inkX, inkY);
    for (int y = top; y < bottom; ++y) {
        const int centre = x + static_cast<int>(std::lround(3 * std::sin(2 * std::numbers::pi * y / period)));
        std::uint8_t* row = GetImageRow(page, y);
        for (int c = centre - 2; c <= centre + 2; ++c) {
            const auto bit = static_cast<std::uint8_t>(0x80u >> (c & 7));
            row[c >> 3] = static_cast<std::uint8_t>(ink ? row[c >> 3] | bit : row[c >> 3] & ~bit);
        }
    }
}

TEST(RecognisedArpeggiosTest, AnArpeggioDrawnBeforeAChordReachesTheSavedScore) {
    // The chord of three heads at x 1919 of the first stave of piano-300 (rows 303 to 375, its bar's second
    // event), with 78 free pixels before it; the line stands about half a staff space in front of the heads (its
    // right edge at 1903), where the engraver puts one.
    CGear gear;
    ASSERT_EQ(gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/piano-300.tif", 1, nullptr), kGearOk);
    RasterImage page = *gear.Image();
    // The page's ink: a pixel in the middle of the first stave's top line (rows 261 and 262 at x 1000).
    ASSERT_EQ(Bit(page, 1000, 261), Bit(page, 1000, 262));
    ASSERT_NE(Bit(page, 1000, 261), Bit(page, 1000, 250)) << "the line is ink, the space above it paper";
    DrawArpeggio(page, 1898, 292, 388, 16, 1000, 261);
    CGear drawn;
    ASSERT_EQ(drawn.SetImage(&page), kGearOk);
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "piano-300-arpeggio.tif";
    ASSERT_EQ(drawn.Save(path, 40, false), kGearOk);

    CStandaloneScoreDocument document;
    CScore score;
    ASSERT_TRUE(test::RecognizePageFile(path.string(), score, document));
    std::filesystem::remove(path);
    for (const std::vector<TScoreArpeggio>& arpeggios : {ArpeggiosOf(score), SavedArpeggiosOf(score)}) {
        std::printf("arpeggios on piano-300 with one drawn: %zu\n", arpeggios.size());
        ASSERT_EQ(arpeggios.size(), 1u);
        const TScoreArpeggio& a = arpeggios[0];
        EXPECT_EQ(a.staff, 0);
        // The chord's image may reach a little left of its heads (1919), never back over the line.
        EXPECT_GT(a.chordLeft, 1903) << "on the chord just right of the line";
        EXPECT_LE(a.chordLeft, 1919);
        EXPECT_LT(a.chordTop, 320);
        EXPECT_GT(a.chordBottom, 355);
        EXPECT_FALSE(a.linked) << "the line stays on its stave";
    }
}

// The page-wide index of the engraved staff whose lines span y (or lie nearest it), from the page's truth.
int TruthStaffAt(const nlohmann::json& staves, double y) {
    int best = -1;
    double bestDistance = 1e18;
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const double top = staves[i]["lines"][0]["y0"].get<double>();
        const double bottom = staves[i]["lines"][4]["y0"].get<double>();
        const double distance = y < top ? top - y : y > bottom ? y - bottom : 0;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The measure of an engraved staff that x lies in: barlines closer than a staff space end one measure.
int TruthMeasureAt(const nlohmann::json& staff, double x) {
    const double space = staff["space"].get<double>();
    int measure = 0;
    double previousRight = -1e9;
    for (const auto& barline : staff["barlines"]) {
        const double left = barline["x0"].get<double>();
        if (left - previousRight > space && left < x)
            ++measure;
        previousRight = barline["x1"].get<double>();
    }
    return measure;
}

// The (staff, measure) places of the engraved page of the measures the score repeats.
std::set<std::pair<int, int>> RepeatedMeasuresOf(const CScore& score, const nlohmann::json& staves) {
    std::set<std::pair<int, int>> found;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CSystemManager* manager = static_cast<CPart&>(score.GetPart(p)->GetPartObject()).GetSystemManager();
        if (!manager)
            continue;
        for (const CSystem* system : manager->GetSystems())
            for (const CMeasure* measure : system->GetMeasures()) {
                if (!measure->IsRepeatLast())
                    continue;
                const SourceImageRect& r = measure->GetSourceImageRect();
                const int staff = TruthStaffAt(staves, (r.top + r.bottom) / 2.0);
                found.insert(
                    {staff, TruthMeasureAt(staves[static_cast<std::size_t>(staff)], (r.left + r.right) / 2.0)});
            }
    }
    return found;
}

struct TArpeggioFigures {
    int engraved = 0;
    int found = 0;  // on the right chord of the right staff, linked exactly when the engraved one crosses staves
    int extra = 0;  // arpeggios of the score that no engraved one explains
    int repeats = 0;
    int repeatsFound = 0;
    int repeatsExtra = 0;
};

TArpeggioFigures MeasureArpeggioPage(const std::string& name, bool details) {
    TArpeggioFigures f;
    CStandaloneScoreDocument document;
    CScore score;
    EXPECT_TRUE(test::RecognizeCorpusPage(name + ".tif", score, document));
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json page = nlohmann::json::parse(in);
    const auto& staves = page["staves"];
    std::vector<TScoreArpeggio> arpeggios = SavedArpeggiosOf(score);
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const double space = staves[i]["space"].get<double>();
        for (const auto& engraved : staves[i].value("arpeggios", nlohmann::json::array())) {
            ++f.engraved;
            const double chord = engraved["chord"].get<double>();
            const bool crosses = engraved["staves"].size() > 1;
            TScoreArpeggio* match = nullptr;
            for (TScoreArpeggio& a : arpeggios)
                if (!a.used && a.chordLeft > chord - space && a.chordLeft < chord + space &&
                    TruthStaffAt(staves, (a.chordTop + a.chordBottom) / 2.0) == static_cast<int>(i)) {
                    match = &a;
                    break;
                }
            if (match)
                match->used = true;
            const bool right = match && match->linked == crosses;
            f.found += right ? 1 : 0;
            if (details && !right)
                std::printf("  %s stave %zu measure %d: arpeggio before the chord at %.0f%s, %s\n", name.c_str(), i,
                            engraved["measure"].get<int>(), chord, crosses ? " across the staves" : "",
                            match ? "found without its right link" : "not found");
        }
    }
    for (const TScoreArpeggio& a : arpeggios)
        if (!a.used) {
            ++f.extra;
            if (details)
                std::printf("  %s: arpeggio on the chord at %d,%d..%d where none is engraved\n", name.c_str(),
                            a.chordLeft, a.chordTop, a.chordBottom);
        }

    // Measure repeats, read back from the saved score.
    test::CReopenedScore reloaded(score);
    EXPECT_EQ(reloaded.Status(), ScoreLoadStatus::Loaded);
    std::set<std::pair<int, int>> repeated = RepeatedMeasuresOf(reloaded.Score(), staves);
    for (std::size_t i = 0; i < staves.size(); ++i)
        for (const auto& engraved : staves[i].value("measureRepeats", nlohmann::json::array())) {
            ++f.repeats;
            const std::pair<int, int> place{static_cast<int>(i), engraved["measure"].get<int>()};
            const bool marked = repeated.erase(place) == 1;
            f.repeatsFound += marked ? 1 : 0;
            if (details && !marked)
                std::printf("  %s stave %d measure %d: measure repeat not marked\n", name.c_str(), place.first,
                            place.second);
        }
    f.repeatsExtra = static_cast<int>(repeated.size());
    if (details)
        for (const auto& [staff, measure] : repeated)
            std::printf("  %s stave %d measure %d: marked as a repeat where none is engraved\n", name.c_str(), staff,
                        measure);
    return f;
}

TEST(RecognisedArpeggiosTest, EngravedArpeggiosAndMeasureRepeatsReachTheSavedScore) {
    // Every engraved arpeggio one arpeggio per staff it crosses, on its chord and chained across the grand staff,
    // and every repeated measure marked and no other (CORV_ARPEGGIO_DETAILS lists what is missed).
    const struct {
        const char* page;
        int leastArpeggios;
        int leastRepeats;
    } pages[] = {
        {"arpeggios-300", 10, 7},
        {"arpeggios-200", 10, 7},
        {"arpeggios-600", 10, 7},
        {"arpeggios-300-noise", 10, 7},
    };
    const bool details = std::getenv("CORV_ARPEGGIO_DETAILS") != nullptr;
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const TArpeggioFigures f = MeasureArpeggioPage(p.page, details);
        std::printf(
            "%-20s arpeggios %d/%d, arpeggios none engraved %d; measure repeats %d/%d, measures marked "
            "none engraved %d\n",
            p.page, f.found, f.engraved, f.extra, f.repeatsFound, f.repeats, f.repeatsExtra);
        EXPECT_GT(f.engraved, 0);
        EXPECT_GT(f.repeats, 0);
        EXPECT_GE(f.found, p.leastArpeggios);
        EXPECT_GE(f.repeatsFound, p.leastRepeats);
        EXPECT_EQ(f.extra, 0);
        EXPECT_EQ(f.repeatsExtra, 0);
    }
}

TEST(RecognisedArpeggiosTest, PagesWithoutArpeggiosGetNone) {
    for (const char* page : {"piano-300.tif", "melody-300.tif", "choir-300.tif", "dense-300.tif", "dynamics-300.tif",
                             "restkinds-300.tif", "meters-300.tif"}) {
        SCOPED_TRACE(page);
        CStandaloneScoreDocument document;
        CScore score;
        ASSERT_TRUE(test::RecognizeCorpusPage(page, score, document));
        const std::size_t found = ArpeggiosOf(score).size();
        std::printf("arpeggios on %s: %zu\n", page, found);
        EXPECT_EQ(found, 0u);
    }
}

}  // namespace
}  // namespace corv
