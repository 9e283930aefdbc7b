// Articulation marks of engraved pages through the whole page road: every mark handed over with a stem is compared
// with the engraver's own marks (tests/corpus/README.md), by kind and side, on the stem the truth puts it on.
// Prints per kind what was found on the articulation page and how many stems of the plain pages got a mark, and
// fails below the figures the recognition reaches.

#include "../notes/CorpusPage.h"
#include "CRecordingHandOver.h"
#include "recognition/localizers/CSignStage.h"
#include "symbols/CStemChunk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace corv {
namespace {

// One mark as the corpus names it: its kind and whether it stands above the note.
struct TMark {
    std::string kind;
    bool above = false;
    bool operator==(const TMark&) const = default;
};

struct TMarkedStem {
    int stave = 0;
    TRect32 rect;
    std::vector<TMark> marks;
};

// The marks a chord's articulation record and fermata stand for, in the corpus's names.
std::vector<TMark> MarksOf(const CStemArticulations& a, int fermata) {
    std::vector<TMark> marks;
    const struct {
        int byte;
        const char* kind;
    } signedBytes[] = {
        {CStemArticulations::kStaccato, "staccato"},
        {CStemArticulations::kAccent, "accent"},
        {2, "marcato"},  // the wedge's byte
        {CStemArticulations::kTenuto, "tenuto"},
        {CStemArticulations::kMordent, "prall"},
        {CStemArticulations::kInvertedMordent, "mordent"},
    };
    for (const auto& b : signedBytes)
        if (a.Signed(b.byte) != 0)
            marks.push_back({b.kind, a.Signed(b.byte) < 0});
    if (a.Signed(CStemArticulations::kBowing) == -2)
        marks.push_back({"upbow", true});
    else if (a.Signed(CStemArticulations::kBowing) == -1)
        marks.push_back({"downbow", true});
    if (fermata != 0)
        marks.push_back({"fermata", fermata < 0});
    return marks;
}

class CMarkRecorder : public test::CRecordingHandOver {
public:
    bool SelectStave(int cursor, int stave) override {
        m_stave = stave;
        return CRecordingHandOver::SelectStave(cursor, stave);
    }
    int AddStemEvent(int, int, int, int, bool) override {
        stems.push_back({m_stave, {}, {}});
        return static_cast<int>(stems.size()) - 1;
    }
    void SetStemLength(int, int stem, bool, const TRect32& rect) override {
        stems.at(static_cast<std::size_t>(stem)).rect = rect;
    }
    void SetStemArticulations(int, int stem, const CStemArticulations& articulations, int fermata) override {
        stems.at(static_cast<std::size_t>(stem)).marks = MarksOf(articulations, fermata);
    }
    int AddBeam(int, int, int) override { return 0; }

