// The vote of a system's staves on its time signature, and the system pass on a choir page whose signatures were
// erased from some staves: the staves that read nothing still receive the signature, at the columns of the stave
// that read it, and a symbol kept by too few staves after its re-test leaves the system without one.

#include "../notes/CorpusPage.h"
#include "TestPages.h"
#include "recognition/localizers/LocMgrKinds.h"
#include "recognition/localizers/SystemTimeSignatures.h"
#include "recognition/notes/TimeSignatures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <vector>

namespace corv {
namespace {

TEST(SystemTimeSignaturesTest, StavesVoteOnTheSystemsSignature) {
    const int t34 = TimeCode(3, 4);
    const int t84 = TimeCode(8, 4);
    const struct {
        const char* what;
        std::vector<int> codes;
        int expected;
    } cases[] = {
        {"a one-stave system follows its own reading", {t84}, t84},
        {"a one-stave system without a reading has none", {0}, 0},
        {"a common-time code is a symbol, not a pair 0/4", {kTimeCommon}, kTimeCommon},
        {"two cut-time codes are a symbol, not a pair 0/2", {kTimeCut, kTimeCut}, kTimeCut},
        {"two staves: 8/x read on one stave is dropped", {t84, 0}, 0},
        {"two staves: another pair read on one stave is taken", {t34, 0}, t34},
        {"four staves: two common times beat one 3/4", {kTimeCommon, kTimeCommon, t34, 0}, kTimeCommon},
        {"four staves: one cut time is too few", {kTimeCut, 0, 0, 0}, 0},
        {"equal votes for 3 and 8 give 3", {t34, t84}, t34},
        {"equal votes for 3 and 9 give 3", {TimeCode(9, 8), TimeCode(3, 8)}, TimeCode(3, 8)},
        {"a numerator and a denominator from different staves", {TimeCode(6, 8), TimeCode(6, 8), t34}, TimeCode(6, 8)},
        {"nothing read", {0, 0, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoteSystemTimeSignature(c.codes), c.expected) << c.what;
}

// The choir page's recognised staves, and its bitmap to erase signatures from.
struct TChoirPage {
    CPageRecognizer recognizer;
    nlohmann::json truth;
    test::CTestBitmap bitmap{1, 1};
    TChoirPage() {
        EXPECT_EQ(test::RunCorpusPage("meterchoir-300", recognizer), PageResult::Recognised);
        std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/meterchoir-300.json");
        truth = nlohmann::json::parse(in);
        bitmap = test::LoadCorpusPage("meterchoir-300");
    }
    void Erase(int stave, int index) {
        const auto& t = truth["staves"][stave]["times"][index];
        bitmap.Fill(static_cast<int>(t["x0"].get<double>()) - 1, static_cast<int>(t["y0"].get<double>()) - 1,
                    static_cast<int>(t["x1"].get<double>()) + 2, static_cast<int>(t["y1"].get<double>()) + 2, false);
    }
    // The system of staves [first, first + 4) read right of signature `index`'s search start.
    int Read(int first, int index, CLocMgrTimeSign& manager, std::vector<TStaveSignBoxes>& boxes) {
        CRleImage image(recognizer.Image().SixthInch(), recognizer.Unit());
        EXPECT_TRUE(image.Build(bitmap.desc, bitmap.bits));
        const TSystemTable& table = recognizer.Systems();
        boxes.assign(4, {});
        for (int k = 0; k < 4; ++k) {
            const int x =
                static_cast<int>(std::lround(truth["staves"][first + k]["times"][index]["start"].get<double>()));
            const TStaveLines lines = StaveLinesAt(table.entries[static_cast<std::size_t>(first + k)], x);
            TRleRect start;
            SetRect16(start, x, lines.y[0], x, lines.y[4]);
            boxes[static_cast<std::size_t>(k)].box.fill(start);
        }
        return CPageRecognizer::RecognizeSystemTimeSignatures(image, recognizer.Unit(), table, first, boxes, manager);
    }
};

TEST(SystemTimeSignaturesTest, StavesThatReadNothingTakeTheColumnsOfTheOneThatDid) {
    TChoirPage page;
    ASSERT_EQ(page.recognizer.Systems().count, 16);
    for (int stave : {1, 2, 3})
        page.Erase(stave, 0);
    CLocMgrTimeSign manager;
    std::vector<TStaveSignBoxes> boxes;
    EXPECT_EQ(page.Read(0, 0, manager, boxes), TimeCode(6, 4));
    ASSERT_EQ(manager.GetCount(), 1);
    const TLocTimeSignData& record = manager.TimeSign(0);
    EXPECT_EQ(record.value, 6);
    EXPECT_EQ(record.second, 4);
    ASSERT_EQ(record.parts.size(), 4u);
    for (const TRect32& part : record.parts) {
        EXPECT_EQ(part.left, record.parts[0].left);
        EXPECT_EQ(part.right, record.parts[0].right);
    }
    for (const TStaveSignBoxes& b : boxes)
        EXPECT_EQ(b.code, TimeCode(6, 4));
}

TEST(SystemTimeSignaturesTest, ASymbolKeptByAQuarterOfTheStavesStays) {
    // Staves 4 to 7 change to common time inside their system (the second signature of each).
    {
        TChoirPage page;
        for (int stave : {6, 7})
            page.Erase(stave, 1);
        CLocMgrTimeSign manager;
        std::vector<TStaveSignBoxes> boxes;
        EXPECT_EQ(page.Read(4, 1, manager, boxes), kTimeCommon);
        EXPECT_EQ(manager.GetCount(), 1);
        // The erased staves fail the re-test; two of four keep the code.
        EXPECT_EQ(boxes[0].code, kTimeCommon);
        EXPECT_EQ(boxes[3].code, kTimeCommon);
    }
    {
        TChoirPage page;
        for (int stave : {5, 6, 7})
            page.Erase(stave, 1);
        CLocMgrTimeSign manager;
        std::vector<TStaveSignBoxes> boxes;
        EXPECT_EQ(page.Read(4, 1, manager, boxes), kTimeNone);
        EXPECT_EQ(manager.GetCount(), 0);
        // Without a signature every box 8 is a zero-width box where the music may begin.
        for (const TStaveSignBoxes& b : boxes)
            EXPECT_EQ(b.box[8].left, b.box[8].right);
    }
}

}  // namespace
}  // namespace corv
