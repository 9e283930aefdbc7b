// rest-quarter-fit: fits the quarter rest model's terms and its stroke limit (CRestQuarter.cpp) to the engraved
// quarter rests of the corpus (tests/corpus/README.md). Every page it is given goes through the page road up to the
// sign stage; there each engraved quarter rest's box is fitted as the rest recogniser fits a dispatcher's box (the
// shape fitting, then the quarter fitting) and its thirteen features are read, the stroke whatever its length.
//
// The fit: a term is refitted when an engraved quarter rest reads outside its interval or adds less than a half
// (its value more than 0.5 from the centre), or when every one reads on the same side of its centre (a centre set
// for another font); the other terms keep their rows. A refitted term's centre is the middle of the least and
// greatest value the rests read, and its interval widens, where it falls short, to reach half their spread past
// each, at least 0.05, rounded out to 0.001: the corpus shows what the font needs, never that a term should
// tolerate less. The stroke term keeps no interval. The stroke limit is refitted when an engraved
// quarter rest's stroke is longer than it, to the upper end the stroke's interval would have. The tool prints the
// values, the fitted rows and limit as they stand in CRestQuarter.cpp, the engraved quarter rests the fitting
// rejects before the features, and each rest's score under the table in force and the fitted one, with the engraved
// rests of other kinds that the fitted quarter model would accept. A test tool, not installed; its output is the
// same from run to run.
//
// Usage: rest-quarter-fit PAGE...   (corpus page names without extension). The committed rows were fitted over
// the pages tests/tools/rest-quarter-fit.pages lists:
//   build/asan/tests/tools/rest-quarter-fit $(cat tests/tools/rest-quarter-fit.pages)

#include "../recognition/localizers/CNoteRecorder.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/ISignStage.h"
#include "recognition/localizers/CRestRecognizer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <vector>

using namespace corv;

namespace {

using TFeatures = std::array<double, CRestRecognizer::kQuarterTermCount>;
using TTerm = CRestRecognizer::TTerm;

const char* const kTermNames[] = {"F1 height ratio",
                                  "F2 width ratio",
                                  "F4 row fill",
                                  "F3 column fill",
                                  "F5 last column of the column maximum / sp",
                                  "F6 column maximum / 2 sp",
                                  "F7 lower row distance / 2 sp",
                                  "F8 lower row count / sp",
                                  "F9 bottom window first maximum row / 2 sp",
                                  "F10 bottom window maximum / sp",
                                  "F11 upper row distance / 2 sp",
                                  "F12 upper row count / sp",
                                  "S straight-stroke length / sp: no interval"};
static_assert(std::size(kTermNames) == CRestRecognizer::kQuarterTermCount);

struct TEngravedRest {
    std::string where;
    int kind = 0;
    bool read = false;
    const char* rejectedBy = "";  // the fitting step that rejected the box when it was not read
    TFeatures features{};
};

// Reads the quarter features of every engraved rest of the page, then ends the sign stage.
class CReadingStage : public ISignStage {
public:
    CReadingStage(const nlohmann::json& truth, const test::TPlaneMap& map, std::string name)
        : m_truth(truth), m_map(map), m_name(std::move(name)) {}

    bool RecognizeSigns(TSignStagePage& page, std::string&) override {
        CRestRecognizer recognizer(page.image, page.systems);
        const auto& staves = m_truth["staves"];
        for (std::size_t s = 0; s < staves.size(); ++s) {
            for (const auto& rest : staves[s].value("rests", nlohmann::json::array())) {
                const auto [x0, y0] = m_map(rest["x0"].get<double>(), rest["y0"].get<double>());
                const auto [x1, y1] = m_map(rest["x1"].get<double>(), rest["y1"].get<double>());
                TEngravedRest engraved;
                engraved.kind = rest["kind"].get<int>();
                engraved.where = m_name + " stave " + std::to_string(s) + " at " +
                                 std::to_string(static_cast<int>((x0 + x1) / 2)) + "," +
                                 std::to_string(static_cast<int>((y0 + y1) / 2));
                TRect32 box{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                            static_cast<int>(std::ceil(x1)) - 1, static_cast<int>(std::ceil(y1)) - 1};
                const int stave = static_cast<int>(s);
                if (!recognizer.LoadStave(box, stave))
                    engraved.rejectedBy = "the stave";
                else if (!recognizer.FitShape(box, stave))
                    engraved.rejectedBy = "the shape fitting";
                else if (!recognizer.QuarterFit(box))
                    engraved.rejectedBy = "the quarter fitting";
                else
                    engraved.read = true;
                if (engraved.read)
                    recognizer.QuarterFeatures(box, engraved.features);
                rests.push_back(engraved);
            }
        }
        return true;
    }

