// Beams of engraved pages through the whole page road: every beam group of the engraver's truth
// (tests/corpus/README.md) is compared with the beams the sign stage hands over. A group is right when its stems
// are found and handed over in one beam that holds no other stem; the beam count at a stem is right when the stem's
// duration kind carries the engraved number of beams; the slope is right when the line through the first and last
// beamed stem ends, as handed over, lies within 0.05 of the engraved beam's. Prints the three figures per page and
// fails below what the recognition reaches.

#include "CNoteRecorder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace corv {
namespace {

constexpr double kSlopeTolerance = 0.05;

using test::TRecordedStem;

double CentreX(const TRecordedStem& stem) {
    return (stem.rect.left + stem.rect.right - 1) / 2.0;
}

double FreeEnd(const TRecordedStem& stem) {
    return stem.up ? stem.rect.top : stem.rect.bottom;
}

struct TFigures {
    int groups = 0;
    int groupsRight = 0;
    int stems = 0;  // beamed stems of the truth
    int countsRight = 0;
    int slopes = 0;  // groups whose stems were all found in one beam
    int slopesRight = 0;
    double worstSlope = 0;  // the largest difference from an engraved slope
};

// A stem of the truth with the recorded stem found where it was engraved, or null: x within a pixel, the same
// direction and, of such stems, the free end nearest the engraved one, within two staff spaces. A stem measured
// a little long or short still counts here: the stem tests judge its length, these tests its beams.
struct TTruthStem {
    double x = 0;
    double freeEnd = 0;
    bool up = false;
    int beams = 0;
    int group = -1;
    const TRecordedStem* found = nullptr;
};

std::vector<TTruthStem> TruthStems(const nlohmann::json& staff, int stave, const std::vector<TRecordedStem>& stems) {
    const double s = staff["space"].get<double>();
    std::vector<TTruthStem> out;
    for (const auto& note : staff.value("notes", nlohmann::json::array())) {
        if (!note.contains("stem"))
            continue;
        const auto& t = note["stem"];
        TTruthStem truth;
        truth.x = t["x"].get<double>();
        truth.up = t["up"].get<bool>();
        truth.freeEnd = truth.up ? t["top"].get<double>() : t["bottom"].get<double>();
        truth.beams = t["beams"].get<int>();
        truth.group = note["group"].get<int>();
        // Heads of one chord share their stem; a stem of another note may stand at the same x (above the staff).
        if (std::any_of(out.begin(), out.end(), [&](const TTruthStem& o) {
                return std::abs(o.x - truth.x) < 0.5 && o.up == truth.up && std::abs(o.freeEnd - truth.freeEnd) < 0.5;
            }))
            continue;
        double nearest = 2 * s;
        for (const TRecordedStem& stem : stems) {
            const double miss = std::abs(FreeEnd(stem) - truth.freeEnd);
            if (stem.stave == stave && stem.up == truth.up && std::abs(CentreX(stem) - truth.x) <= 1.0 &&
                miss <= nearest) {
                truth.found = &stem;
                nearest = miss;
            }
        }
        out.push_back(truth);
    }
    return out;
}

TFigures Measure(const std::string& name, bool print) {
    test::CNoteRecorder recorder;
    const nlohmann::json page = test::RunRecordedCorpusPage(name, recorder);
    TFigures f;
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const std::vector<TTruthStem> truth = TruthStems(staves[i], static_cast<int>(i), recorder.stems);
        std::map<int, std::vector<const TTruthStem*>> groups;
        for (const TTruthStem& t : truth) {
            if (t.group >= 0)
                groups[t.group].push_back(&t);
            if (t.beams <= 0)
                continue;
            ++f.stems;
            f.countsRight += t.found && t.found->kind - 4 == t.beams ? 1 : 0;
        }
        for (const auto& [group, members] : groups) {
            ++f.groups;
            const int beam = members.front()->found ? members.front()->found->beam : -1;
            bool right = beam >= 0;
            std::set<const TRecordedStem*> inGroup;
            for (const TTruthStem* t : members) {
                right = right && t->found && t->found->beam == beam;
                inGroup.insert(t->found);
            }
            for (const TRecordedStem& stem : recorder.stems)
                right = right && (stem.beam != beam || inGroup.count(&stem) > 0);
            f.groupsRight += right ? 1 : 0;
            if (print && !right) {
                std::printf("  %s stave %zu group %d at x %.0f:", name.c_str(), i, group, members.front()->x);
                for (const TTruthStem* t : members) {
                    if (t->found) {
                        std::printf(" beam %d", t->found->beam);
                        continue;
                    }
                    // The recorded stem nearest the engraved one, to tell a stem not found from one measured off.
                    const TRecordedStem* near = nullptr;
                    for (const TRecordedStem& stem : recorder.stems)
                        if (stem.stave == static_cast<int>(i) &&
                            (!near || std::abs(CentreX(stem) - t->x) < std::abs(CentreX(*near) - t->x)))
                            near = &stem;
                    std::printf(" missing (engraved x %.1f end %.1f %s; nearest found x %.1f end %.0f %s)", t->x,
                                t->freeEnd, t->up ? "up" : "down", near ? CentreX(*near) : 0.0,
                                near ? FreeEnd(*near) : 0.0, near && near->up ? "up" : "down");
                }
                std::printf("\n");
            }
            if (!right)
                continue;
            ++f.slopes;
            const TRecordedStem& first = *members.front()->found;
            const TRecordedStem& last = *members.back()->found;
            const double slope = (FreeEnd(last) - FreeEnd(first)) / (CentreX(last) - CentreX(first));
            double engraved = 0;
            for (const auto& b : staves[i]["beams"])
                if (b["group"].get<int>() == group)
                    engraved = b["slope"].get<double>();
            f.worstSlope = std::max(f.worstSlope, std::abs(slope - engraved));
            const bool slopeRight = std::abs(slope - engraved) <= kSlopeTolerance;
            f.slopesRight += slopeRight ? 1 : 0;
            if (print && !slopeRight)
                std::printf("  %s stave %zu group %d at x %.0f: slope %.3f, engraved %.3f\n", name.c_str(), i, group,
                            members.front()->x, slope, engraved);
        }
    }
    return f;
}

TEST(BeamRecognitionTest, BeamGroupsOfEngravedPagesMatchTheirSource) {
    const struct {
        const char* page;
        int groups;  // least number of beam groups right
        int counts;  // least number of beamed stems with the right beam count
        int slopes;  // least number of groups found whose slope is right
    } pages[] = {
        {"melody-300", 18, 64, 18}, {"melody-200", 18, 64, 18}, {"melody-600", 18, 64, 18},  {"piano-300", 6, 22, 6},
        {"piano-200", 6, 22, 6},    {"piano-600", 6, 22, 6},    {"rhythms-300", 13, 54, 13},
    };
    const bool details = std::getenv("CORV_BEAM_DETAILS") != nullptr;
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const TFigures f = Measure(p.page, details);
        std::printf(
            "%-12s beam groups %2d/%2d right, beam counts %3d/%3d right, slopes %2d/%2d right (off by %.3f at "
            "most)\n",
            p.page, f.groupsRight, f.groups, f.countsRight, f.stems, f.slopesRight, f.slopes, f.worstSlope);
        EXPECT_GT(f.groups, 0);
        EXPECT_GE(f.groupsRight, p.groups);
        EXPECT_GE(f.countsRight, p.counts);
        EXPECT_GE(f.slopesRight, p.slopes);
    }
}

}  // namespace
}  // namespace corv
