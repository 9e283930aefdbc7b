// Slurs, ties and hairpins of engraved pages through the whole page road. A slur and a crescendo drawn above a
// stave of a corpus page reach the sign stage's hand-over near where they were drawn; the melody and choir pages,
// which carry none, get at most one arc or hairpin per page. Prints the arcs and hairpins each page gave.

#include "ArcDrawing.h"
#include "CNoteRecorder.h"
#include "TestPages.h"
#include "imaging/CGear.h"
#include "recognition/driver/CRecogSession.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace corv {
namespace {

struct TReportedArc {
    int stave = 0;
    int startX = 0, startY = 0, endX = 0, endY = 0;
    bool below = false;
};

// Takes every arc it is offered as a slur, so that each arc found is counted once.
class CLongSymbolRecorder : public test::CNoteRecorder {
public:
    bool AddArc(int, int startX, int startY, int endX, int endY, int, bool below, int, int, bool, int& kind) override {
        arcs.push_back({CurrentStave(), startX, startY, endX, endY, below});
        kind = kArcKindSlur;
        return true;
    }
    void AddHairpin(int, const TRect32& rect, bool opening) override {
        hairpins.push_back({CurrentStave(), rect, opening});
    }

    struct THairpin {
        int stave;
        TRect32 rect;
        bool crescendo;
    };
    std::vector<TReportedArc> arcs;
    std::vector<THairpin> hairpins;
};

nlohmann::json Truth(const std::string& name) {
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    return nlohmann::json::parse(in);
}

// Runs corpus page `name` with `draw` applied to its image first.
PageResult RunDrawnPage(const std::string& name, CPageRecognizer& recognizer,
                        const std::function<void(RasterImage&)>& draw) {
    CGear gear;
    if (gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", 1, nullptr) != kGearOk)
        return PageResult::Failed;
    RasterImage page = *gear.Image();
    draw(page);
    if (gear.SetImage(&page) != kGearOk)
        return PageResult::Failed;
    test::CContinueQuestions questions;
    CRecogSession session(questions, 8.27, 11.69);
    TRecogItem item{&gear, {}, 1};
    TRecogPageJob job;
    job.item = &item;
    if (!session.PreparePage(job))
        return PageResult::Failed;
    return session.RecognizeJob(job, recognizer);
}

TEST(LongSymbolRecognitionTest, ASlurAndACrescendoDrawnOnAPageAreHandedOver) {
    const std::string name = "melody-300";
    const nlohmann::json truth = Truth(name);
    const auto& stave = truth["staves"][1];
    const auto& topLine = stave["lines"][0];
    const double space = stave["space"].get<double>();
    const int top = static_cast<int>(topLine["y0"].get<double>());
    const int left = static_cast<int>(topLine["x0"].get<double>());
    const int right = static_cast<int>(topLine["x1"].get<double>());
    test::TDrawnMarks marks;
    CLongSymbolRecorder recorder;
    CPageRecognizer recognizer;
    CSignStage stage;
    stage.SetHandOver(&recorder);
    recognizer.SetSignStage(&stage);
    const PageResult result = RunDrawnPage(name, recognizer, [&](RasterImage& page) {
        // The ink's bit value, read on the top line.
        const bool ink = test::PixelBit(page, (left + right) / 2, static_cast<int>(topLine["y0"].get<double>() + 0.5));
        marks = test::DrawMarksAboveStave(test::RasterPlot(page, ink), top, left, right, space);
    });
    ASSERT_EQ(result, PageResult::Recognised);
    std::printf("drawn page %s: %zu arcs, %zu hairpins handed over\n", name.c_str(), recorder.arcs.size(),
                recorder.hairpins.size());
    int slurs = 0;
    for (const TReportedArc& arc : recorder.arcs) {
        std::printf("  arc stave %d (%d,%d)-(%d,%d)%s\n", arc.stave, arc.startX, arc.startY, arc.endX, arc.endY,
                    arc.below ? " below" : "");
        if (arc.stave == 1 && !arc.below && std::abs(arc.startX - marks.slurLeft) < 2 * space &&
            std::abs(arc.endX - marks.slurRight) < 2 * space && std::abs(arc.startY - marks.slurEndY) < space)
            ++slurs;
    }
    int crescendos = 0;
    for (const auto& h : recorder.hairpins) {
        std::printf("  hairpin stave %d %d,%d,%d,%d %s\n", h.stave, h.rect.left, h.rect.top, h.rect.right,
                    h.rect.bottom, h.crescendo ? "crescendo" : "diminuendo");
        if (h.stave == 1 && h.crescendo && std::abs(h.rect.left - marks.hairpinLeft) < space &&
            std::abs(h.rect.right - marks.hairpinRight) < space &&
            std::abs((h.rect.top + h.rect.bottom) / 2 - marks.hairpinMiddle) < space / 2)
            ++crescendos;
    }
    EXPECT_EQ(slurs, 1);
    EXPECT_EQ(crescendos, 1);
}

TEST(LongSymbolRecognitionTest, PagesWithoutSlursOrHairpinsGetAtMostOneFalseArcPerPage) {
    for (const char* name : {"melody-300", "choir-300"}) {
        SCOPED_TRACE(name);
        CLongSymbolRecorder recorder;
        test::RunRecordedCorpusPage(name, recorder);
        const std::size_t found = recorder.arcs.size() + recorder.hairpins.size();
        std::printf("%s: %zu false arcs, %zu false hairpins\n", name, recorder.arcs.size(), recorder.hairpins.size());
        for (const TReportedArc& arc : recorder.arcs)
            std::printf("  arc stave %d (%d,%d)-(%d,%d)%s\n", arc.stave, arc.startX, arc.startY, arc.endX, arc.endY,
                        arc.below ? " below" : "");
        EXPECT_LE(found, 1u);
    }
}

}  // namespace
}  // namespace corv
