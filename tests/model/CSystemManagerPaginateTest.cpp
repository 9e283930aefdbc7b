#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CPaginationPass.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/TestPart.h"

namespace corv {
namespace {

using test::LineBreaks;
using test::TestPart;

TEST(PaginationTest, SystemsFillALineUpToTheContentWidthInclusive) {
    TestPart exact(1, 3, 3000);
    exact.UsePage(TestPart::Page(9000, 100000));
    exact.Part().Paginate(false);
    EXPECT_EQ(LineBreaks(exact.Part()), "0-2");

    TestPart over(1, 3, 3000);
    over.System(2).SetWidth(3001);
    over.UsePage(TestPart::Page(9000, 100000));
    over.Part().Paginate(false);
    EXPECT_EQ(LineBreaks(over.Part()), "0-1|2");
    // Justified: the systems of a line fill it exactly.
    EXPECT_EQ(over.System(0).GetScaledWidth(), 4500);
    EXPECT_EQ(over.System(2).GetScaledWidth(), 9000);
}

TEST(PaginationTest, TheFirstSystemsInsetNarrowsOnlyTheFirstLine) {
    TestPart part(1, 10, 3000);
    part.System(0).SetSpacingParam(1, 6705);
    part.UsePage(TestPart::Page(15000, 100000));
    part.Part().Paginate(false);
    EXPECT_EQ(LineBreaks(part.Part()), "0-1|2-6|7-9");
    const CSystemLayout* first = part.Part().FindLineBySystemIndex(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetLeftIndent(), 6705);
    EXPECT_EQ(part.Part().FindLineBySystemIndex(2)->GetLeftIndent(), 0);
}

TEST(PaginationTest, APageBreakHintStartsANewPageExceptInLongView) {
    TestPart part(1, 8, 3000);
    part.SetHint(4, CBarlineChunk::kLayoutBreakPage);
    part.UsePage(TestPart::Page(30000, 100000));
    part.Part().Paginate(false);
    EXPECT_EQ(LineBreaks(part.Part()), "0-3 / 4-7");

    part.Part().Paginate(true);
    EXPECT_EQ(LineBreaks(part.Part()), "0-7");
}

TEST(PaginationTest, ANeverBreakHintKeepsTwoSystemsOnOneLine) {
    TestPart part(1, 8, 3000);
    part.SetHint(4, CBarlineChunk::kLayoutKeepTogether);
    part.UsePage(TestPart::Page(12000, 100000));
    part.Part().Paginate(false);
    // System 3 would still fit the first line, but goes with system 4.
    EXPECT_EQ(LineBreaks(part.Part()), "0-2|3-6|7");

    // Together wider than a line: they share one and are narrowed.
    TestPart wide(1, 3, 8000);
    wide.SetHint(1, CBarlineChunk::kLayoutKeepTogether);
    wide.UsePage(TestPart::Page(12000, 100000));
    wide.Part().Paginate(false);
    EXPECT_EQ(LineBreaks(wide.Part()), "0-1|2");
    EXPECT_EQ(wide.System(0).GetScaledWidth(), 6000);
    EXPECT_EQ(wide.System(1).GetScaledWidth(), 6000);
}

TEST(PaginationTest, TitleAndComposerTakeRoomOnTheFirstPageOnly) {
    // One staff with the default geometry: a line is 2286 + 2436 + 2286 = 7008 high.
    constexpr std::int32_t kLine = 7008;
    TestPart plain(1, 8, 9000);
    plain.UsePage(TestPart::Page(9000, 4 * kLine));
    plain.Part().Paginate(false);
    EXPECT_EQ(LineBreaks(plain.Part()), "0|1|2|3 / 4|5|6|7");

    TestPart header(1, 8, 9000);
    header.Part().SetParam(0, 1);
    header.Part().SetParam(1, 1);
    header.UsePage(TestPart::Page(9000, 4 * kLine));
    header.Part().Paginate(false);
    EXPECT_EQ(LineBreaks(header.Part()), "0|1 / 2|3|4|5 / 6|7");
    EXPECT_EQ(header.Part().GetPage(0)->GetTitleHeight() + header.Part().GetPage(0)->GetComposerHeight(), 7620);
    EXPECT_EQ(header.Part().GetPage(1)->GetTitleHeight() + header.Part().GetPage(1)->GetComposerHeight(), 0);
    EXPECT_EQ(header.Part().GetPage(0)->GetLineTop(header.Part().GetPage(0)->GetLine(1)), 7620 + kLine);
}

TEST(PaginationTest, AnOpenLineIsRetestedAgainstTheWiderNextPage) {
    TestPart part(1, 8, 3000);
    CPageTemplateList& templates = part.Part().GetPageTemplates();
    templates.SetLayoutKind(kLayoutLooseLeafWithHeader);
    templates.SetTemplate(kRoleHeader, TestPart::Page(6000, 10000));
    templates.SetTemplate(kRolePlain, TestPart::Page(12000, 10000));
    part.Part().Paginate(false);
    EXPECT_EQ(LineBreaks(part.Part()), "0-1 / 2-5 / 6-7");
}

TEST(PaginationTest, LongViewIsOnePageAsWideAsTheSystemsAndAsTallAsTheLine) {
    TestPart part(1, 10, 3000);
    part.Part().SetParam(0, 1);
    part.SetHint(3, CBarlineChunk::kLayoutBreakPage);
    part.UsePage(TestPart::Page(9000, 9000, 500));
    part.Part().Paginate(true);
    ASSERT_EQ(part.Part().GetPageCount(), 1);
    const CScorePage& page = *part.Part().GetPage(0);
    EXPECT_EQ(page.GetLineCount(), 1);
    EXPECT_EQ(page.GetWidth(), 30000 + 1000);
    EXPECT_EQ(page.GetHeight(), 1000 + 4572 + 7008);
}

TEST(PaginationTest, APartWithoutSystemsOrGridStillHasOnePage) {
    std::int32_t counter = 0;
    CSystemManager manager(&counter);
    manager.ResizeForLoad(nullptr, 0, 0);
    CPageTemplateList templates;
    std::vector<std::unique_ptr<CScorePage>> pages;
    manager.Paginate(pages, templates, false);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->GetLineCount(), 0);

