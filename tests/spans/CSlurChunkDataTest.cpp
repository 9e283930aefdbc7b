/*
 * Checks a slur's curve and its effect on playing: default points, the limit on dragged controls,
 * placement above or below the notes, lengthened note ends, and the curve shared by pieces in
 * several bars. Points 0 and 3 carry the end heights in y, while points 1 and 2 are the controls,
 * stored as offsets. Most checks work on a slur without a staff; the one on pieces builds a part,
 * attaches anchors and rebuilds the pieces first. The last one reads a record written by hand.
 */
#include "spans/CSlurChunkData.h"

#include <gtest/gtest.h>

#include <tuple>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

TEST(CSlurChunkDataTest, ANewSlurBendsUpOverItsNotes) {
    CSlurChunkData slur(1);
    const auto& points = slur.GetPoints();
    EXPECT_EQ(points[0], (ArcPoint{0, 0x8800A00}));
    EXPECT_EQ(points[1], (ArcPoint{600, 375}));
    EXPECT_EQ(points[2], (ArcPoint{600, 375}));
    EXPECT_EQ(points[3].y, 0x8800A00);
    EXPECT_FALSE(slur.IsBelow());
    EXPECT_EQ(slur.GetExtendDuration(), 25);
    EXPECT_FALSE(slur.IsExtendDisabled());
    EXPECT_EQ(slur.GetVoice(), -1);
    EXPECT_EQ(slur.GetSubtype(), 0);
    // The start extension is 9/16 of the space, 337.5 for 600, with the fraction dropped. Being
    // negative, it moves the curve's start to the right of its anchor.
    EXPECT_EQ(slur.GetStartExtension(600), -337);
    EXPECT_EQ(slur.GetEndExtension(600), 168);
    // Switching the extension off keeps the given duration, so 40 can still be read back.
    slur.SetExtendDuration(40, false);
    EXPECT_EQ(slur.GetExtendDuration(), 40);
    EXPECT_TRUE(slur.IsExtendDisabled());
}

TEST(CSlurChunkDataTest, ADraggedControlStaysAtLeast256FromItsEnd) {
    // The sign of the drag is kept and a size under 256 is raised to 256, so 1 gives 256 and -100
    // gives -256. Zero counts as negative. Larger offsets pass unchanged.
    const struct {
        std::int32_t dragged;
        std::int32_t offset;
    } cases[] = {{100, 256}, {-100, -256}, {0, -256}, {1, 256}, {255, 256}, {256, 256}, {-256, -256}, {-900, -900}};
    for (const auto& c : cases)
        EXPECT_EQ(CArcChunkData::ClampDraggedOffset(c.dragged), c.offset) << c.dragged;
}

