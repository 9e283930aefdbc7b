#pragma once
// Helpers of the text recognition tests: bilevel images drawn from text rows ('#' ink), filled rectangles,
// and hand-made model tables in which every node's decision is set by the test.

#include "ocr/CImage.h"
#include "ocr/OcrModelTables.h"
#include "ocr/TTextResult.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace corv::test {

// An image of the rows' size with '#' as set pixels.
std::unique_ptr<CImage> ImageFromRows(const std::vector<std::string>& rows);
// A white image of the size with the rectangle (x, y, w, h) set.
std::unique_ptr<CImage> ImageWithBlock(int width, int height, int x, int y, int w, int h);

// Reads a binary PBM (P4) file, ink set; null when it cannot be read.
std::unique_ptr<CImage> ReadPbm(const std::string& path);
// The image placed at (x, y) in a white page of the given size.
std::unique_ptr<CImage> PlaceOnPage(const CImage& image, int pageWidth, int pageHeight, int x, int y);

// A result record with a text, a rectangle and a state.
TTextResult Glyph(const char* text, int left, int top, int right, int bottom, int state = kTextAccepted);

// One crop of the golden set of tests/data/ocr: its file, its kind (glyph, line, reject) and expected text.
struct TGoldenCrop {
    std::string file;
    std::string kind;
    std::string expected;
};
std::vector<TGoldenCrop> ReadGoldenManifest();
// A golden crop's image.
std::unique_ptr<CImage> ReadGoldenCrop(const TGoldenCrop& crop);

// Model tables whose every node has one support vector; a node's decision value is w . x - rho with its
// weights and bias below (all 0 at first: every decision is 0). Envelopes span each feature's full range.
struct CHandMadeTables {
    CHandMadeTables();
    // Makes the named node decide `decision` for every glyph (weights 0, rho = -decision).
    void SetDecision(const char* node, double decision);
    // Sets the decisions of the path from the root to the named leaf so that a glyph reaches it, and the
    // leaf's own decision to accept (+1) or reject (-1); returns the number of inner nodes on the path.
    int RouteTo(const char* leaf, bool accept);
    TOcrModelTables tables;
    std::vector<std::array<double, kFeatureCount>> weights;
    std::vector<TSvmModel> models;
    std::vector<int> envelope;
    double coef[1] = {1.0};
};

}  // namespace corv::test