    CPart bare(42);
    bare.Paginate(false);
    EXPECT_EQ(bare.GetPageCount(), 1);
}

TEST(PaginationTest, AThreeStaffPartOf40BarsOnLetterPaper) {
    // Letter with half-inch margins: content 68580 x 91440. The first system carries the usual 6705 indent;
    // 10668-wide bars give five bars on the first line and six on the others. Each line is three default rows
    // (3 x 7008) plus twice a system spacing of 1000: 23024, so three lines fit a page (four need 92096).
    TestPart part(3, 40, 10668);
    part.UsePage(TestPart::Page(77724, 100584, 4572));
    part.Part().SetParam(0, 1);
    part.Part().SetParam(1, 1);
    for (int i = 0; i < 40; ++i)
        part.System(i).SetSpacingParam(0, 1000);
    part.System(0).SetSpacingParam(1, 6705);
    // System 19 starts a page; system 31 never breaks from system 30.
    part.SetHint(19, CBarlineChunk::kLayoutBreakPage);
    part.SetHint(31, CBarlineChunk::kLayoutKeepTogether);
    // System 36 has a top staff with 80000 above it: its line is taller than a page.
    part.System(36).GetMeasure(0)->SetParam(0, 80000);
    part.Part().Paginate(false);

    // Page 0 is full after three lines; the fourth line (17-18, ended by the page break) goes to page 1 alone,
    // where system 19's page break refuses the next line. System 30 would fit the line of 25-29, but not with
    // system 31 that it keeps. The last line stands alone on page 3, squeezed.
    EXPECT_EQ(LineBreaks(part.Part()), "0-4|5-10|11-16 / 17-18 / 19-24|25-29|30-35 / 36-39");
    const CSystemLayout& tall = *part.Part().GetPage(3)->GetLine(0);
    // Overflow 100738 - 91440 = 9298 shared over the spaces (91430): factor 1 - 9298 / 91430.
    EXPECT_EQ(tall.GetStaff(0)->GetSpaceAbove(), 71864);
    EXPECT_EQ(tall.GetStaff(0)->GetSpaceBelow(), 2053);
    EXPECT_EQ(tall.GetHeight(), 91437);
    // The measures keep their own values.
    EXPECT_EQ(part.System(36).GetMeasure(0)->GetParam(0), 80000);
    for (int p = 0; p < part.Part().GetPageCount(); ++p)
        EXPECT_EQ(part.Part().GetPage(p)->GetPageNumber(), p);
}

TEST(PaginationTest, RepaginationRebuildsThePages) {
    TestPart part(1, 6, 3000);
    part.UsePage(TestPart::Page(9000, 100000));
    part.Part().Paginate(false);
    EXPECT_EQ(LineBreaks(part.Part()), "0-2|3-5");
    part.System(1).SetWidth(6000);
    part.Part().Paginate(false);
    EXPECT_EQ(LineBreaks(part.Part()), "0-1|2-4|5");
}

// The systems of each line of `pages`, as LineBreaks writes them.
std::string PageLineBreaks(const std::vector<std::unique_ptr<CScorePage>>& pages) {
    std::string text;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0)
            text += " / ";
        for (int l = 0; l < pages[p]->GetLineCount(); ++l) {
            const CSystemLayout* line = pages[p]->GetLine(l);
            text += (l > 0 ? "|" : "") + std::to_string(line->GetFirstSystem()->GetIndex()) + "-" +
                    std::to_string(line->GetLastSystem()->GetIndex());
        }
    }
    return text;
}

