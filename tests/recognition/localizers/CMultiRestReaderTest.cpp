// The multi-measure-rest reader: the bar's shape on a drawn stave, the column measurements it is made of, the
// count read from the text results with the usual misreadings of digits, and the rests of engraved corpus pages
// read by the text recogniser.

#include "../driver/TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/CMultiRestReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace corv {
namespace {

constexpr int kTop = 100;  // lines at 100, 120, 140, 160, 180; u = 20 / 5 = 4

std::vector<TTextResult> Results(const std::vector<std::string>& texts) {
    std::vector<TTextResult> results;
    for (const std::string& t : texts) {
        TTextResult r;
        r.text = t;
        results.push_back(r);
    }
    return results;
}

TEST(CMultiRestReaderTest, CountsReadFromTheResultsInOrder) {
    const struct {
        std::vector<std::string> texts;
        int count;
    } cases[] = {
        {{"1", "2"}, 12},
        {{"l", "O"}, 10},
        {{"B"}, 9},
        {{}, 2},
        {{"x", "-"}, 2},
        {{"g"}, 3},
        {{"I", "t"}, 11},
        {{"1", "0", "0"}, 100},
        // The text recogniser's one class of o, O and 0 answers "o".
        {{"1", "o", "o"}, 100},
        {{"2", "o"}, 20},
        {{"2", "x", "4"}, 24},
        {{"1", "2", "3", "4"}, 1234},
        // More digits than any bar count: unreadable, not a wrapped-around number.
        {{"1", "2", "3", "4", "5"}, 2},
        {{"9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9", "9"}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMultiRestReader::CountOfResults(Results(c.texts)), c.count) << ::testing::PrintToString(c.texts);
    TTextResult rejected;
    rejected.text = "*";
    rejected.alternative = "7";
    EXPECT_EQ(CMultiRestReader::DigitOfResult(rejected), 7);
    rejected.alternative.clear();
    EXPECT_EQ(CMultiRestReader::DigitOfResult(rejected), -1);
}

struct TRestPage {
    test::CTestBitmap bitmap{1600, 300};
    CRleImage image;
    TStaveEntry entry = test::StaveEntry(100, 1500, kTop);
    int reads = 0;

    TRestPage() {
        bitmap.dpi = 300;
        test::DrawStave(bitmap, 100, 1500, kTop, 20, 2);
    }
    // A rest bar from x0 to x1: strokes 5 wide from the second line to the fourth, the bar between them 14 rows
    // thick about the middle line.
    void DrawBar(int x0, int x1, bool closing = true) {
        bitmap.Fill(x0, 120, x0 + 5, 162);
        bitmap.Fill(x0 + 5, 133, x1, 149);
        if (closing)
            bitmap.Fill(x1, 120, x1 + 5, 162);
    }
    CMultiRestReader Reader() {
        image = test::BuildImage(bitmap);
        return CMultiRestReader(image, entry, [this](const CRleImage&, const TRect32&) {
            ++reads;
            return Results({"2", "4"});
        });
    }
};

TEST(CMultiRestReaderTest, ReadsADrawnBarWithItsCount) {
    TRestPage page;
    page.DrawBar(400, 700);
    CMultiRestReader reader = page.Reader();
    ASSERT_TRUE(reader.TryRead({300, 40, 800, 220}));
    EXPECT_EQ(reader.Count(), 24);
    const TRect32 bar = reader.BarRect();
    EXPECT_EQ(bar.left, 400);
    EXPECT_GE(bar.right, 705);
    EXPECT_EQ(bar.top, 120);
    EXPECT_EQ(bar.bottom, 160);
    // The same bar in a region reaching far off the page: the region and the count box are cut to the page.
    EXPECT_TRUE(reader.TryRead({300, -4000, 800, 220}));
    EXPECT_EQ(page.reads, 2);
}

TEST(CMultiRestReaderTest, RegionsThatHoldNoRestBar) {
    const struct {
        const char* what;
        bool closing;
        TRect32 rect;
    } cases[] = {
        {"the closing stroke is missing", false, {300, 40, 800, 220}},
        {"the region's centre lies left of the stave's first sample", true, {0, 40, 150, 220}},
        {"the region's centre lies at the stave's first sample", true, {0, 40, 200, 220}},
    };
    for (const auto& c : cases) {
        TRestPage page;
        page.DrawBar(c.rect.left > 0 ? 400 : 60, 700, c.closing);
        CMultiRestReader reader = page.Reader();
        EXPECT_FALSE(reader.TryRead(c.rect)) << c.what;
        EXPECT_EQ(page.reads, 0) << c.what;
    }
    TRestPage four;
    four.entry.samples[0].lineCount = 4;
    four.DrawBar(400, 700);
    EXPECT_FALSE(four.Reader().TryRead({300, 40, 800, 220})) << "a stave of four lines";
}

TEST(CMultiRestReaderTest, ColumnMeasurements) {
    TRestPage page;
    page.bitmap.Fill(300, 120, 340, 162);  // columns spanning the second line to the fourth
    page.bitmap.Fill(500, 137, 560, 143);  // a run of u + 2 rows through the middle line
    page.DrawBar(1000, 1200, false);       // a bar whose closing stroke is missing
    CMultiRestReader reader = page.Reader();
    // A stave line alone: its run is a plain line, the bar score is 0 at once.
    reader.SetBarColumns(800, 800);
    EXPECT_EQ(reader.BarScore(140, 900, 120, 160), 0);
    EXPECT_EQ(reader.BarRight(), 800);
    // Columns from the second line to the fourth: a full end stroke.
    reader.SetBarColumns(300, 300);
    EXPECT_DOUBLE_EQ(reader.EndStrokeScore(140, 400, 120, 160), 1.0);
    EXPECT_EQ(reader.BarRight(), 340);
    // Where the closing stroke is missing the bar ends in a plain line: both scores are 0.
    reader.SetBarColumns(1005, 1005);
    EXPECT_EQ(reader.BarScore(140, 1300, 120, 160), 0);
    EXPECT_EQ(reader.BarRight(), 1200);
    EXPECT_EQ(reader.EndStrokeScore(140, 1300, 120, 160), 0);
    // Columns no more than u + 2 rows deep end the body scan with a ratio of 0.
    reader.SetBarColumns(500, 500);
    EXPECT_EQ(reader.BarScore(140, 600, 120, 160), 0);
    // Past the last column the right edge stays.
    reader.SetBarColumns(300, 350);
    reader.ExtendRight(140, 349, 116, 124, 156, 166);
    EXPECT_EQ(reader.BarRight(), 350);
    // Left over the stroke, not past the given column.
    reader.SetBarColumns(339, 340);
    reader.ExtendLeft(140, 310);
    EXPECT_EQ(reader.BarLeft(), 310);
}

// A stave of a corpus page as the system table holds it: five samples along the engraved lines.
TStaveEntry EntryOfTruth(const nlohmann::json& staff) {
    const auto& lines = staff["lines"];
    TStaveEntry entry;
    entry.spacing = static_cast<int>(std::lround(staff["space"].get<double>()));
    entry.leftX = static_cast<int>(lines[0]["x0"].get<double>());
    entry.rightX = static_cast<int>(lines[0]["x1"].get<double>());
    entry.sampleCount = 5;
    for (int k = 0; k < 5; ++k) {
        TStaveSample& sample = entry.samples[k];
        sample.x = entry.leftX + (entry.rightX - entry.leftX) * k / 4;
        sample.lineCount = 5;
        for (int j = 0; j < 5; ++j) {
            const auto& line = lines[static_cast<std::size_t>(j)];
            const double y0 = line["y0"].get<double>();
            const double y1 = line["y1"].get<double>();
            sample.y[j] = static_cast<int>(std::lround(y0 + (y1 - y0) * k / 4));
        }
    }
    return entry;
}

TEST(CMultiRestReaderTest, CountsPrintedOnEngravedPages) {
    // Every multi-measure rest of these pages, read by the reader with the text recogniser in the bar's stave zone
    // (from its barlines, two staff spaces above the top line to two below the bottom line). The engraver's counts
    // of 2, 4, 7, 12, 24 and 100 bars are bold digits of its music font: its 0 comes back as "o", at low
    // resolutions its 1 touches the 2 of 12, and its 4 (in 4 and 24) is an alternate form no character code names.
    for (const char* name : {"octaves-200", "octaves-300", "octaves-600", "octpiano-200", "octpiano-300"}) {
        SCOPED_TRACE(name);
        const test::CTestBitmap bitmap = test::LoadCorpusPage(name);
        ASSERT_GT(bitmap.desc.width, 0);
        const CRleImage image = test::BuildImage(bitmap);
        std::ifstream file(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
        const nlohmann::json page = nlohmann::json::parse(file);
        int rests = 0;
        for (const auto& staff : page["staves"]) {
            const TStaveEntry entry = EntryOfTruth(staff);
            CMultiRestReader reader(image, entry);
            const double space = staff["space"].get<double>();
            for (const auto& rest : staff.value("multirests", nlohmann::json::array())) {
                const double x0 = rest["x0"].get<double>();
                const double x1 = rest["x1"].get<double>();
                int left = entry.leftX;
                int right = entry.rightX;
                for (const auto& barline : staff["barlines"]) {
                    if (barline["x1"].get<double>() <= x0)
                        left = std::max(left, static_cast<int>(barline["x1"].get<double>()) + 2);
                    if (barline["x0"].get<double>() >= x1)
                        right = std::min(right, static_cast<int>(barline["x0"].get<double>()) - 2);
                }
                const int top = static_cast<int>(staff["lines"][0]["y0"].get<double>() - 2 * space);
                const int bottom = static_cast<int>(staff["lines"][4]["y0"].get<double>() + 2 * space);
                const int count = rest["count"].get<int>();
                ++rests;
                ASSERT_TRUE(reader.TryRead({left, top, right, bottom})) << "the rest of " << count << " bars";
                EXPECT_EQ(reader.Count(), count) << "the rest of " << count << " bars";
                EXPECT_LE(reader.BarRect().left, x0 + space);
                EXPECT_GE(reader.BarRect().right, x1 - space);
            }
        }
        EXPECT_GT(rests, 0);
    }
}

}  // namespace
}  // namespace corv
