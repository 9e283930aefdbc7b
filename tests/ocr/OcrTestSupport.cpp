/*
 * Supplies the inputs of the recognition tests: bilevel images drawn in memory or read from disk,
 * the list of golden crops, and model tables whose answers a test dictates. Crops flow from the
 * manifest through ReadGoldenCrop to ReadPbm, both under CORV_TEST_DATA_DIR. CHandMadeTables first
 * makes every node neutral; SetDecision and RouteTo then change single nodes through their bias
 * alone.
 */
#include "ocr/OcrTestSupport.h"

#include "ocr/SvmTreeShape.h"

#include <fstream>
#include <sstream>
#include <string>

namespace corv::test {

// The first row sets the width, so the other rows must be at least as long. No rows give a 0 x 0
// image.
std::unique_ptr<CImage> ImageFromRows(const std::vector<std::string>& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = height == 0 ? 0 : static_cast<int>(rows.front().size());
    auto image = std::make_unique<CImage>(width, height);
    image->Fill(0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->SetPixel(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#' ? 1 : 0);
    return image;
}

std::unique_ptr<CImage> ImageWithBlock(int width, int height, int x, int y, int w, int h) {
    auto image = std::make_unique<CImage>(width, height);
    image->Fill(0);
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            image->SetPixel(i, j, 1);
    return image;
}

std::unique_ptr<CImage> ReadPbm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    if (!(in >> magic >> width >> height) || magic != "P4" || width <= 0 || height <= 0)
        return nullptr;
    // Extraction leaves the one whitespace byte after the height in the stream. Just that byte is
    // skipped, because pixel data may itself begin with a byte that looks like white space.
    in.get();
    auto image = std::make_unique<CImage>(width, height);
    image->Fill(0);
    // Each row is padded to whole bytes: width 10 takes (10 + 7) / 8 = 2 bytes.
    const int rowBytes = (width + 7) / 8;
    std::vector<char> row(static_cast<std::size_t>(rowBytes));
    for (int y = 0; y < height; ++y) {
        if (!in.read(row.data(), rowBytes))
            return nullptr;
        // The leftmost pixel is the top bit: x = 10 reads byte 1 with the mask 0x80 >> 2 = 0x20.
        for (int x = 0; x < width; ++x)
            if ((static_cast<unsigned char>(row[static_cast<std::size_t>(x / 8)]) & (0x80 >> (x % 8))) != 0)
                image->SetPixel(x, y, 1);
    }
    return image;
}

std::unique_ptr<CImage> PlaceOnPage(const CImage& image, int pageWidth, int pageHeight, int x, int y) {
    auto page = std::make_unique<CImage>(pageWidth, pageHeight);
    page->Fill(0);
    page->Blit(x, y, image);
    return page;
}

TTextResult Glyph(const char* text, int left, int top, int right, int bottom, int state) {
    TTextResult g;
    g.text = text;
    g.left = left;
    g.top = top;
    g.right = right;
    g.bottom = bottom;
    g.state = state;
    return g;
}

std::vector<TGoldenCrop> ReadGoldenManifest() {
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/ocr/golden.tsv");
    std::vector<TGoldenCrop> crops;
    std::string line;
    // A file that can't be opened yields an empty list, not an error, so callers have to check the
    // size.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        TGoldenCrop crop;
        std::getline(fields, crop.file, '\t');
        std::getline(fields, crop.kind, '\t');
        std::getline(fields, crop.expected, '\t');
        crops.push_back(crop);
    }
    return crops;
}

std::unique_ptr<CImage> ReadGoldenCrop(const TGoldenCrop& crop) {
    return ReadPbm(std::string(CORV_TEST_DATA_DIR) + "/ocr/" + crop.file);
}

// The tables hold raw pointers into this object's vectors and coef. The vectors are therefore
// sized once here and must not grow later, and a copied object would still point at the original's
// storage.
CHandMadeTables::CHandMadeTables()
    : weights(kSvmNodeCount), models(kSvmNodeCount), envelope(2 * kClassCount * kFeatureCount) {
    for (int i = 0; i < kSvmNodeCount; ++i) {
        weights[static_cast<std::size_t>(i)].fill(0.0);
        TSvmModel& model = models[static_cast<std::size_t>(i)];
        model.l = 1;
        model.nSV[0] = 1;
        model.sv = weights[static_cast<std::size_t>(i)].data();
        model.coef = coef;
    }
    for (int c = 0; c < kClassCount; ++c)
        for (int f = 0; f < kFeatureCount; ++f) {
            // Each class has two rows, lower bounds then upper bounds: class 3 uses rows 6 and 7.
            envelope[static_cast<std::size_t>((2 * c) * kFeatureCount + f)] = 0;
            envelope[static_cast<std::size_t>((2 * c + 1) * kFeatureCount + f)] =
                kFeatureRange[static_cast<std::size_t>(f)];
        }
    tables.models = models.data();
    tables.envelope = envelope.data();
    tables.range = kFeatureRange.data();
}

void CHandMadeTables::SetDecision(const char* node, double decision) {
    models[static_cast<std::size_t>(FindSvmNode(node))].rho = -decision;
}

// Climbs from the leaf: finds the node that has the current one as a child, sets its decision, and
// repeats until no node does, which is the root. Nodes off the path keep their decisions.
int CHandMadeTables::RouteTo(const char* leaf, bool accept) {
    SetDecision(leaf, accept ? 1 : -1);
    int depth = 0;
    std::string child = leaf;
    for (bool found = true; found;) {
        found = false;
        for (const TSvmNodeShape& node : kSvmTreeShape) {
            // Skipping nodes without children first also keeps the string comparison away from a
            // null name.
            if (node.leftChild == nullptr || (child != node.leftChild && child != node.rightChild))
                continue;
            const bool wantLeft = child == node.leftChild;
            // To go right at a node whose positive side is left, false == true fails and the
            // decision becomes -1.
            SetDecision(node.name, wantLeft == node.positiveGoesLeft ? 1 : -1);
            child = node.name;
            ++depth;
            found = true;
            break;
        }
    }
    return depth;
}

}  // namespace corv::test
