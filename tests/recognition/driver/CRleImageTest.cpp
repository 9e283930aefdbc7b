// CRleImage: the run records, the lookups, counts and profiles against brute force, and the tracers.

#include "recognition/driver/CRleImage.h"

#include "TestPages.h"
#include "imaging/ImagePages.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;
using test::FromRows;

// Word 0 of a record is its length in words, header included, so it bounds the copy. The line must
// not be null, as it is read at once.
std::vector<int> Words(TRleLine line) {
    return std::vector<int>(line, line + line[0]);
}

// Decodes a record back into pixels of a line of `length`.
std::vector<bool> Decode(TRleLine line, int length) {
    // Only black pairs are drawn over a white line. The empty pair that may close a record, such
    // as 64, 64, sets no pixel, and runs are clipped to `length`.
    std::vector<bool> pixels(length, false);
    for (int i = kRleHeaderWords; i < line[0]; i += 2)
        for (int p = line[i]; p < line[i + 1] && p < length; ++p)
            pixels[p] = true;
    return pixels;
}

TEST(CRleImageTest, RowRecordsOfBlankFullAndPaddedRows) {
    // 40 pixels wide: stride 8 bytes, full row length 64.
    const auto bitmap = FromRows({std::string(40, '.'), std::string(40, '#'), std::string(36, '.') + "####"});
    CRleImage image;
    ASSERT_TRUE(image.Build(bitmap.desc, bitmap.bits));
    // Expected records: eight header words, then start and end pairs with the end exclusive. Word
    // 0 is the length, word 2 the black pixel count. Word 1 matches the length of the record
    // before it: 0 for row 0, then 10, then 12.
    const struct {
        const char* name;
        int y;
        std::vector<int> words;
    } cases[] = {
        {"blank row: one empty pair at the full length", 0, {10, 0, 0, 0, 0, 0, 0, 0, 64, 64}},
        {"black row: the run stops at the width, padding is background", 1, {12, 10, 40, 0, 0, 0, 0, 0, 0, 40, 64, 64}},
        {"run reaching the padding", 2, {12, 12, 4, 0, 0, 0, 0, 0, 36, 40, 64, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Words(image.RowLine(c.y)), c.words);
    }
    // Rows outside 0 to 2 give null instead of a record, so a caller has to test the pointer
    // before reading word 0.
    EXPECT_EQ(image.RowLine(-1), nullptr);
    EXPECT_EQ(image.RowLine(3), nullptr);
}

TEST(CRleImageTest, RowWidthOfWholeWordsEndsBlackRunAtTheFullLength) {
    const auto bitmap = FromRows({std::string(32, '#')});
    CRleImage image;
    ASSERT_TRUE(image.Build(bitmap.desc, bitmap.bits));
    // 32 pixels fill a 4-byte stride exactly, so the run itself ends at the full length and no
    // empty pair follows: 8 header words and one pair make 10.
    EXPECT_EQ(Words(image.RowLine(0)), (std::vector<int>{10, 0, 32, 0, 0, 0, 0, 0, 0, 32}));
}

TEST(CRleImageTest, PaddingBitsAreBackgroundWhateverTheyHold) {
    auto bitmap = FromRows({"##..#"});
    // 0xF8 keeps the five leftmost bits of each byte. In byte 0 those are the five pixels; the
    // three bits after them become 0, which would read as ink if the width were not respected.
    for (auto& byte : bitmap.bits)
        byte = static_cast<std::uint8_t>(byte & 0xF8);  // padding cleared = "ink"
    bitmap.Set(2, 0, false);
    CRleImage image;
    ASSERT_TRUE(image.Build(bitmap.desc, bitmap.bits));
    // Three black pixels in the runs 0 to 2 and 4 to 5, then the empty pair at 32: 8 + 3 * 2 = 14
    // words. Nothing from the cleared padding shows up as a run.
    EXPECT_EQ(Words(image.RowLine(0)), (std::vector<int>{14, 0, 3, 0, 0, 0, 0, 0, 0, 2, 4, 5, 32, 32}));
    // The columns end at the width of 5, not at the padded length of 32, so column 5 has no
    // record.
    EXPECT_EQ(image.ColumnLine(5), nullptr);
}

TEST(CRleImageTest, InkIsClearZeroWithInvertedBitsGivesTheSameRuns) {
    // A fixed seed gives the same page in each run, so a failure can be repeated.
    std::mt19937 random(7);
    CTestBitmap clear(77, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 77; ++x)
            clear.Set(x, y, random() % 3 == 0);
    // The flag and the bytes have to change together: inverting both leaves the same picture,
    // padding included, so each row and column record must match word for word.
    CTestBitmap set = clear;
    set.desc.inkIsClear = 0;
    for (auto& byte : set.bits)
        byte = static_cast<std::uint8_t>(~byte);
    CRleImage a;
    CRleImage b;
    ASSERT_TRUE(a.Build(clear.desc, clear.bits));
    ASSERT_TRUE(b.Build(set.desc, set.bits));
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(Words(a.RowLine(y)), Words(b.RowLine(y)));
    for (int x = 0; x < 77; ++x)
        EXPECT_EQ(Words(a.ColumnLine(x)), Words(b.ColumnLine(x)));
}

TEST(CRleImageTest, RefusesPagesBeyondSignedSixteenBitsWithAMessage) {
    TRleBitmapDesc desc;
    // One above 32767, the largest signed 16-bit value. Stride and size are consistent with the
    // width, so the width is what gets the page refused.
    desc.width = 32768;
    desc.height = 4;
    desc.stride = RleStride(desc.width);
    desc.size = static_cast<std::uint32_t>(desc.stride * 4);
    std::vector<std::uint8_t> bits(desc.size, 0xFF);
    CRleImage image;
    EXPECT_FALSE(image.Build(desc, bits));
    EXPECT_NE(image.ErrorText().find("32767"), std::string::npos);
    // After a refused build the image has no rows to look up, not even row 0.
    EXPECT_EQ(image.RowLine(0), nullptr);
    // Now the dimensions are small and valid: 4 rows of 4 bytes make 16, but the span passed holds
    // only 15.
    desc.width = 8;
    desc.stride = 4;
    desc.size = 16;
    EXPECT_FALSE(image.Build(desc, std::span<const std::uint8_t>(bits.data(), 15))) << "bits shorter than size";
}

// Random pages: records decode to the bitmap; counts and profiles equal brute force on random rectangles,
// including rectangles that cross the border.
TEST(CRleImageTest, CountsAndProfilesEqualBruteForce) {
    std::mt19937 random(11);
    CTestBitmap bitmap(203, 157);
    // The ink density changes by tile: (x / 20 + y / 30) % 4 runs from 0 to 3 and is compared with
    // a random 0 to 4. The tile at the origin stays blank, while at x 70, y 0 the value is 3 and
    // three pixels in five are black.
    for (int y = 0; y < 157; ++y)
        for (int x = 0; x < 203; ++x)
            bitmap.Set(x, y, static_cast<int>(random() % 5) < (x / 20 + y / 30) % 4);
    CRleImage image;
    ASSERT_TRUE(image.Build(bitmap.desc, bitmap.bits));
    for (int y = 0; y < 157; ++y) {
        const auto pixels = Decode(image.RowLine(y), 203);
        for (int x = 0; x < 203; ++x)
            ASSERT_EQ(pixels[x], bitmap.Get(x, y)) << x << "," << y;
    }
    std::vector<int> buffer;
    for (int i = 0; i < 10000; ++i) {
        // Left runs from -10 to 212 and top from -10 to 166, with sides of 0 to 59, so empty
        // rectangles and ones crossing each border occur beside the inner ones.
        const int left = static_cast<int>(random() % 223) - 10;
        const int top = static_cast<int>(random() % 177) - 10;
        const int right = left + static_cast<int>(random() % 60);
        const int bottom = top + static_cast<int>(random() % 60);
        // The brute-force count clips x to the page, so CountBlack must treat pixels beyond either
        // side as white. Clamping top only keeps Get in range; the count is used only when top is
        // a real row.
        int expected = 0;
        for (int x = std::max(left, 0); x < std::min(right, 203); ++x)
            expected += bitmap.Get(x, std::clamp(top, 0, 156)) ? 1 : 0;
        if (top >= 0 && top < 157) {
            ASSERT_EQ(CRleImage::CountBlack(left, right, image.RowLine(top)), expected) << left << " " << right;
        }
        const TRleRect rect{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                            static_cast<std::int16_t>(right), static_cast<std::int16_t>(bottom)};
        // Profiles need a non-empty rectangle wholly on the page; right and bottom are exclusive,
        // so they may equal 203 and 157.
        const bool inside = left >= 0 && left < right && right <= 203 && top >= 0 && top < bottom && bottom <= 157;
        int min = -1, max = -1, mean = -1;
        // The -7 entries are a marker: if they survive a refused call, the buffer was not written.
        buffer.assign(3, -7);
        const int rowResult = image.RowProfile(rect, min, max, mean, buffer);
        if (!inside) {
            ASSERT_EQ(rowResult, 0);
            // The three values start at -1 each, so a sum of 0 shows that a refused call still
            // resets its outputs.
            ASSERT_EQ(min + max + mean, 0);
            ASSERT_EQ(buffer, (std::vector<int>{-7, -7, -7})) << "untouched";
            continue;
        }
        // The minimum starts at the rectangle's width, the highest count a row can have. Height is
        // above zero here, so the division for the mean below is defined.
        int expectedMin = right - left, expectedMax = 0, sum = 0;
        for (int y = top; y < bottom; ++y) {
            int count = 0;
            for (int x = left; x < right; ++x)
                count += bitmap.Get(x, y) ? 1 : 0;
            // Entries count from the rectangle's top, not from the page's: row `top` is entry 0.
            ASSERT_EQ(buffer[y - top], count);
            expectedMin = std::min(expectedMin, count);
            expectedMax = std::max(expectedMax, count);
            sum += count;
        }
        ASSERT_EQ(min, expectedMin);
        ASSERT_EQ(max, expectedMax);
        // The mean is rounded to nearest by adding half the height first: a sum of 7 over 2 rows
        // gives (7 + 1) / 2 = 4.
        ASSERT_EQ(mean, (sum + (bottom - top) / 2) / (bottom - top));
        ASSERT_EQ(rowResult, max - min);
        // The same buffer is used again, now with one entry per column counted from `left`. Only
        // these counts are compared for columns.
        image.ColumnProfile(rect, min, max, mean, buffer);
        for (int x = left; x < right; ++x) {
            int count = 0;
            for (int y = top; y < bottom; ++y)
                count += bitmap.Get(x, y) ? 1 : 0;
            ASSERT_EQ(buffer[x - left], count);
        }
    }
}

TEST(CRleImageTest, RunLookupsAtTheEdges) {
    const auto bitmap = FromRows({"..###....##", "#.........."});
    CRleImage image;
    ASSERT_TRUE(image.Build(bitmap.desc, bitmap.bits));
    // Runs are half-open, and a white run reaches from the end of one black run to the start of
    // the next, or to the page's edge. Places off the page count as white with an empty run: 0, 0
    // for a bad row or a negative x, and the width twice for x past the right side.
    const struct {
        const char* name;
        int x, y, kind, start, end;
    } cases[] = {
        {"white before the first run", 1, 0, kRunWhite, 0, 2},
        {"inside a black run", 3, 0, kRunBlack, 2, 5},
        {"gap between runs", 6, 0, kRunWhite, 5, 9},
        {"black run reaching the width", 10, 0, kRunBlack, 9, 11},
        {"white right of the last run ends at the width", 5, 1, kRunWhite, 1, 11},
        {"row above the image", 3, -1, kRunWhite, 0, 0},
        {"row below the image", 3, 2, kRunWhite, 0, 0},
        {"x left of the image", -1, 0, kRunWhite, 0, 0},
        {"x beyond the width", 11, 0, kRunWhite, 11, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from -1 shows that both outputs are written even for places off the page.
        int start = -1, end = -1;
        EXPECT_EQ(image.GetRowRun(c.x, c.y, start, end), c.kind);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
    int start = -1, end = -1;
    // The position along the column comes first, then the column: this asks for row 1 of column 0,
    // which is the black pixel of the second row. Row 5 below is past the height of 2 and gives
    // the empty run 2, 2.
    EXPECT_EQ(image.GetColumnRun(1, 0, start, end), kRunBlack);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);
    EXPECT_EQ(image.GetColumnRun(5, 0, start, end), kRunWhite);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
    EXPECT_EQ(CRleImage::CountBlack(5, 5, image.RowLine(0)), 0);
    // Counting over the full padded length must agree with the black total kept in header word 2,
    // here 3 + 2 = 5.
    EXPECT_EQ(CRleImage::CountBlack(0, 32, image.RowLine(0)), image.RowLine(0)[2]);
}

TEST(CRleImageTest, RowLineWalksFromTheIndexEntry) {
    // Row y gets y % 20 black pixels, so its header count tells which row a lookup landed on.
    CTestBitmap bitmap(20, 40);
    for (int y = 0; y < 40; ++y)
        bitmap.Fill(0, y, y % 20, y + 1);
    CRleImage image;
    ASSERT_TRUE(image.Build(bitmap.desc, bitmap.bits));
    // The rows lie at the start, at the end and on both sides of 16 and 32. Their counts are 0,
    // 15, 16, 17, 11, 12 and 19, all different from those of the rows next to them, so stopping
    // one record early or late fails.
    for (int y : {0, 15, 16, 17, 31, 32, 39})
        EXPECT_EQ(image.RowLine(y)[2], y % 20) << y;
}

TEST(CRleImageTest, HistogramsAndPeakSearch) {
    const TRleRect rect{0, 0, 6, 2};
    THistogramRecord record;
    const std::vector<int> values{0, 1, 2, 2, 1, 0};
    EXPECT_EQ(CRleImage::HeightHistogram(rect, values, record), 0) << "h = 2 has no heights 2 .. h - 1";
    std::vector<int> bins;
    // Bin k counts the columns whose value is at least k: all 6 reach 0, four reach 1 and two
    // reach 2. A rectangle 3 high gives the three bins 0 to 2.
    CRleImage::HeightCoverage(TRleRect{0, 0, 6, 3}, 0, 6, values, bins);
    EXPECT_EQ(bins, (std::vector<int>{6, 4, 2}));

    // Peak counts of 4 to 7 keep the threshold at P - 1: the passes used to cycle for ever.
    for (int peakCount : {1, 3, 4, 5, 7, 8, 40}) {
        SCOPED_TRACE(peakCount);
        THistogramRecord cycling;
        cycling.rect = {0, 0, 60, 50};
        // One bin for each height from 0 to 50, the rectangle's height; two equal neighbouring
        // peaks leave no single highest bin.
        cycling.bins.assign(51, 0);
        cycling.bins[30] = peakCount;
        cycling.bins[31] = peakCount;
        cycling.referenceHeight = 10;
        cycling.peakCount = peakCount;
        // Returning at all is the main check here; the bounds after it only confirm a usable
        // height.
        const int height = CRleImage::HistogramPeakHeight(cycling);
        EXPECT_GE(height, 0);
        EXPECT_LE(height, 4087);
    }
    THistogramRecord big;
    // A reference height this large, with no bins filled, has to give exactly 4087, the upper
    // bound checked in the loop above.
    big.referenceHeight = 4000;
    EXPECT_EQ(CRleImage::HistogramPeakHeight(big), 4087);
}

TEST(CRleImageTest, FitsScanToTheFirstZero) {
    CRleImage image(50, 1);
    float slope = 0, intercept = 0, residual = 0;
    // The zero at index 0 does not stop the scan, the one at index 4 does, so the 9 after it is
    // left out. The points used, 3, 5 and 7, lie on 2i + 1.
    const std::vector<int> values{0, 3, 5, 7, 0, 9};
    EXPECT_EQ(image.FitLine(values, 6, slope, intercept, residual), 4) << "N counts the stop index";
    const std::vector<int> parabola{0, 2, 5, 10, 17, 26, 37};  // i^2 + 1
    float a = 0, b = 0, c = 0;
    // With no zero after index 0 the scan runs to the given count, so the result is 7.
    EXPECT_EQ(image.FitParabola(parabola, 7, a, b, c, residual), 7);
    // The second constructor argument is the unit. The scan stops at index 3, and two units of 2
    // ask for at least 4, so the fit is refused with 0.
    CRleImage coarse(50, 2);
    EXPECT_EQ(coarse.FitLine(std::vector<int>{0, 4, 6, 0}, 4, slope, intercept, residual), 0)
        << "N = 3 is below 2 units";
}

// The image of a page written as rows, at sixth inch 10 and unit 1 (t = 8) as the tracer tests read it; nothing
// when it cannot be built.
std::optional<CRleImage> TracerImage(const std::vector<std::string>& rows) {
    const auto bitmap = FromRows(rows);
    // The image is built in place inside the optional, and the bitmap goes away on return, so the
    // tests rely on the image keeping its own runs.
    std::optional<CRleImage> image(std::in_place, 10, 1);
    if (!image->Build(bitmap.desc, bitmap.bits))
        return std::nullopt;
    return image;
}

TEST(CRleImageTest, TracerBridgesSmallBreaksOnlyWithTolerance) {
    // A stroke two pixels wide in columns 12 and 13, rows 5 to 54, broken at rows 30 and 31. The
    // rectangle traced below ends at row 28, so both ends of the stroke are found outside it.
    std::vector<std::string> rows(60, std::string(30, '.'));
    for (int y = 5; y < 55; ++y)
        if (y != 30 && y != 31)
            rows[y][12] = rows[y][13] = '#';
    const std::optional<CRleImage> image = TracerImage(rows);
    ASSERT_TRUE(image.has_value());
    int top[2], bottom[2];
    image->TraceVertical(TRleRect{8, 10, 20, 28}, 3, top, bottom);
    // End points are x, then y. The top is the first black row; the bottom is exclusive, one past
    // the last black row.
    EXPECT_EQ(top[0], 12);
    EXPECT_EQ(top[1], 5);
    EXPECT_EQ(bottom[1], 55) << "2-pixel gap bridged with tolerance 3";
    image->TraceVertical(TRleRect{8, 10, 20, 28}, 0, top, bottom);
    EXPECT_EQ(bottom[1], 30) << "no bridging with tolerance 0";

    image->TraceVertical(TRleRect{0, 0, 5, 4}, 3, top, bottom);
    EXPECT_EQ(top[0] + top[1] + bottom[0] + bottom[1], 0) << "no black: both ends at (0, 0)";
}

TEST(CRleImageTest, TracerTakesTheLeftOfTwoEqualRuns) {
    std::vector<std::string> rows(50, std::string(20, '.'));
    // Column 10 is black in rows 20 to 39, its neighbours in rows 5 to 22. They share three rows
    // with the stroke, so the climb can go on equally well to either side.
    for (int y = 20; y < 40; ++y)
        rows[y][10] = '#';
    for (int y = 5; y < 23; ++y)
        rows[y][9] = rows[y][11] = '#';  // equal runs beside the stroke's top
    const std::optional<CRleImage> image = TracerImage(rows);
    ASSERT_TRUE(image.has_value());
    int top[2], bottom[2];
    // The rectangle holds only column 10, so the side runs are reached by following the stroke
    // upwards. The lower end has no neighbours and stays on column 10.
    image->TraceVertical(TRleRect{10, 25, 11, 35}, 0, top, bottom);
    EXPECT_EQ(top[0], 9);
    EXPECT_EQ(top[1], 5);
    EXPECT_EQ(bottom[0], 10);
    EXPECT_EQ(bottom[1], 40);
}

TEST(CRleImageTest, TracerClimbsAlongASlant) {
    // A stroke leaving the rectangle at the top, stepping one column right every 12 rows going up; the
    // pieces of neighbouring columns overlap by four rows.
    std::vector<std::string> rows(80, std::string(30, '.'));
    // Both terms give the same column except where pieces overlap. Row 70 gives column 10 twice;
    // rows 61 to 64 give 10 and 11; row 60 gives 11 twice.
    for (int y = 0; y < 72; ++y)
        rows[y][10 + (72 - y) / 12] = rows[y][10 + (76 - y) / 12] = '#';
    const std::optional<CRleImage> image = TracerImage(rows);
    ASSERT_TRUE(image.has_value());
    int top[2], bottom[2];
    image->TraceVertical(TRleRect{8, 50, 14, 72}, 0, top, bottom);
    // Column 16 holds only the 5-row tip, shorter than t: the climb ends on column 15.
    EXPECT_EQ(top[1], 1);
    // Column 15 is black from row 1 on, which is why the top lies at row 1 although the tip in
    // column 16 starts at row 0.
    EXPECT_EQ(top[0], 15);
    EXPECT_EQ(bottom[1], 72);
    // The horizontal tracer is the transpose.
    std::vector<std::string> transposed(30, std::string(80, '.'));
    // Swapping x and y turns the slanted upright stroke into a flat one. The rectangle below is
    // swapped the same way, and the end points remain x, then y, so 15, 1 becomes 1, 15.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 30; ++x)
            transposed[x][y] = rows[y][x];
    const std::optional<CRleImage> flatImage = TracerImage(transposed);
    ASSERT_TRUE(flatImage.has_value());
    int left[2], right[2];
    flatImage->TraceHorizontal(TRleRect{50, 8, 72, 14}, 0, left, right);
    EXPECT_EQ(left[0], 1);
    EXPECT_EQ(left[1], 15);
    EXPECT_EQ(right[0], 72);
}

}  // namespace
}  // namespace corv

