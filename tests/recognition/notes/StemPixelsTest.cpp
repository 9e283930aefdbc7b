// CLocStem::Erase: what a stem erases from the page: its widened rectangle and flags, and each head
// grown a quarter of its height, the growth stopping at a staff line just beyond the head.

#include "recognition/notes/CLocStem.h"

#include "TestPages.h"
#include "recognition/driver/CEraseMask.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;

TEST(StemPixelsTest, StemAndHeadsAreErasedWithTheirMargins) {
    // Stave lines centred on rows 41, 61, 81, 101 and 121, spacing 20: a quarter staff space is 5 rows. The page
    // is all ink so that every erased pixel shows; no line is painted back.
    const TStaveEntry entry = test::StaveEntry(10, 190, 41);
    const struct {
        const char* name;
        TRect32 stem;
        int strokes;
        TRect32 head;
        std::vector<TRect32> erased;
    } cases[] = {
        {"head between lines grows a quarter of its height",
         {150, 10, 153, 20},
         0,
         {50, 66, 62, 76},
         {{147, 5, 156, 25}, {50, 64, 62, 78}}},
        {"top growth stops at the line above",
         {150, 10, 153, 20},
         0,
         {50, 63, 62, 75},
         {{147, 5, 156, 25}, {50, 61, 62, 78}}},
        {"bottom growth stops at the line below",
         {150, 10, 153, 20},
         0,
         {50, 68, 62, 80},
         {{147, 5, 156, 25}, {50, 65, 62, 82}}},
        {"a line a quarter space from the grown edge is erased through",
         {150, 10, 153, 20},
         0,
         {50, 63, 62, 91},
         {{147, 5, 156, 25}, {50, 56, 62, 98}}},
        {"a thin stem widens by two, its flags go too",
         {150, 10, 151, 40},
         2,
         {140, 36, 150, 44},
         {{148, 5, 153, 45}, {151, 10, 160, 30}, {140, 34, 150, 46}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestBitmap drawn(200, 160);
        drawn.Fill(0, 0, 200, 160);
        CLocStem stem;
        stem.StemRect = c.stem;
        stem.StrokeCount = c.strokes;
        stem.StrokeRect = {151, 10, 160, 30};
        stem.NoteCount = 1;
        stem.GetNote(0).Init(kBottomLinePosition, c.head);
        CStaveParams params;
        params.entry = &entry;
        params.staveHeight = 80;
        CTestBitmap expected = drawn;
        for (const TRect32& r : c.erased)
            expected.Fill(r.left, r.top, r.right, r.bottom, false);
        EXPECT_EQ(test::BitsAfterErasing(drawn, [&](CEraseMask& mask) { stem.Erase(mask, 0, params); }), expected.bits);
    }
}

}  // namespace
}  // namespace corv
