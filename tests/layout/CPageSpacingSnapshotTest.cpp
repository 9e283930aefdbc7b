// Keeping a part's line breaks across a change of page: bars keep their share of their line's new width.

#include "layout/CPageSpacingSnapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/IStagedProgress.h"
#include "support/TestPart.h"

namespace corv::test {
namespace {

// The line breaks alone: the taller page may move a page break.
std::string LinesOnly(const CPart& part) {
    // Each replacement shortens the text by two characters, so the loop ends although it searches
    // from the start every time.
    std::string text = LineBreaks(part);
    for (std::size_t at = text.find(" / "); at != std::string::npos; at = text.find(" / "))
        text.replace(at, 3, "|");
    return text;
}

// Page units: 9144 to the inch, 360 to the millimetre.
constexpr std::int32_t kMargin = 9144;

// Keeps a record of the progress calls, so that a test can demand exactly one stage, its size, the
// total of its steps and the matching pop.
struct TStageLog : IStagedProgress {
    void PushStage(int count) override { pushed.push_back(count); }
    void PopStage() override { ++popped; }
    void Step(int count) override { steps += count; }
    std::vector<int> pushed;
    int popped = 0;
    int steps = 0;
};

TEST(CPageSpacingSnapshotTest, BarsKeepTheirShareOfTheLineWhenTheLetterPageBecomesA4) {
    TestPart part(2, 40, 9000);
    // Widths run from 7000 to 12400, so sharing a line equally among its bars would fail the
    // checks below. They add up to 383500, against a text width of 77724 - 2 * 9144 = 59436, which
    // calls for more than six lines.
    for (int i = 0; i < 40; ++i)
        part.System(i).SetWidth(7000 + 900 * (i % 7));
    part.UsePage(TestPart::Page(77724, 100584, kMargin));
    TStageLog progress;
    CPageSpacingSnapshot snapshot(&progress, part.Part());
    // The capture has to happen while the part is still laid out on Letter, since it supplies the
    // old line widths.
    snapshot.Capture(true);
    const std::string breaks = LinesOnly(part.Part());
    ASSERT_GT(snapshot.GetLines().size(), 4U);

    // A4 leaves 75600 - 2 * 9144 = 57312 between the margins, about 0.964 of Letter. Apply comes
    // after the change of page and before Paginate, which then breaks lines using the widths Apply
    // has set.
    part.UsePage(TestPart::Page(75600, 106920, kMargin));
    snapshot.Apply(nullptr);
    part.Part().Paginate(false);
    EXPECT_EQ(LinesOnly(part.Part()), breaks);
    EXPECT_EQ(progress.pushed, std::vector<int>{static_cast<int>(snapshot.GetLines().size())});
    EXPECT_EQ(progress.steps, static_cast<int>(snapshot.GetLines().size()));
    EXPECT_EQ(progress.popped, 1);

    int first = 0;
    // Walks the captured lines and the bars in step. Finding a line whose first system is bar
    // number first confirms each break independently of the text compared above.
    for (const CPageSpacingSnapshot::CapturedLine& captured : snapshot.GetLines()) {
        const CSystemLayout* line = nullptr;
        for (int p = 0; p < part.Part().GetPageCount() && !line; ++p)
            for (int l = 0; l < part.Part().GetPage(p)->GetLineCount(); ++l)
                if (part.Part().GetPage(p)->GetLine(l)->GetFirstSystem() == &part.System(first))
                    line = part.Part().GetPage(p)->GetLine(l);
        ASSERT_NE(line, nullptr);
        const double factor = static_cast<double>(line->GetSystemsWidth()) / static_cast<double>(captured.lineWidth);
        EXPECT_LT(factor, 1.0) << "A4 is narrower";
        std::int64_t sum = 0;
        for (std::size_t j = 0; j < captured.systemWidths.size(); ++j) {
            const std::int32_t width = part.System(first + static_cast<int>(j)).GetNominalWidth();
            EXPECT_LE(std::abs(width - factor * captured.systemWidths[j]), 1.0);
            sum += width;
        }
        // Widths cut to whole units lose less than one unit per bar, so a line of six bars may
        // fall short by up to 6 but must not exceed its width.
        EXPECT_LE(line->GetSystemsWidth() - sum, static_cast<std::int64_t>(captured.systemWidths.size()));
        EXPECT_GE(line->GetSystemsWidth(), sum);
        first += static_cast<int>(captured.systemWidths.size());
    }
    // Together the captured lines account for every bar of the part.
    EXPECT_EQ(first, 40);
}

// Nothing laid out captures nothing, and applying then changes nothing (an empty stage all the same).
TEST(CPageSpacingSnapshotTest, APartWithoutPagesCapturesNothing) {
    // UsePage is not called here, so the part has no pages and its bars keep the width of 9000.
    TestPart part(1, 3, 9000);
    TStageLog progress;
    CPageSpacingSnapshot snapshot(&progress, part.Part());
    snapshot.Capture(false);
    EXPECT_TRUE(snapshot.GetLines().empty());
    snapshot.Apply(nullptr);
    EXPECT_EQ(part.System(1).GetNominalWidth(), 9000);
    EXPECT_EQ(progress.pushed, std::vector<int>{0});
    EXPECT_EQ(progress.popped, 1);
}

}  // namespace
}  // namespace corv::test
