// The part's queries over its pages and lines, and its selection lists: neighbours of pages with null at both
// ends and for a page of another part, lines found by bar number and by system, and the selected chunks and
// measures gathered over a range of systems and one staff or all.

#include <gtest/gtest.h>

#include <tuple>

#include "layout/CHitList.h"
#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/ScoreUndoFixture.h"
#include "support/TestPart.h"
#include "symbols/CBarlineChunk.h"

namespace corv {
namespace {

using test::TestPart;

// Eight systems, two to a line, a page break before system 4: "0-1|2-3 / 4-5|6-7".
TestPart TwoPages() {
    // The part has one staff and eight systems, each 3000 wide, so the 6000 wide page below takes
    // 6000 / 3000 = 2 systems to a line.
    TestPart part(1, 8, 3000);
    part.SetHint(4, CBarlineChunk::kLayoutBreakPage);
    part.UsePage(TestPart::Page(6000, 100000));
    // Laid out last, once the break hint and the page size are set, because both decide where the
    // lines and pages fall.
    part.Part().Paginate(false);
    return part;
}

TEST(CPartQueriesTest, PagesKnowTheirNeighboursAndNullAtTheEnds) {
    TestPart part = TwoPages();
    // The cases below name the first page as the neighbour of the last and the other way round,
    // which holds only with exactly two pages. A different layout stops the test here.
    ASSERT_EQ(test::LineBreaks(part.Part()), "0-1|2-3 / 4-5|6-7");
    const CPart& p = part.Part();
    CScorePage* first = p.GetFirstPage();
    CScorePage* last = p.GetLastPage();
    // The second part has the same shape, so its first page can be told from the one in p only by
    // the object itself.
    TestPart other = TwoPages();
    const std::tuple<const char*, const CScorePage*, int, const CScorePage*, const CScorePage*> cases[] = {
        {"first page", first, 0, nullptr, last},
        {"last page", last, 1, first, nullptr},
        {"a page of another part", other.Part().GetFirstPage(), -1, nullptr, nullptr},
        {"no page", nullptr, -1, nullptr, nullptr},
    };
    for (const auto& [name, page, index, previous, next] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(p.IndexOfPage(page), index);
        EXPECT_EQ(p.GetPreviousPage(page), previous);
        EXPECT_EQ(p.GetNextPage(page), next);
        // Null never counts as a first page, so the expected value also asks for a page.
        EXPECT_EQ(p.IsFirstPage(page), page == first && page);
    }
    std::vector<CScorePage*> list;
    p.AppendPagesTo(list);
    EXPECT_EQ(list, (std::vector<CScorePage*>{first, last}));

    // This part is never given Init() or any systems, and both ends must then be null.
    CPart empty(77);
    EXPECT_EQ(empty.GetFirstPage(), nullptr);
    EXPECT_EQ(empty.GetLastPage(), nullptr);
}

TEST(CPartQueriesTest, LinesAreFoundByBarNumberAndBySystem) {
    TestPart part = TwoPages();
    const CPart& p = part.Part();
    for (CSystem* system : part.Manager().GetSystems()) {
        SCOPED_TRACE(system->GetIndex());
        // The system, its index and its bar number must all lead to the same line.
        const CSystemLayout* line = p.FindLineOfSystem(system);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->HoldsSystem(system));
        EXPECT_EQ(line, p.FindLineBySystemIndex(system->GetIndex()));
        EXPECT_EQ(p.FindLineByBarNumber(system->GetBarNumber()), line);
    }
    // One bar past the last system and one before the first lie on no line, and the lookup gives
    // null, not the nearest line.
    EXPECT_EQ(p.FindLineByBarNumber(part.System(7).GetBarNumber() + 1), nullptr);
    EXPECT_EQ(p.FindLineByBarNumber(part.System(0).GetBarNumber() - 1), nullptr);
    EXPECT_EQ(p.FindLineOfSystem(nullptr), nullptr);
    TestPart other(1, 1, 3000);
    // This system has index 0, as the first system of p has, so null shows that the lookup matches
    // the object and not its index.
    EXPECT_EQ(p.FindLineOfSystem(&other.System(0)), nullptr);
}

TEST(CPartQueriesTest, SelectionsAreGatheredOverARangeOfSystemsAndStaves) {
    test::TScoreUndoFixture fixture;
    CSystemManager& manager = *fixture.part->GetSystemManager();
    // Selected: the first chunk of staff 1 in system 1, the whole measure of staff 2 in system 3.
    CMeasureChunk* chunk = manager.GetSystem(1)->GetMeasure(1)->GetChunks()[0];
    chunk->Select();
    CMeasure* measure = manager.GetSystem(3)->GetMeasure(2);
    // A measure selected whole is gathered as one entry in Measures() and adds nothing to Hits(),
    // so the unrestricted case below expects 1 and 1.
    measure->SelectMeasure();

    struct TCase {
        const char* name;
        // Here -1 leaves an end open, and both ends are inclusive: the range 0 to 1 still finds
        // the chunk in system 1.
        int first;
        int last;
        // Staves count from 0 and -1 takes them all. Staff 1 alone finds the chunk but not the
        // measure, which is on staff 2.
        int staff;
        std::size_t hits;
        std::size_t measures;
    };
    const TCase cases[] = {
        {"every system, every staff", -1, -1, -1, 1, 1},  {"staff 1 only", -1, -1, 1, 1, 0},
        {"systems 2 to the last", 2, -1, -1, 0, 1},       {"systems 0 to 1", 0, 1, -1, 1, 0},
        {"a range past the last system", 5, 9, -1, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh list, so no count carries over from the one before.
        CHitList list;
        fixture.part->CollectStaffSelectionInRange(list, c.first, c.last, c.staff);
        EXPECT_EQ(list.Hits().size(), c.hits);
        EXPECT_EQ(list.Measures().size(), c.measures);
    }
    CHitList all;
    fixture.part->CollectSelection(all);
    ASSERT_EQ(all.Hits().size(), 1U);
    EXPECT_EQ(all.Hits().front(), chunk);
    ASSERT_EQ(all.Measures().size(), 1U);
    EXPECT_EQ(all.Measures().front(), measure);

    CHitList measures;
    // This call gathers measures whether selected or not: systems 1 and 2 give two per staff,
    // though the only selected measure is in system 3.
    fixture.part->CollectMeasuresInRange(measures, 1, 2, -1);
    EXPECT_EQ(measures.Measures().size(), 2U * test::TScoreUndoFixture::kStaves);
    CHitList column;
    fixture.part->CollectMeasuresInRange(column, -1, -1, 0);
    EXPECT_EQ(column.Measures().size(), static_cast<std::size_t>(test::TScoreUndoFixture::kSystems));

    // Deselecting a system must clear both kinds of selection, the single chunk in system 1 and
    // the whole measure in system 3.
    manager.GetSystem(1)->DeselectAll();
    manager.GetSystem(3)->DeselectAll();
    CHitList none;
    fixture.part->CollectSelection(none);
    EXPECT_TRUE(none.IsEmpty());
}

}  // namespace
}  // namespace corv
