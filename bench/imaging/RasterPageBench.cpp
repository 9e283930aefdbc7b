// Speed of the raster library on whole music pages, as recognition and the page-image editor meet them: a
// Letter page at 300 dpi (2550 x 3300) and at 600 dpi (5100 x 6600), drawn here with staves and note heads,
// slightly skewed. Load and save go through a Group 4 TIFF file in a temporary folder.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "imaging/ImagePages.h"
#include "imaging/RasterRotation.h"
#include "imaging/RasterScaling.h"
#include "imaging/RasterThreshold.h"
#include "imaging/ShearRotation.h"
#include "imaging/StaffSkew.h"

namespace corv {
namespace {

// The rotation benchmarks below pass 0.69, this slope as an angle (the arctangent of 0.012), so a
// change here needs the same change there. At 300 dpi a staff line drops from 1 row of drift at
// its left end to 28 at its right.
constexpr double kSkew = 0.012;  // rows per pixel the staff lines fall to the right (0.69 degrees)

// A gray page: paper 235 with a little noise, ink 25; ten systems of two staves with note heads and stems.
RasterImage DrawGrayPage(int dpi) {
    const int width = dpi * 17 / 2;
    const int height = dpi * 11;
    RasterImage page;
    CreateImage(page, height, width, IMG_GRAY8);
    SetDpiX(page, dpi);
    SetDpiY(page, dpi);
    // A fixed seed gives the same page on each run, so timings can be compared. The noise and the
    // note positions draw from this one generator in turn, so a change to the noise loop also
    // moves the notes.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = GetImageRow(page, y);
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<std::uint8_t>(235 + noise(random));
    }
    // 21 rows at 300 dpi and 42 at 600. The sizes of heads and stems and the gaps between notes
    // are multiples of it, so both resolutions show the same layout.
    const int space = dpi * 7 / 100;  // staff space
    const int thickness = std::max(1, dpi / 100);
    // Drops pixels off the page, so the loops below can draw heads and stems without checking the
    // edges themselves.
    const auto ink = [&](int x, int y) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            GetImageRow(page, y)[x] = 25;
    };
    const int left = dpi / 2;
    const int right = width - dpi / 2;
    for (int staff = 0; staff < 20; ++staff) {
        const int top = dpi * 3 / 4 + staff * (height - dpi * 3 / 2) / 20;
        for (int x = left; x < right; ++x) {
            // Worked out for each column, so a line is a staircase that steps down one row about
            // every 83 columns.
            const int drift = static_cast<int>(kSkew * x);
            for (int line = 0; line < 5; ++line)
                for (int t = 0; t < thickness; ++t)
                    ink(x, top + line * space + drift + t);
        }
        for (int x = left + space * 4; x < right - space * 2; x += space * 3) {
            // 0 is the top line and 8 the bottom one, in half spaces; odd steps lie between lines.
            const int step = static_cast<int>(random() % 9);
            const int cy = top + step * space / 2 + static_cast<int>(kSkew * x);
            for (int dy = -space / 2; dy <= space / 2; ++dy)
                for (int dx = -space * 2 / 3; dx <= space * 2 / 3; ++dx)
                    if (dx * dx * 9 / 4 + dy * dy * 4 <= space * space)
                        ink(x + dx, cy + dy);
            // The stem rises three and a half spaces from the head's centre, its right edge level
            // with the head's.
            for (int dy = 0; dy < space * 7 / 2; ++dy)
                for (int t = 0; t < thickness; ++t)
                    ink(x + space * 2 / 3 - t, cy - dy);
        }
    }
    return page;
}

struct CPages {
    RasterImage gray;
    RasterImage bilevel;      // set bits are ink
    RasterImage recognition;  // set bits are paper
    std::filesystem::path tiff;
};

// Draws and saves the page of a resolution on the first call and returns the kept one afterwards.
// Benchmarks call it before their timed loop, so this work isn't measured. References stay valid
// when another resolution is added, because a std::map doesn't move its elements.
const CPages& Pages(int dpi) {
    static std::map<int, CPages> cache;
    auto found = cache.find(dpi);
    if (found != cache.end())
        return found->second;
    CPages& pages = cache[dpi];
    pages.gray = DrawGrayPage(dpi);
    BinarizeGray(pages.bilevel, pages.gray, ComputeAutoThreshold(pages.gray));
    CopyImage(pages.recognition, pages.bilevel);
    Invert(pages.recognition);
    // mkdtemp writes the folder's final name over the X's, so the string must be modifiable.
    std::string folder = (std::filesystem::temp_directory_path() / "corv-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) != nullptr) {
        pages.tiff = std::filesystem::path(folder) / ("page-" + std::to_string(dpi) + ".tif");
        const RasterImage* one[] = {&pages.bilevel};
        SaveImageArray(pages.tiff, one, kSaveTiffGroup4);
    }
    return pages;
}

