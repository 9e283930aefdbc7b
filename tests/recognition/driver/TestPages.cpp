// Test pages for page analysis.

#include "TestPages.h"

#include "imaging/ImagePages.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>

namespace corv::test {

// Makes the input of the page-analysis tests, either as pixels or as ready-made stave data. A
// bitmap starts as background and gets its ink through Set, mostly by way of Fill, or is copied
// from a corpus page. BuildImage then turns it into the run image the analysis works on, and
// ToRaster into a page image for code that erases from it. StaveRecord, StaveEntry and Lines skip
// the pixels and fill the analysis structures directly, for tests of later steps.
CTestBitmap::CTestBitmap(int width, int height) {
    desc.width = width;
    desc.height = height;
    desc.stride = RleStride(width);
    desc.size = static_cast<std::uint32_t>(desc.stride * height);
    desc.inkIsClear = 1;
    bits.assign(desc.size, 0xFF);  // all background, padding included
}

// Rows are stored bottom-up and the leftmost pixel is the highest bit: in a bitmap 10 rows high,
// pixel (10, 0) is bit 0x20 of byte 1 in stored row 9. Nothing is clipped here, so x and y must
// lie inside the bitmap.
void CTestBitmap::Set(int x, int y, bool ink) {
    std::uint8_t& byte = bits[static_cast<std::size_t>(desc.height - 1 - y) * desc.stride + (x >> 3)];
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
    byte = ink ? static_cast<std::uint8_t>(byte & ~mask) : static_cast<std::uint8_t>(byte | mask);
}

bool CTestBitmap::Get(int x, int y) const {
    const std::uint8_t byte = bits[static_cast<std::size_t>(desc.height - 1 - y) * desc.stride + (x >> 3)];
    return (byte & (0x80 >> (x & 7))) == 0;
}

// Clips to the bitmap before calling Set, so shapes may reach past the page; an empty or reversed
// range draws nothing.
void CTestBitmap::Fill(int left, int top, int right, int bottom, bool ink) {
    for (int y = std::max(top, 0); y < std::min(bottom, desc.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, desc.width); ++x)
            Set(x, y, ink);
}

// The longest row sets the width; shorter rows are background on their right.
CTestBitmap FromRows(const std::vector<std::string>& rows) {
    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.size());
    CTestBitmap bitmap(static_cast<int>(width), static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                bitmap.Set(static_cast<int>(x), static_cast<int>(y), true);
    return bitmap;
}

CTestBitmap LoadCorpusPage(const std::string& name) {
    const std::string path = std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif";
    // The raster library binarises gray pages with their automatic threshold.
    const auto pages = LoadImagePagesBilevel(path, nullptr, nullptr);
    if (!pages || GetImageCount(*pages) < 1)
        return CTestBitmap(0, 0);
    const RasterImage& page = GetListImage(*pages, 0);
    CTestBitmap bitmap(GetImageWidth(page), GetImageHeight(page));
    // The file's resolution must replace the default 300, since BuildImage derives its scale from
    // it.
    bitmap.dpi = GetDpiX(page);
    // Our test bitmaps keep ink as clear bits; the raster library's bilevel rows have ink as set bits.
    const std::uint8_t* bits = GetImageBits(page);
    // The bytes are taken over in place, which relies on the raster page having the same stride
    // and row order as the test bitmap.
    for (std::size_t i = 0; i < bitmap.bits.size(); ++i)
        bitmap.bits[i] = static_cast<std::uint8_t>(~bits[i]);
    return bitmap;
}

TCorpusTruth LoadCorpusTruth(const std::string& name) {
    TCorpusTruth truth;
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    if (!in)
        return truth;
    const nlohmann::json page = nlohmann::json::parse(in);
    truth.dpi = page.value("dpi", 0);
    truth.stavesPerSystem = page.value("staves_per_system", 1);
    for (const auto& system : page.value("systems", nlohmann::json::array()))
        truth.systemSizes.push_back(static_cast<int>(system.size()));
    // The staves with their space and lines are required, and a missing key throws; barlines and
    // bars may be absent and then count as none.
    for (const auto& staff : page.at("staves")) {
        TTruthStave stave;
        stave.space = staff.at("space").get<double>();
        for (const auto& line : staff.at("lines"))
            stave.lines.push_back({line.at("x0").get<double>(), line.at("y0").get<double>(),
                                   line.at("x1").get<double>(), line.at("y1").get<double>(),
                                   line.at("thickness").get<double>()});
        for (const auto& barline : staff.value("barlines", nlohmann::json::array()))
            stave.barlines.push_back({barline.at("x0").get<double>(), barline.at("x1").get<double>(),
                                      barline.at("kind").get<std::string>() == "thick",
                                      !barline.value("dots", nlohmann::json::array()).empty()});
        stave.bars = staff.value("bars", 0);
        truth.staves.push_back(std::move(stave));
    }
    return truth;
}

void DrawStave(CTestBitmap& page, int left, int right, int top, int spacing, int thickness) {
    for (int line = 0; line < 5; ++line)
        page.Fill(left, top + line * spacing, right, top + line * spacing + thickness);
}

void DrawTwoStaveSystem(CTestBitmap& page, const std::vector<int>& barlines) {
    DrawStave(page, 100, 1604, 200, 20, 3);
    DrawStave(page, 100, 1604, 400, 20, 3);
    // The last line of the lower stave starts at 400 + 4 * 20 = 480 and is 3 thick, so the barline
    // ends flush with it at 483.
    for (int x : barlines)
        page.Fill(x, 200, x + 4, 483);
}

void DrawWavyLine(CTestBitmap& page, int x, int top, int bottom, double amplitude, double period) {
    for (int y = top; y < bottom; ++y) {
        // The phase follows the page row, not the distance from `top`, so pieces drawn one below
        // the other with the same period join without a jump. With amplitude 2 and period 20 the
        // centre is at x on row 100 and at x + 2 on row 105.
        const int centre = x + static_cast<int>(std::lround(amplitude * std::sin(2 * std::numbers::pi * y / period)));
        page.Fill(centre - 2, y, centre + 3, y + 1);
    }
}

TStaveRecord StaveRecord(int left, int right, int top, int spacing) {
    TStaveRecord record;
    record.Header(kStaveFirstSlot) = 4;
    record.Header(kStaveEndSlot) = 9;
    record.Header(kStaveSpacing) = static_cast<std::int16_t>(spacing);
    for (int k = 0; k < 5; ++k) {
        TLongRun run;
        run.x0 = left;
        run.x1 = right;
        // The two middle points lie 50 pixels either side of the centre: over [100, 1604) they are
        // 802 and 902. All points of a line share one y, so the line is level.
        run.xm1 = (left + right) / 2 - 50;
        run.xm2 = (left + right) / 2 + 50;
        run.y0 = run.y1 = run.ym = top + spacing * k;
        CStaveAssembler::LineFromLongRun(record.slot[4 + k], run, 0);
    }
    return record;
}

CPageTemplate LetterPage() {
    CPageTemplate format;
    format.SetSize(kLetterWidth, kLetterHeight);
    return format;
}

TSystemTable Lines(const std::vector<int>& staves, int left) {
    TSystemTable table;
    int top = 200;
    for (int n : staves) {
        for (int i = 0; i < n; ++i) {
            TStaveEntry entry = StaveEntry(left, 2300, top);
            // Staves are 300 apart within and between systems, so this flag alone marks where a
            // system goes on. For {2, 1} the tops are 200, 500 and 800, and only the first entry
            // is joined below.
            if (i + 1 < n)
                entry.systemFlags |= kSystemJoinedBelow;
            table.entries[table.count++] = entry;
            top += 300;
        }
    }
    return table;
}

TStaveEntry StaveEntry(int left, int right, int top, int drift) {
    TStaveEntry entry;
    entry.spacing = 20;
    entry.leftX = left;
    entry.rightX = right;
    entry.sampleCount = 5;
    for (int k = 0; k < 5; ++k) {
        TStaveSample& sample = entry.samples[k];
        // Multiplying before dividing puts the fifth sample exactly at `right`. The drift is
        // truncated the same way: 10 pixels give offsets 0, 2, 5, 7 and 10.
        sample.x = left + (right - left) * k / 4;
        sample.lineCount = 5;
        for (int j = 0; j < 5; ++j)
            sample.y[j] = top + 20 * j + drift * k / 4;
    }
    return entry;
}

// The order matters: the scale is taken from the built image, the finder needs both, and the
// assembler and follower need the finder.
void CAnalysisPage::Build() {
    bitmap.dpi = 300;
    image = BuildImage(bitmap);
    scale = TPageScale::For(image, 300);
    finder.emplace(image, scale);
    assembler.emplace(image, scale, *finder);
    follower.emplace(scale, *finder);
    ends.emplace(image, scale);
}

RasterImage ToRaster(const CTestBitmap& bitmap) {
    RasterImage image;
    if (CreateImage(image, bitmap.desc.height, bitmap.desc.width, IMG_BILEVEL) != kRasterOk)
        return image;
    // Copied without inverting, unlike in LoadCorpusPage: a page in recognition form keeps ink as
    // clear bits, as the drawing does.
    std::copy(bitmap.bits.begin(), bitmap.bits.end(), GetImageBits(image));
    SetDpiX(image, bitmap.dpi);
    SetDpiY(image, bitmap.dpi);
    return image;
}

std::vector<std::uint8_t> RasterBits(const RasterImage& page) {
    const std::uint8_t* bits = GetImageBits(page);
    return {bits,
            bits + static_cast<std::size_t>(GetImageStride(page)) * static_cast<std::size_t>(GetImageHeight(page))};
}

std::vector<std::uint8_t> BitsAfterErasing(const CTestBitmap& drawn, const std::function<void(CEraseMask&)>& erase) {
    RasterImage page = ToRaster(drawn);
    CRleImage runs;
    CEraseMask mask;
    // The empty system table is what leaves the mask without staff lines. The mask works on
    // `page`, a copy, so `drawn` stays as it was.
    mask.Setup(page, runs, TSystemTable{}, CEraseMask::kPageLevels);
    erase(mask);
    return RasterBits(page);
}

CRleImage BuildImage(const CTestBitmap& bitmap) {
    // At 300 dpi this gives a sixth inch of 50 and a unit of 4; below 64 dpi the division gives 0,
    // so the unit is held at 1.
    CRleImage image(bitmap.dpi / 6, std::max(1, bitmap.dpi / 64));
    image.Build(bitmap.desc, bitmap.bits);
    return image;
}

}  // namespace corv::test