TEST(PaginationTest, APassTakenBackAfterAWidthChangeLaysOutAsAFreshOne) {
    // Lines of 12000 on pages of two lines; system 4 is kept on the line of system 3, and the two are too wide
    // to join the first line until system 4 narrows.
    constexpr std::int32_t kLine = 7008;
    struct Case {
        const char* name;
        int laidThrough;
        int changed;
        std::int32_t width;
    };
    const Case cases[] = {
        {"a kept bar narrows: its chain joins the line before", 6, 4, 3000},
        {"the first bar of a line narrows", 9, 5, 1000},
        {"a bar in the middle of a line widens", 9, 7, 9000},
        {"a bar on a later page widens", 14, 12, 11000},
        {"a bar not laid out yet changes", 3, 10, 500},
        {"the first bar widens", 8, 0, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPart part(1, 16, 2000);
        part.System(4).SetWidth(7000);
        part.SetHint(4, CBarlineChunk::kLayoutKeepTogether);
        part.UsePage(TestPart::Page(12000, 2 * kLine));
        CSystemManager& manager = part.Manager();
        std::vector<std::unique_ptr<CScorePage>> pages;
        CPaginationPass pass(manager, pages, part.Part().GetPageTemplates(), false);
        const CSystemLayout* line = pass.LayOutThrough(c.laidThrough);
        ASSERT_NE(line, nullptr);
        EXPECT_LE(line->GetFirstSystem()->GetIndex(), c.laidThrough);
        EXPECT_GE(line->GetLastSystem()->GetIndex(), c.laidThrough);
        part.System(c.changed).SetWidth(c.width);
        pass.RewindBefore(c.changed);
        pass.Finish();

        std::vector<std::unique_ptr<CScorePage>> fresh;
        manager.Paginate(fresh, part.Part().GetPageTemplates(), false);
        EXPECT_EQ(PageLineBreaks(pages), PageLineBreaks(fresh));
        ASSERT_EQ(pages.size(), fresh.size());
        for (std::size_t p = 0; p < pages.size(); ++p)
            EXPECT_EQ(pages[p]->GetUsedHeight(), fresh[p]->GetUsedHeight()) << p;
    }
}

}  // namespace
}  // namespace corv