int Dpi(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

void BM_LoadTiffGroup4(benchmark::State& state) {
    const CPages& pages = Pages(Dpi(state));
    for (auto _ : state) {
        // The list is destroyed within the iteration, so releasing the pages is timed with loading
        // them.
        auto list = LoadImagePages(pages.tiff, nullptr);
        benchmark::DoNotOptimize(list.get());
    }
}

void BM_SaveTiffGroup4(benchmark::State& state) {
    const CPages& pages = Pages(Dpi(state));
    // A separate name keeps the file that BM_LoadTiffGroup4 reads untouched.
    const auto path = pages.tiff.parent_path() / "saved.tif";
    const RasterImage* one[] = {&pages.bilevel};
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveImageArray(path, one, kSaveTiffGroup4));
}

void BM_Binarise(benchmark::State& state) {
    const CPages& pages = Pages(Dpi(state));
    for (auto _ : state) {
        RasterImage bilevel;
        // The threshold is worked out again each time, so its cost is part of the result.
        benchmark::DoNotOptimize(BinarizeGray(bilevel, pages.gray, ComputeAutoThreshold(pages.gray)));
    }
}

void BM_EstimateSkew(benchmark::State& state) {
    const CPages& pages = Pages(Dpi(state));
    // Declared outside the loop so that the last iteration's results can be reported as counters.
    int spacing = 0;
    double angle = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(angle = EstimateStaffSpacing(pages.recognition, true, spacing, Dpi(state)));
    state.counters["angle"] = angle;
    state.counters["spacing"] = spacing;
}

void BM_ShearRotate(benchmark::State& state) {
    const CPages& pages = Pages(Dpi(state));
    RasterImage page;
    for (auto _ : state) {
        state.PauseTiming();
        // The rotation changes its image in place, so each iteration needs a fresh copy; otherwise
        // the second would turn an already turned page. The copying is kept out of the timing.
        CopyImage(page, pages.recognition);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ShearRotateImage(page, 0.69, true));
    }
}

void BM_RotateBilevel(benchmark::State& state) {
    const CPages& pages = Pages(Dpi(state));
    for (auto _ : state) {
        // A new target each time, so the cost of creating and releasing the result is included.
        RasterImage turned;
        benchmark::DoNotOptimize(Rotate(turned, pages.bilevel, 0.69, true));
    }
}

void BM_RotateGray(benchmark::State& state) {
    const CPages& pages = Pages(Dpi(state));
    for (auto _ : state) {
        RasterImage turned;
        // Turns the opposite way to BM_RotateBilevel.
        benchmark::DoNotOptimize(Rotate(turned, pages.gray, -0.69, true));
    }
}

void BM_RotateQuarter(benchmark::State& state) {
    const CPages& pages = Pages(Dpi(state));
    for (auto _ : state) {
        RasterImage turned;
        benchmark::DoNotOptimize(Rotate(turned, pages.bilevel, 90, true));
    }
}

void BM_ScaleToThird(benchmark::State& state) {
    const CPages& pages = Pages(Dpi(state));
    // 850 x 1100 at 300 dpi, so each gray pixel stands for a block of 3 x 3 bits.
    const int width = GetImageWidth(pages.bilevel) / 3;
    const int height = GetImageHeight(pages.bilevel) / 3;
    for (auto _ : state) {
        RasterImage gray;
        benchmark::DoNotOptimize(ScaleBilevelToGray(gray, pages.bilevel, width, height));
    }
}

void BM_HalveToGray(benchmark::State& state) {
    const CPages& pages = Pages(Dpi(state));
    for (auto _ : state) {
        RasterImage gray;
        benchmark::DoNotOptimize(HalveBilevelToGray(gray, pages.bilevel));
    }
}

// Each Arg reaches the benchmark through Dpi; another resolution added here makes Pages draw and
// keep one more page.
#define CORV_PAGE_BENCHMARK(name) BENCHMARK(name)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)
CORV_PAGE_BENCHMARK(BM_LoadTiffGroup4);
CORV_PAGE_BENCHMARK(BM_SaveTiffGroup4);
CORV_PAGE_BENCHMARK(BM_Binarise);
CORV_PAGE_BENCHMARK(BM_EstimateSkew);
CORV_PAGE_BENCHMARK(BM_ShearRotate);
CORV_PAGE_BENCHMARK(BM_RotateBilevel);
CORV_PAGE_BENCHMARK(BM_RotateGray);
CORV_PAGE_BENCHMARK(BM_RotateQuarter);
CORV_PAGE_BENCHMARK(BM_ScaleToThird);
CORV_PAGE_BENCHMARK(BM_HalveToGray);

}  // namespace
}  // namespace corv
