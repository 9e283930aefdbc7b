// render-pages: lays out a DIZ document as the program does after opening it and draws its pages, one PNG
// picture per page or all pages in one PDF file, so that anyone can see how a score is laid out.
//
//   render-pages <document.diz> <output folder> [--pdf] [--zoom <percent of 1 pixel per 100 page units>]
//
// Pictures are named page-001.png, page-002.png, ...; the PDF is pages.pdf. Output goes only into the folder
// named; the document is read and never written.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "layout/CScorePage.h"
#include "layout/PageRendering.h"
#include "layout/PainterSheets.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "platform/gdi/qt/CPdfSurface.h"

namespace {

using namespace corv;

int Usage() {
    std::fprintf(stderr, "usage: render-pages <document.diz> <output folder> [--pdf] [--zoom <zoom>]\n");
    return 2;
}

std::string PageFileName(int index) {
    std::string number = std::to_string(index + 1);
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
    return "page-" + number + ".png";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const std::filesystem::path input = argv[1];
    const std::filesystem::path folder = argv[2];
    bool pdf = false;
    double zoom = 1.0;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--pdf") {
            pdf = true;
        } else if (option == "--zoom" && i + 1 < argc) {
            char* end = nullptr;
            zoom = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(zoom > 0.05 && zoom <= 10))
                return Usage();
        } else {
            return Usage();
        }
    }

    CStandaloneScoreDocument document;
    CScore score;
    std::string error;
    switch (test::LoadScoreDocument(input, document, score, error)) {
        case test::DocumentLoad::Loaded:
            break;
        case test::DocumentLoad::Unreadable:
            std::fprintf(stderr, "render-pages: cannot read %s: %s\n", input.string().c_str(), error.c_str());
            return 1;
        case test::DocumentLoad::NotAScore:
            std::fprintf(stderr, "render-pages: %s is not a readable score document\n", input.string().c_str());
            return 1;
    }
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (!test::PrepareQtDrawing(CORV_FONT_DIR)) {
        std::fprintf(stderr, "render-pages: the music font in %s cannot be loaded\n", CORV_FONT_DIR);
        return 1;
    }

    test::CPageRenderer renderer(score, zoom);
    if (pdf) {
        const CScorePage* first = score.GetPageAt(0);
        if (!first)
            return 1;
        const std::filesystem::path file = folder / "pages.pdf";
        // The PDF's resolution makes one device pixel of the renderer one PDF dot.
        CPdfSurface surface(file, first->GetWidth() / double{kPageUnitsPerMm},
                            first->GetHeight() / double{kPageUnitsPerMm}, static_cast<int>(9144 * zoom / 100));
        if (!surface.IsOpen()) {
            std::fprintf(stderr, "render-pages: cannot write %s\n", file.string().c_str());
            return 1;
        }
        for (int i = 0; i < score.GetPageCount(); ++i) {
            if (i > 0 && !surface.NewPage())
                return 1;
            renderer.Draw(*score.GetPageAt(i), surface.DeviceContext());
        }
        if (!surface.Finish()) {
            std::fprintf(stderr, "render-pages: cannot write %s\n", file.string().c_str());
            return 1;
        }
        std::printf("%s\n", file.string().c_str());
        return 0;
    }
    for (int i = 0; i < score.GetPageCount(); ++i) {
        const CScorePage& page = *score.GetPageAt(i);
        CImageSurface image(renderer.PixelWidth(page), renderer.PixelHeight(page));
        renderer.Draw(page, image.DeviceContext());
        const std::filesystem::path file = folder / PageFileName(i);
        if (!image.SavePng(file)) {
            std::fprintf(stderr, "render-pages: cannot write %s\n", file.string().c_str());
            return 1;
        }
        std::printf("%s\n", file.string().c_str());
    }
    return 0;
}
