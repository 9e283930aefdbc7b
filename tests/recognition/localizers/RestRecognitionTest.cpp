// Rests of engraved pages through the whole page road: the rests the sign stage hands over are compared with the
// engraver's own (tests/corpus/README.md). A rest is found when a handed-over rest stands on its box (its centre
// within half a staff space of the engraved box) with the engraved kind and dots, in the measure the engraver put
// it in. Prints per page group the rests found, the whole and half rests found and the measures that got a rest
// where none is engraved, and fails below the floors in the test. With CORV_REST_DETAILS set it lists every rest
// missed or reported wrongly.

#include "CNoteRecorder.h"
#include "TestPages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

using test::TPlaneMap;

struct TReportedRest {
    int stave = 0;
    int kind = 0;
    int dots = 0;
    TRect32 rect;
    bool used = false;
};

class CRestRecorder : public test::CNoteRecorder {
public:
    bool AddRestEvent(int cursor, int x, int kind, int dots, const TRect32& rect) override {
        rests.push_back({CurrentStave(), kind, dots, rect});
        return CNoteRecorder::AddRestEvent(cursor, x, kind, dots, rect);
    }

    std::vector<TReportedRest> rests;
};

struct TRestFigures {
    int engraved = 0;
    int found = 0;
    int wholeAndHalf = 0;
    int wholeAndHalfFound = 0;
    int measures = 0;
    std::set<std::pair<int, int>> falseMeasures;  // (stave, measure) holding a rest none engraved
    static double Percent(int part, int whole) { return whole ? 100.0 * part / whole : 100; }
};

const char* const kKindNames[] = {"", "", "whole", "half", "quarter", "eighth", "sixteenth", "thirty-second"};

const char* KindName(int kind) {
    return kind >= 2 && kind <= 7 ? kKindNames[kind] : "?";
}

void Measure(const std::string& name, bool details, TRestFigures& f) {
    CRestRecorder recorder;
    double turnedBy = 0;
    const nlohmann::json page = test::RunRecordedCorpusPage(name, recorder, &turnedBy);
    const TPlaneMap map{turnedBy, page["width"].get<int>(), page["height"].get<int>()};
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        f.measures += staves[i]["bars"].get<int>();
        const double space = staves[i]["space"].get<double>();
        for (const auto& rest : staves[i].value("rests", nlohmann::json::array())) {
            const int kind = rest["kind"].get<int>();
            const int dots = rest["dots"].get<int>();
            const auto [x0, y0] = map(rest["x0"].get<double>(), rest["y0"].get<double>());
            const auto [x1, y1] = map(rest["x1"].get<double>(), rest["y1"].get<double>());
            TReportedRest* match = nullptr;
            for (TReportedRest& reported : recorder.rests) {
                const double cx = (reported.rect.left + reported.rect.right) / 2.0;
                const double cy = (reported.rect.top + reported.rect.bottom) / 2.0;
                if (!reported.used && reported.stave == static_cast<int>(i) && cx > x0 - space / 2 &&
                    cx < x1 + space / 2 && cy > y0 - space / 2 && cy < y1 + space / 2) {
                    match = &reported;
                    break;
                }
            }
            if (match)
                match->used = true;
            const bool right = match && match->kind == kind && match->dots == dots &&
                               test::MeasureAt(staves[i], map, (match->rect.left + match->rect.right) / 2.0) ==
                                   rest["measure"].get<int>();
            ++f.engraved;
            f.found += right ? 1 : 0;
            if (kind <= 3) {
                ++f.wholeAndHalf;
                f.wholeAndHalfFound += right ? 1 : 0;
            }
            if (details && !right)
                std::printf(
                    "  %s stave %zu measure %d: %s rest with %d dots at %.0f,%.0f (%.0f,%.0f,%.0f,%.0f), found "
                    "%s %d dots at %d,%d,%d,%d\n",
                    name.c_str(), i, rest["measure"].get<int>(), KindName(kind), dots, (x0 + x1) / 2, (y0 + y1) / 2, x0,
                    y0, x1, y1, match ? KindName(match->kind) : "nothing", match ? match->dots : 0,
                    match ? match->rect.left : 0, match ? match->rect.top : 0, match ? match->rect.right : 0,
                    match ? match->rect.bottom : 0);
        }
    }
    for (const TReportedRest& reported : recorder.rests) {
        if (reported.used)
            continue;
        const int measure = reported.stave < static_cast<int>(staves.size())
                                ? test::MeasureAt(staves[static_cast<std::size_t>(reported.stave)], map,
                                                  (reported.rect.left + reported.rect.right) / 2.0)
                                : -1;
        f.falseMeasures.insert({reported.stave, measure});
        if (details)
            std::printf("  %s stave %d measure %d: %s rest at %d,%d,%d,%d where none is engraved\n", name.c_str(),
                        reported.stave, measure, KindName(reported.kind), reported.rect.left, reported.rect.top,
                        reported.rect.right, reported.rect.bottom);
    }
}

