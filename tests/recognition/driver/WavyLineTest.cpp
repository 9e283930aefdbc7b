// The wavy vertical line test: an arpeggio's line against straight strokes. CBarlineFinderTest shows that an
// arpeggio across a system is never one of its barlines.

#include "recognition/driver/WavyLine.h"

#include "TestPages.h"
#include "recognition/driver/CRleImage.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(WavyLineTest, WavyAndStraightLines) {
    const struct {
        const char* name;
        double amplitude;
        double period;
        int top, bottom;
        bool wavy;
    } cases[] = {
        {"an arpeggio's line", 2, 20, 100, 300, true},
        {"a straight stroke", 0, 20, 100, 300, false},
        {"a straight stroke stepping a pixel sideways and back", 1, 28, 100, 300, false},
        {"a line swinging a pixel and a half either way", 1.5, 20, 100, 300, true},
        {"waves longer than the period limit", 2, 90, 100, 300, false},
        {"a region wider than half its height", 2, 20, 100, 130, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(400, 400);
        test::DrawWavyLine(page, 200, c.top, c.bottom, c.amplitude, c.period);
        const CRleImage image = test::BuildImage(page);
        TRleRect rect;
        SetRect16(rect, 180, c.top, 220, c.bottom);
        EXPECT_EQ(IsWavyBarCandidate(image, rect), c.wavy);
    }
}

// An arpeggio before a chord of a few notes is two waves long. The arpeggio-piece test takes it, where the wavy line
// test asks for three maxima and minima on each edge and refuses it; straight strokes, waves longer than the
// period limit and a piece too short to swing twice stay refused. Lines of many waves pass both. The piece is
// offered in its tight box, as the glyph dispatcher cuts it; the period limit is the staff space, 20.
TEST(WavyLineTest, AShortArpeggioPieceOfTwoWaves) {
    const struct {
        const char* name;
        double amplitude;
        double period;
        int bottom;  // the line starts at row 100
        bool piece;
        bool wavy;
    } cases[] = {
        {"two waves", 2, 20, 142, true, false},
        {"two and a half waves", 2, 20, 150, true, false},
        {"ten waves", 2, 20, 300, true, true},
        {"a straight stroke two waves long", 0, 20, 142, false, false},
        {"a stroke stepping a pixel sideways and back", 1, 28, 156, false, false},
        {"two waves longer than the period limit", 2, 40, 182, false, false},
        {"one wave and a half", 2, 20, 130, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(400, 400);
        test::DrawWavyLine(page, 200, 100, c.bottom, c.amplitude, c.period);
        const CRleImage image = test::BuildImage(page);
        const TWavyRegion box{195, 100, 206, c.bottom};
        TWavyRegion piece = box;
        EXPECT_EQ(IsArpeggioPiece(image, piece, 400, 20), c.piece);
        TWavyRegion wavy = box;
        EXPECT_EQ(IsWavyVerticalLine(image, wavy, 400, 20), c.wavy);
        if (c.piece) {
            EXPECT_GE(piece.left, box.left) << "the piece becomes the line's core box";
            EXPECT_LE(piece.right, box.right);
        }
    }
}

// The waves are walked over every traced row, as the coverage rule measures them against the traced height. Walked
// over the middle rows alone (a tenth trimmed at each end), a clean line's waves came out at four fifths of the
// height give or take a period, and lines that ended just after a crest were refused: these four lengths were.
TEST(WavyLineTest, ACleanLineIsWavyWhereverItsWavesEnd) {
    for (const int bottom : {211, 231, 255, 277}) {
        SCOPED_TRACE(bottom);
        test::CTestBitmap page(400, 400);
        test::DrawWavyLine(page, 200, 100, bottom, 2, 20);
        const CRleImage image = test::BuildImage(page);
        TWavyRegion wavy{180, 100, 220, bottom};
        EXPECT_TRUE(IsWavyVerticalLine(image, wavy, 400, 20));
        TWavyRegion piece{180, 100, 220, bottom};
        EXPECT_TRUE(IsArpeggioPiece(image, piece, 400, 20));
    }
}

// The wave of the upper half alone covers half the height: the coverage rule refuses it.
TEST(WavyLineTest, WavesOverTheUpperHalfOnlyAreRefused) {
    test::CTestBitmap page(400, 400);
    test::DrawWavyLine(page, 200, 100, 200, 2, 20);
    test::DrawWavyLine(page, 200, 200, 300, 0, 20);
    const CRleImage image = test::BuildImage(page);
    TWavyRegion region{180, 100, 220, 300};
    EXPECT_FALSE(IsWavyVerticalLine(image, region, 400, 20));
}

// The arpeggio across the grand staff in bar 3 of the engraved arpeggio page, in the box the glyph dispatcher cuts
// round it and with its period limit (a quarter of the stave height). On the noise page a white speck in the
// stroke, on the row below a staff line, cuts that row's run short of the right edge's rise out of its last
// valley, the last row of the middle tenth: walked over the middle rows, the right edge's valleys fell 3 pixels
// short of the coverage.
TEST(WavyLineTest, TheCrossStaffArpeggioOfTheNoisePage) {
    for (const char* name : {"arpeggios-300", "arpeggios-300-noise"}) {
        SCOPED_TRACE(name);
        const test::CTestBitmap page = test::LoadCorpusPage(name);
        const CRleImage image = test::BuildImage(page);
        TWavyRegion region{1680, 232, 1697, 470};
        ASSERT_TRUE(IsArpeggioPiece(image, region, image.Width(), 20));
        EXPECT_EQ(region.top, 232);
        EXPECT_EQ(region.bottom, 469);
    }
}

}  // namespace
}  // namespace corv
