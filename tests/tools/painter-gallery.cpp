// painter-gallery: draws the painting tests' sheets (measure, lines, chord diagram, page) through the score
// painter onto offscreen images and writes them as PNG pictures, so that anyone can look at what the painter
// draws.
//
//   painter-gallery [output folder]     (default: the current folder)

#include "layout/CLayoutPool.h"
#include "layout/PainterSheets.h"
#include "platform/gdi/qt/CImageSurface.h"

#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

using namespace corv;

bool Write(const std::filesystem::path& file, int width, int height, const std::function<void(CDeviceContext&)>& draw) {
    CImageSurface image(width, height);
    draw(image.DeviceContext());
    if (!image.SavePng(file)) {
        std::fprintf(stderr, "painter-gallery: cannot write %s\n", file.string().c_str());
        return false;
    }
    std::printf("%s\n", file.string().c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: painter-gallery [output folder]\n");
        return 2;
    }
    const std::filesystem::path folder = argc == 2 ? argv[1] : ".";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!test::PrepareQtDrawing(CORV_FONT_DIR)) {
        std::fprintf(stderr, "painter-gallery: the music font in %s cannot be loaded\n", CORV_FONT_DIR);
        return 1;
    }
    bool ok = true;
    {
        test::TSheet sheet(test::kMeasureSheetWidth, test::kMeasureSheetHeight, 2);
        ok &= Write(folder / "measure-sheet.png", test::kMeasureSheetWidth, test::kMeasureSheetHeight,
                    [&](CDeviceContext& dc) { test::DrawMeasureSheet(sheet, dc); });
    }
    {
        test::TSheet sheet(test::kLinesSheetWidth, test::kLinesSheetHeight, 2);
        ok &= Write(folder / "lines-sheet.png", test::kLinesSheetWidth, test::kLinesSheetHeight,
                    [&](CDeviceContext& dc) { test::DrawLinesSheet(sheet, dc); });
    }
    {
        test::TSheet sheet(test::kChordSheetWidth, test::kChordSheetHeight, 1);
        ok &= Write(folder / "chord-sheet.png", test::kChordSheetWidth, test::kChordSheetHeight,
                    [&](CDeviceContext& dc) { test::DrawChordSheet(sheet, dc); });
    }
    {
        test::TSheet sheet(600, 800, 3, 1);
        CDragHandlePool handles;
        ok &= Write(folder / "page-sheet.png", test::kPageSheetWidth, test::kPageSheetHeight,
                    [&](CDeviceContext& dc) { test::DrawPageSheet(sheet, dc, handles); });
    }
    return ok ? 0 : 1;
}