void Print(const char* label, const TRestFigures& f) {
    std::printf(
        "%-14s rests %d/%d (%.1f%%), whole and half %d/%d (%.1f%%), measures with a rest none engraved "
        "%zu/%d (%.1f%%)\n",
        label, f.found, f.engraved, TRestFigures::Percent(f.found, f.engraved), f.wholeAndHalfFound, f.wholeAndHalf,
        TRestFigures::Percent(f.wholeAndHalfFound, f.wholeAndHalf), f.falseMeasures.size(), f.measures,
        TRestFigures::Percent(static_cast<int>(f.falseMeasures.size()), f.measures));
}

TEST(RestRecognitionTest, RestsOfEngravedPagesMatchTheirSource) {
    // The least percent of rests found with kind, dots and measure right, and of whole and half rests; the most
    // percent of measures given a rest where none is engraved. The aim is 98 at 300 dpi and 95 elsewhere for the
    // rests, every whole and half rest, and at most 1 percent of measures; the floors are today's figures. What
    // is still missed: a sixteenth rest read as an eighth at 300 dpi, and at 200 dpi and on the noise page some
    // sixteenth and thirty-second rests missed or read as eighths.
    const struct {
        const char* label;
        const char* page;
        double least;
        double leastWholeAndHalf;
        double mostFalse;
    } groups[] = {
        {"300 dpi", "restkinds-300", 98, 100, 1},
        {"200 dpi", "restkinds-200", 96, 100, 1},
        {"600 dpi", "restkinds-600", 100, 100, 1},
        {"300 dpi noise", "restkinds-300-noise", 96, 100, 1},
    };
    const bool details = std::getenv("CORV_REST_DETAILS") != nullptr;
    for (const auto& group : groups) {
        SCOPED_TRACE(group.label);
        TRestFigures f;
        Measure(group.page, details, f);
        Print(group.label, f);
        EXPECT_GT(f.engraved, 0);
        EXPECT_GE(TRestFigures::Percent(f.found, f.engraved), group.least);
        EXPECT_GE(TRestFigures::Percent(f.wholeAndHalfFound, f.wholeAndHalf), group.leastWholeAndHalf);
        EXPECT_LE(TRestFigures::Percent(static_cast<int>(f.falseMeasures.size()), f.measures), group.mostFalse);
    }
}

// Pages of plain music: their few rests are found and hardly a measure gets a rest that is not engraved.
TEST(RestRecognitionTest, MusicPagesGetNoRestsThatAreNotEngraved) {
    const bool details = std::getenv("CORV_REST_DETAILS") != nullptr;
    int measures = 0;
    int falseMeasures = 0;
    for (const char* page : {"melody-300", "piano-300", "choir-300"}) {
        SCOPED_TRACE(page);
        TRestFigures f;
        Measure(page, details, f);
        Print(page, f);
        measures += f.measures;
        falseMeasures += static_cast<int>(f.falseMeasures.size());
    }
    std::printf("melody, piano and choir: measures with a rest none engraved %d/%d (%.1f%%)\n", falseMeasures, measures,
                TRestFigures::Percent(falseMeasures, measures));
    EXPECT_LE(TRestFigures::Percent(falseMeasures, measures), 1);
}

}  // namespace
}  // namespace corv
