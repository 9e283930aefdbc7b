// painter-gallery: draws the painting tests' sheets (measure, lines, chord diagram, page) through the score
// painter onto offscreen images and writes them as PNG pictures, so that anyone can look at what the painter
// draws. With a score, its score sheets instead: the document's pages laid out as the program lays them out,
// one picture a page, with the outlines of the layout boxes and the drag handles on request.
//
//   painter-gallery [output folder] [--score <document.diz> [--boxes] [--handles] [--zoom <zoom>]]
//
// The folder defaults to the current one; score sheets are named score-001.png, score-002.png, ...

#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/PageRendering.h"
#include "layout/PainterSheets.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "platform/gdi/qt/CImageSurface.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace corv;

// Runs draw once, before the image is saved, so a caller's lambda may capture its locals by
// reference. The path goes to standard output only after the picture is saved; a failure goes to
// standard error and comes back as false, leaving the caller to decide whether to go on.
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

// Returns the exit status 2 for main to pass on, which sets a wrong command line apart from a
// failed run, which gives 1.
int Usage() {
    std::fprintf(
        stderr, "usage: painter-gallery [output folder] [--score <document.diz> [--boxes] [--handles] [--zoom <z>]]\n");
    return 2;
}

// What the command line asks of the score sheets. An empty document means that no score was named,
// and main then draws the test sheets instead.
struct TScoreSheets {
    std::filesystem::path document;
    bool boxes = false;
    bool handles = false;
    double zoom = 1.0;
};

// Takes a page index from 0: 0 gives score-001.png and 11 gives score-012.png. From index 999 on
// the number has four digits and gets no zeros; the size test keeps the unsigned subtraction from
// wrapping round there.
std::string SheetName(int page) {
    std::string number = std::to_string(page + 1);
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
    return "score-" + number + ".png";
}

int WriteScoreSheets(const std::filesystem::path& folder, const TScoreSheets& sheets) {
    CStandaloneScoreDocument document;
    CScore score;
    std::string error;
    if (test::LoadScoreDocument(sheets.document, document, score, error) != test::DocumentLoad::Loaded) {
        std::fprintf(stderr, "painter-gallery: %s is not a readable score document %s\n",
                     sheets.document.string().c_str(), error.c_str());
        return 1;
    }
    // Built only once the score is loaded. The picture sizes and the drawing below both come from
    // this renderer, so they share one zoom.
    test::CPageRenderer renderer(score, sheets.zoom);
    bool ok = true;
    for (int i = 0; i < score.GetPageCount(); ++i) {
        const CScorePage& page = *score.GetPageAt(i);
        // The &= still calls Write after an earlier failure, so one page that cannot be saved does
        // not hold back the rest but still makes the exit status 1.
        ok &= Write(folder / SheetName(i), renderer.PixelWidth(page), renderer.PixelHeight(page),
                    [&](CDeviceContext& dc) {
                        // The page goes first, so that the outlines and handles lie on top of it.
                        renderer.Draw(page, dc);
                        if (sheets.boxes)
                            renderer.DrawBoxOutlines(page, dc);
                        if (sheets.handles)
                            renderer.DrawHandles(page, dc);
                    });
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder = ".";
    bool folderGiven = false;
    TScoreSheets sheets;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // The next argument is taken as the path whatever it looks like. A --score at the very end
        // fails the count test, falls through the branches and ends in the usage message.
        if (option == "--score" && i + 1 < argc) {
            sheets.document = argv[++i];
        } else if (option == "--boxes") {
            sheets.boxes = true;
        } else if (option == "--handles") {
            sheets.handles = true;
        } else if (option == "--zoom" && i + 1 < argc) {
            char* end = nullptr;
            sheets.zoom = std::strtod(argv[++i], &end);
            // Here argv[i] is already the value. The tests refuse text with no number, a number
            // with a tail such as 2x, and values outside the range; 0.05 itself is refused and 10
            // is allowed. Negating the range test also refuses NaN, for which both comparisons are
            // false.
            if (end == argv[i] || *end != '\0' || !(sheets.zoom > 0.05 && sheets.zoom <= 10))
                return Usage();
        } else if (!option.starts_with("--") && !folderGiven) {
            // Only the first bare argument names the folder; a second one ends in the usage
            // message.
            folder = option;
            folderGiven = true;
        } else {
            return Usage();
        }
    }
    if (sheets.document.empty() && (sheets.boxes || sheets.handles))
        return Usage();
    std::error_code error;
    // The error is not looked at here: if the folder cannot be made, saving the pictures into it
    // fails and Write reports that.
    std::filesystem::create_directories(folder, error);
    // Has to come before both kinds of sheets, since each draws through Qt.
    if (!test::PrepareQtDrawing(CORV_FONT_DIR)) {
        std::fprintf(stderr, "painter-gallery: the music font in %s cannot be loaded\n", CORV_FONT_DIR);
        return 1;
    }
    if (!sheets.document.empty())
        return WriteScoreSheets(folder, sheets);
    // Each sheet lives in its own block and is released before the next is made. As with the score
    // pages, a failed sheet does not stop the later ones.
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
        // Declared outside the lambda, so the pool outlives the drawing that fills or uses it.
        CDragHandlePool handles;
        ok &= Write(folder / "page-sheet.png", test::kPageSheetWidth, test::kPageSheetHeight,
                    [&](CDeviceContext& dc) { test::DrawPageSheet(sheet, dc, handles); });
    }
    return ok ? 0 : 1;
}