TEST(CSlurChunkDataTest, PlacingAboveOrBelowFitsTheControlsToTheSlope) {
    const std::int32_t base = 0x8800000;
    // Each end sits 512 beyond its event's extreme. Level ends get controls of 768, and a
    // difference of 767 still counts as level although the heights keep their tilt. On a slope,
    // the end farther from the slur's side gets three quarters of the difference and the other
    // gets 375: above, with the start 2048 lower, that is 1536 and 375. Below, the signs turn and
    // the higher end takes the larger offset.
    const struct {
        const char* name;
        bool below;
        std::int32_t first, last;         // the events' extremes
        std::int32_t start, end;          // heights
        std::int32_t control1, control2;  // vertical offsets
    } cases[] = {
        {"level, above", false, base, base, base + 512, base + 512, 768, 768},
        {"level, below", true, base, base, base - 512, base - 512, -768, -768},
        {"767 apart counts as level", false, base + 767, base, base + 1279, base + 512, 768, 768},
        {"above, end lower", false, base + 1024, base, base + 1536, base + 512, 375, 768},
        {"above, start lower", false, base, base + 2048, base + 512, base + 2560, 1536, 375},
        {"below, end lower", true, base + 1024, base, base + 512, base - 512, -768, -375},
        {"below, start lower", true, base, base + 2048, base - 512, base + 1536, -375, -1536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSlurChunkData slur(1);
        slur.PlaceAboveOrBelow(c.below, c.first, c.last);
        EXPECT_EQ(slur.GetEndHeight(true), c.start);
        EXPECT_EQ(slur.GetEndHeight(false), c.end);
        EXPECT_EQ(slur.GetPoints()[1].y, c.control1);
        EXPECT_EQ(slur.GetPoints()[2].y, c.control2);
        EXPECT_EQ(slur.IsBelow(), c.below);
        // Placement changes only the vertical part of the control; the horizontal offset keeps its
        // default.
        EXPECT_EQ(slur.GetPoints()[1].x, 600);
    }
}

TEST(CSlurChunkDataTest, TheExtensionLengthensNotesUpToTheGroupsEnd) {
    CSlurChunkData slur(1);
    // The extension is a percentage of the length: 25 percent of 480 adds 120, so a note from 0
    // ends at 600. From 1500 the sum would be 2100 and is held to the latest end, 2000. From 1600
    // the plain end, 2080, already lies past that limit and is kept.
    const struct {
        const char* name;
        bool on;
        std::int64_t start, length, latest, end;
    } cases[] = {
        {"a quarter gains a sixteenth", true, 0, 480, 2000, 600},
        {"never past the latest end", true, 1500, 480, 2000, 2000},
        {"a note ending last is not cut", true, 1600, 480, 2000, 2080},
        {"off leaves it alone", false, 0, 480, 2000, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        slur.SetExtendDuration(25, c.on);
        EXPECT_EQ(slur.PlayedEnd(c.start, c.length, c.latest), c.end);
    }
}

TEST(CSlurChunkDataTest, EveryPieceGetsTheSameCurveAndControlsNeverCross) {
    auto part = test::MakeGridPart(1, 3);
    CStaff& staff = *part->GetSystemManager()->GetStaff(0);
    auto* slur = new CSlurChunkData(static_cast<TObjectId>(++*part->GetIdCounter()));
    slur->SetStaff(&staff);
    for (const auto& [kind, slot, position] :
         {std::tuple{MakeKind("slu["), 0, 0x4000}, std::tuple{MakeKind("slu]"), 2, 0x4000}}) {
        auto* anchor = new CLongChunkEnd(kind, static_cast<TObjectId>(++*part->GetIdCounter()));
        anchor->SetPosition(position);
        anchor->AttachToMeasure(*staff.GetMeasure(slot));
        slur->AttachAnchor(*anchor);
    }
    slur->RebuildPieces();
    ASSERT_EQ(slur->GetPieces().size(), 3u);
    const std::int32_t space = 160;
    // Bars laid side by side at origins 0, 10000, 20000.
    std::array<ArcPoint, 4> curves[3];
    for (int i = 0; i < 3; ++i) {
        const CAnchoredSpanPiece& piece = *slur->GetPieces()[static_cast<std::size_t>(i)];
        const std::int32_t origin = 10000 * i;
        // Only the outer pieces are widened, the first by the start extension and the last by the
        // end extension; the middle one runs between its bar edges. Subtracting the negative start
        // extension moves the left edge rightwards.
        curves[i] = slur->CurveOfPiece(piece, origin + piece.GetLeftX() - (i == 0 ? slur->GetStartExtension(space) : 0),
                                       origin + piece.GetRightX() + (i == 2 ? slur->GetEndExtension(space) : 0), space);
    }
    // Unrolled, every piece's curve starts 9/16 of a space after the start anchor and has the same length.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CAnchoredSpanPiece& piece = *slur->GetPieces()[static_cast<std::size_t>(i)];
        // Taking off the length before the piece leads back to the start anchor as if the bars ran
        // on in one line.
        EXPECT_EQ(curves[i][0].x,
                  10000 * i + piece.GetLeftX() - piece.GetRawLengthBefore() - slur->GetStartExtension(space));
        EXPECT_EQ(curves[i][3].x - curves[i][0].x, curves[0][3].x - curves[0][0].x);
        EXPECT_EQ(curves[i][1].y, curves[0][1].y);
    }
    // The start extension is negative, so adding it shortens the curve by the gap after the start
    // anchor.
    EXPECT_EQ(curves[0][3].x - curves[0][0].x,
              slur->GetTotalLength() + slur->GetEndExtension(space) + slur->GetStartExtension(space));
    // Control offsets longer than the curve meet at their middle.
    slur->SetPoint(1, {100000, 375});
    slur->SetPoint(2, {100000, 375});
    const auto crossed = slur->CurveOfPiece(*slur->GetPieces()[1], 10000, 12000, space);
    EXPECT_EQ(crossed[1].x, crossed[2].x);
    EXPECT_EQ(crossed[1].x, (crossed[0].x + crossed[3].x) / 2);
    slur->DeleteMarking();
}

TEST(CSlurChunkDataTest, HeightsWithoutAStaffAreReadAsTheOwnStaff) {
    CDizWriteStream out;
    for (std::uint32_t value : {7u, 8u, 9u})
        out.WriteBE(value, 4);
    out.WriteBE(1, 1);
    // Four points as x and y pairs. The first height, 0x800A00, is read back with 0x8000000 added,
    // while the last, 0x21000A00, already has bits above that part and stays as it is.
    const std::int32_t points[8] = {0, 0x800A00, 1200, -256, 1200, -256, 5000, 0x21000A00};
    for (std::int32_t value : points)
        out.WriteBE(static_cast<std::uint32_t>(value), 4);
    // 0xFF is read as voice -1. The next byte, 0x99, splits into its top bit, which disables the
    // extension, and the low seven bits, 0x19, which are the duration of 25.
    out.WriteBE(0xFF, 1);
    out.WriteBE(0x99, 1);
    out.WriteBE(2, 1);
    CDizReadStream in(out);
    CSlurChunkData slur(1);
    slur.Load(in);
    EXPECT_TRUE(slur.IsHidden());
    EXPECT_EQ(slur.GetEndHeight(true), 0x8800A00);
    EXPECT_EQ(slur.GetEndHeight(false), 0x21000A00);
    EXPECT_TRUE(slur.IsBelow());
    EXPECT_EQ(slur.GetVoice(), -1);
    EXPECT_EQ(slur.GetExtendDuration(), 0x19);
    EXPECT_TRUE(slur.IsExtendDisabled());
    EXPECT_TRUE(slur.GetFlag());
    EXPECT_FALSE(in.IsDamaged());
}

}  // namespace
}  // namespace corv