namespace corv {
namespace {

// Row and column records of engraved pages decode to the page bit for bit.
TEST(CRleImageTest, CorpusPagesDecodeBitExactly) {
    const char* pages[] = {"melody-300", "melody-600",      "piano-300",       "piano-600",         "choir-300",
                           "dense-300",  "melody-300-rot1", "piano-300-noise", "melody-300-broken", "choir-300-thick"};
    for (const char* name : pages) {
        SCOPED_TRACE(name);
        const auto page = test::LoadCorpusPage(name);
        // Stops here when the page has no pixels, before an image is built from it.
        ASSERT_GT(page.desc.width, 0);
        const CRleImage image = test::BuildImage(page);
        const int width = page.desc.width;
        const int height = page.desc.height;
        const int stride = page.desc.stride;
        // Rebuild the bitmap from each buffer, in the page's own layout, padding as background.
        std::vector<std::uint8_t> fromRows(page.bits.size(), 0xFF);
        std::vector<std::uint8_t> fromColumns(page.bits.size(), 0xFF);
        auto clear = [&](std::vector<std::uint8_t>& bits, int x, int y) {
            // Rows are stored bottom up and the leftmost pixel is a byte's highest bit; ink is a
            // cleared bit. For x = 10 this clears 0x20 in byte 1 of the row.
            bits[static_cast<std::size_t>(height - 1 - y) * stride + (x >> 3)] &=
                static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
        };
        for (int y = 0; y < height; ++y) {
            // Runs are drawn without clipping to the width, so a run reaching into the padding
            // would clear bits there and fail the comparison below.
            const TRleLine line = image.RowLine(y);
            for (int i = kRleHeaderWords; i < line[0]; i += 2)
                for (int x = line[i]; x < line[i + 1]; ++x)
                    clear(fromRows, x, y);
        }
        for (int x = 0; x < width; ++x) {
            const TRleLine line = image.ColumnLine(x);
            for (int i = kRleHeaderWords; i < line[0]; i += 2)
                for (int y = line[i]; y < line[i + 1]; ++y)
                    clear(fromColumns, x, y);
        }
        // Whole buffers are compared, padding bytes too. The plain boolean keeps a failure from
        // printing the contents of a page.
        EXPECT_TRUE(fromRows == page.bits);
        EXPECT_TRUE(fromColumns == page.bits);
    }
}

}  // namespace
}  // namespace corv