    std::vector<TEngravedRest> rests;

private:
    const nlohmann::json& m_truth;
    test::TPlaneMap m_map;
    std::string m_name;
};

double RoundDown(double v) {
    return std::floor(v * 1000) / 1000;
}
double RoundUp(double v) {
    return std::ceil(v * 1000) / 1000;
}

bool Inside(const TTerm& term, double f) {
    return term.lo < f && f < term.hi;
}

// The score the quarter model gives, or -1 when the stroke rejects the box before it is scored.
double ScoreUnder(std::span<const TTerm> terms, double strokeLimit, const TFeatures& features) {
    if (features[CRestRecognizer::kQuarterStrokeTerm] > strokeLimit)
        return -1;
    return CRestRecognizer::Score(terms, features);
}

// Half the spread of least .. most, at least 0.05: how far a refitted interval reaches past them.
double Margin(double least, double most) {
    return std::max((most - least) / 2, 0.05);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rest-quarter-fit PAGE...\n");
        return 2;
    }
    std::vector<TEngravedRest> rests;
    for (int a = 1; a < argc; ++a) {
        const std::string name = argv[a];
        std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
        if (!in) {
            std::fprintf(stderr, "%s: no such corpus page\n", name.c_str());
            return 1;
        }
        const nlohmann::json truth = nlohmann::json::parse(in);
        CPageRecognizer recognizer;
        test::TPlaneMap map{0, truth["width"].get<int>(), truth["height"].get<int>()};
        CReadingStage stage(truth, map, name);
        recognizer.SetSignStage(&stage);
        double turnedBy = 0;
        // A turned page is read again with the turn known, so the engraved boxes land where the run put them.
        if (test::RunCorpusPage(name, recognizer, nullptr, &turnedBy) != PageResult::Recognised) {
            std::fprintf(stderr, "%s: the page road did not reach the sign stage\n", name.c_str());
            return 1;
        }
        if (turnedBy != 0) {
            CPageRecognizer again;
            map.degrees = turnedBy;
            CReadingStage turned(truth, map, name);
            again.SetSignStage(&turned);
            if (test::RunCorpusPage(name, again, nullptr, &turnedBy) != PageResult::Recognised)
                return 1;
            stage.rests = turned.rests;
        }
        int quarters = 0;
        for (const TEngravedRest& rest : stage.rests)
            quarters += rest.kind == CRestRecognizer::kQuarter ? 1 : 0;
        std::printf("%-22s rests %zu, quarter rests %d\n", name.c_str(), stage.rests.size(), quarters);
        rests.insert(rests.end(), stage.rests.begin(), stage.rests.end());
    }

    for (const TEngravedRest& rest : rests)
        if (rest.kind == CRestRecognizer::kQuarter && !rest.read)
            std::printf("quarter rest %s: rejected by %s\n", rest.where.c_str(), rest.rejectedBy);

    const auto terms = CRestRecognizer::QuarterTerms();
    const double strokeLimit = CRestRecognizer::QuarterStrokeLimit();
    std::vector<TTerm> fitted(terms.begin(), terms.end());
    double fittedStrokeLimit = strokeLimit;
    std::printf("\n");
    for (std::size_t k = 0; k < terms.size(); ++k) {
        double least = 1e9;
        double most = -1e9;
        bool refit = false;
        for (const TEngravedRest& rest : rests) {
            if (rest.kind != CRestRecognizer::kQuarter || !rest.read)
                continue;
            const double f = rest.features[k];
            least = std::min(least, f);
            most = std::max(most, f);
            refit = refit || !Inside(terms[k], f) || std::abs(f - terms[k].centre) > 0.5;
        }
        // A centre that every engraved rest reads on one side of was set for another font.
        refit = refit || terms[k].centre < least || terms[k].centre > most;
        if (least > most) {
            std::fprintf(stderr, "no engraved quarter rest was read\n");
            return 1;
        }
        std::printf("%-44s quarter rests %.3f .. %.3f%s\n", kTermNames[k], least, most, refit ? ", refitted" : "");
        if (k == CRestRecognizer::kQuarterStrokeTerm && most > strokeLimit) {
            fittedStrokeLimit = RoundUp(most + Margin(least, most));
            std::printf("%-44s refitted\n", "stroke limit");
        }
        if (!refit)
            continue;
        const double margin = Margin(least, most);
        fitted[k].centre = std::round((least + most) / 2 * 1000) / 1000;
        if (Inside(terms[k], -1e300) && Inside(terms[k], 1e300))
            continue;  // the stroke term has no interval
        fitted[k].lo = std::min(terms[k].lo, RoundDown(least - margin));
        fitted[k].hi = std::max(terms[k].hi, RoundUp(most + margin));
    }

    std::printf("\nFitted rows:\n");
    for (std::size_t k = 0; k < fitted.size(); ++k) {
        if (Inside(fitted[k], -1e300))
            std::printf("    {-kAlways, kAlways, %g},  // %s\n", fitted[k].centre, kTermNames[k]);
        else
            std::printf("    {%g, %g, %g},  // %s\n", fitted[k].lo, fitted[k].hi, fitted[k].centre, kTermNames[k]);
    }
    std::printf("\nFitted stroke limit:\nconstexpr double kQuarterStrokeLimit = %g;\n", fittedStrokeLimit);

    std::printf(
        "\nScores, in force and fitted (the model accepts above 0.835; -1: the stroke rejects), and the stroke:\n");
    int accepted = 0;
    int acceptedBefore = 0;
    int quarters = 0;
    for (const TEngravedRest& rest : rests) {
        if (!rest.read)
            continue;
        const double before = ScoreUnder(terms, strokeLimit, rest.features);
        const double after = ScoreUnder(fitted, fittedStrokeLimit, rest.features);
        if (rest.kind == CRestRecognizer::kQuarter) {
            ++quarters;
            acceptedBefore += before > 0.835 ? 1 : 0;
            accepted += after > 0.835 ? 1 : 0;
            std::printf("  quarter rest %-36s %6.3f  %6.3f  %.3f\n", rest.where.c_str(), before, after,
                        rest.features[CRestRecognizer::kQuarterStrokeTerm]);

        } else if (after > 0.835) {
            std::printf("  kind %d rest %-36s %6.3f  %6.3f: the fitted model would take it\n", rest.kind,
                        rest.where.c_str(), before, after);
        }
    }
    std::printf("\nquarter rests read %d, accepted in force %d, accepted fitted %d\n", quarters, acceptedBefore,
                accepted);
    return 0;
}