    std::vector<TMarkedStem> stems;

private:
    int m_stave = 0;
};

struct TKindFigures {
    int engraved = 0;
    int right = 0;      // on the right stem and side
    int wrongSide = 0;  // on the right stem, the other side
    int extra = 0;      // handed over where the engraving has none of that kind
};

struct TPageFigures {
    std::map<std::string, TKindFigures> kinds;
    int stems = 0;        // stems handed over
    int markedStems = 0;  // of those, with at least one mark
    int fermataAndStaccato = 0;
    int Engraved() const {
        int n = 0;
        for (const auto& [kind, f] : kinds)
            n += f.engraved;
        return n;
    }
    int Right() const {
        int n = 0;
        for (const auto& [kind, f] : kinds)
            n += f.right;
        return n;
    }
};

// The page with the bowing search on (the recognition option), the strictest test of the plain pages too.
TPageFigures Measure(const std::string& name, bool bowings = true) {
    CPageRecognizer recognizer;
    CSignStage stage(false, bowings);
    CMarkRecorder recorder;
    stage.SetHandOver(&recorder);
    recognizer.SetSignStage(&stage);
    EXPECT_EQ(test::RunCorpusPage(name, recognizer), PageResult::Recognised);
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json page = nlohmann::json::parse(in);
    TPageFigures f;
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const double s = staves[i]["space"].get<double>();
        std::vector<double> seen;  // the stems of chords are judged once
        for (const auto& note : staves[i].value("notes", nlohmann::json::array())) {
            if (!note.contains("stem"))
                continue;
            const double x = note["stem"]["x"].get<double>();
            if (std::find_if(seen.begin(), seen.end(), [x](double v) { return std::abs(v - x) < 0.5; }) != seen.end())
                continue;
            seen.push_back(x);
            std::vector<TMark> truth;
            for (const auto& m : note.value("marks", nlohmann::json::array()))
                truth.push_back({m["kind"].get<std::string>(), m["above"].get<bool>()});
            for (const TMark& m : truth)
                ++f.kinds[m.kind].engraved;
            // The handed-over stem nearest the engraved one, within a staff space.
            const TMarkedStem* best = nullptr;
            double nearest = s;
            for (const TMarkedStem& stem : recorder.stems) {
                const double d = std::abs((stem.rect.left + stem.rect.right - 1) / 2.0 - x);
                if (stem.stave == static_cast<int>(i) && d < nearest) {
                    best = &stem;
                    nearest = d;
                }
            }
            if (!best)
                continue;
            const std::vector<TMark>& found = best->marks;
            for (const TMark& m : truth) {
                bool right = false;
                bool otherSide = false;
                for (const TMark& g : found) {
                    right = right || g == m;
                    otherSide = otherSide || (g.kind == m.kind && g.above != m.above);
                }
                f.kinds[m.kind].right += right ? 1 : 0;
                f.kinds[m.kind].wrongSide += !right && otherSide ? 1 : 0;
            }
            for (const TMark& g : found) {
                bool engraved = false;
                for (const TMark& m : truth)
                    engraved = engraved || m.kind == g.kind;
                f.kinds[g.kind].extra += engraved ? 0 : 1;
            }
        }
    }
    for (const TMarkedStem& stem : recorder.stems) {
        ++f.stems;
        f.markedStems += stem.marks.empty() ? 0 : 1;
        bool fermata = false;
        bool staccato = false;
        for (const TMark& m : stem.marks) {
            fermata = fermata || m.kind == "fermata";
            staccato = staccato || m.kind == "staccato";
        }
        f.fermataAndStaccato += fermata && staccato ? 1 : 0;
    }
    return f;
}

void Print(const std::string& name, const TPageFigures& f) {
    for (const auto& [kind, k] : f.kinds)
        std::printf("%-12s %-9s %2d/%2d right, %2d on the other side, %2d where none is engraved\n", name.c_str(),
                    kind.c_str(), k.right, k.engraved, k.wrongSide, k.extra);
    std::printf("%-12s %d of %d handed-over stems carry a mark\n", name.c_str(), f.markedStems, f.stems);
}

int Extra(const TPageFigures& f) {
    int n = 0;
    for (const auto& [kind, k] : f.kinds)
        n += k.extra;
    return n;
}

TEST(ArticulationRecognitionTest, MarksOfTheEngravedPagesAreFoundOnTheRightSideOfTheRightStem) {
    const TPageFigures marks = Measure("marks-300");
    Print("marks-300", marks);
    ASSERT_GT(marks.stems, 0);
    ASSERT_EQ(marks.Engraved(), 52);  // on 52 of its 64 notes
    const double found = 100.0 * marks.Right() / marks.Engraved();
    std::printf("marks-300    %d/%d marks right (%.1f%%), %d marks where none is engraved\n", marks.Right(),
                marks.Engraved(), found, Extra(marks));
    EXPECT_GE(found, 100);
    // The wedge tests also answer the v and the caret inside a prall's zigzag; the mordent takes them back.
    EXPECT_EQ(Extra(marks), 0);
    EXPECT_EQ(marks.fermataAndStaccato, 0) << "a fermata's dot is no staccato";

    // Without the option no bowing is searched for.
    TPageFigures noBowings = Measure("marks-300", false);
    for (const char* kind : {"upbow", "downbow"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(noBowings.kinds[kind].right + noBowings.kinds[kind].wrongSide + noBowings.kinds[kind].extra, 0);
    }
    EXPECT_EQ(noBowings.Right(), marks.Right() - marks.kinds.at("upbow").right - marks.kinds.at("downbow").right);
}

TEST(ArticulationRecognitionTest, PlainStemsGetFewFalseMarks) {
    const struct {
        const char* page;
        double marked;  // most stems with a mark, percent
    } pages[] = {
        {"melody-300", 0},
        {"piano-300", 0},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const TPageFigures f = Measure(p.page);
        Print(p.page, f);
        ASSERT_GT(f.stems, 0);
        EXPECT_EQ(f.Engraved(), 0);
        const double marked = 100.0 * f.markedStems / f.stems;
        std::printf("%-12s %.1f%% of stems with a false mark\n", p.page, marked);
        EXPECT_LE(marked, p.marked);
    }
}

}  // namespace
}  // namespace corv