namespace corv {
namespace {

// The raster library's bilevel page (ink as set bits) gives the same runs as the ink-is-clear bitmap.
TEST(CRleImageTest, BuildsFromARasterLibraryPage) {
    const auto pages =
        LoadImagePagesBilevel(std::string(CORV_TEST_DATA_DIR) + "/corpus/piano-200.tif", nullptr, nullptr);
    ASSERT_TRUE(pages);
    CRleImage fromRaster;
    ASSERT_TRUE(fromRaster.Build(GetListImage(*pages, 0)));
    const CRleImage fromBitmap = test::BuildImage(test::LoadCorpusPage("piano-200"));
    // Equal heights are required first, because Words reads through the record pointer and RowLine
    // gives null below the last row.
    ASSERT_EQ(fromRaster.Height(), fromBitmap.Height());
    for (int y = 0; y < fromRaster.Height(); ++y)
        ASSERT_EQ(Words(fromRaster.RowLine(y)), Words(fromBitmap.RowLine(y)));
    for (int x = 0; x < fromRaster.Width(); ++x)
        ASSERT_EQ(Words(fromRaster.ColumnLine(x)), Words(fromBitmap.ColumnLine(x)));
    // The same image object is built again, this time from a page of 8 bits per pixel, which must
    // be refused.
    RasterImage gray;
    ASSERT_EQ(CreateImage(gray, 4, 4, IMG_GRAY8), kRasterOk);
    EXPECT_FALSE(fromRaster.Build(gray)) << "only bilevel pages";
}

// The run buffers cost memory in proportion to the runs: a page striped every other row or column (a valid
// page of a few hundred kilobytes as a file) made the image take gigabytes; such a page is refused with a message
// before anything large is allocated, and a large page of music-like density is built within a few megabytes.
TEST(CRleImageTest, PagesWithMoreRunsThanMusicAreRefusedWithinAMemoryBudget) {
    // Well within the 32767 limit, so a refusal here comes from the number of runs and not from
    // the page's size.
    constexpr int kSide = 16384;
    const struct {
        const char* name;
        bool refused;
        void (*draw)(CTestBitmap&);
    } cases[] = {
        {"even rows black", true,
         [](CTestBitmap& page) {
             // Every second row is black, which is cheap for rows but gives each of the 16384
             // columns 8192 runs, about 134 million in all. The even columns of the next case do
             // the same to the rows, as 0x55 clears every second bit.
             for (int y = 0; y < kSide; y += 2)
                 std::fill_n(page.bits.begin() + static_cast<std::ptrdiff_t>(y) * page.desc.stride, page.desc.stride,
                             0);
         }},
        {"even columns black", true, [](CTestBitmap& page) { std::fill(page.bits.begin(), page.bits.end(), 0x55); }},
        {"a large page of stave lines", false,
         [](CTestBitmap& page) {
             // Lines one pixel thick, 40 rows apart, each 1000 bytes or 8000 pixels long. That
             // makes 405 lines and about 3.2 million column runs, which must still be accepted.
             for (int y = 200; y + 2 < kSide; y += 40)
                 std::fill_n(page.bits.begin() + static_cast<std::ptrdiff_t>(y) * page.desc.stride + 10, 1000, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page is allocated and drawn before the first reading, so its own 32 MB are not
        // counted as growth caused by Build.
        CTestBitmap page(kSide, kSide);
        c.draw(page);
        rusage before{};
        ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
        CRleImage image;
        EXPECT_EQ(image.Build(page.desc, page.bits), !c.refused);
        rusage after{};
        ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
        // ru_maxrss is the process's peak, in kilobytes on Linux, so the difference is growth
        // beyond the highest use so far and 64 * 1024 stands for 64 MB.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak memory grew by more than 64 MB";
        if (c.refused) {
            EXPECT_NE(image.ErrorText().find("million runs of ink"), std::string::npos) << image.ErrorText();
            // A refused page leaves the image empty, with no width and no row words, rather than
            // partly built.
            EXPECT_EQ(image.Width(), 0);
            EXPECT_EQ(image.RowWords(), 0u);
        }
    }
}

}  // namespace
}  // namespace corv
