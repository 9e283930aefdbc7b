// The three-class glyph classifiers with their trained tables, measured on the golden crops of tests/data/tri
// (staff spaces and damage that training did not use, written by tools/tri-train): per class the share of crops
// read as their class, and the share of the other glyphs given one of the named classes (a grace note or a jump
// sign where there is none). The figures are printed; one below its limit (the value measured) fails.

#include "ocr/CImage.h"
#include "ocr/CTriClassifier.h"
#include "ocr/TriClassifierTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace corv {
namespace {

struct TCrop {
    char table = 0;  // 's' stem side, 'j' jump sign
    char cls = 0;
    std::unique_ptr<CImage> glyph;
};

// One crop a line: table, class character, width, height, then each row as hexadecimal bytes.
std::vector<TCrop> ReadCrops() {
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/tri/golden.txt");
    std::vector<TCrop> crops;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TCrop crop;
        int width = 0;
        int height = 0;
        fields >> crop.table >> crop.cls >> width >> height;
        if (!fields || width <= 0 || height <= 0)
            continue;
        crop.glyph = std::make_unique<CImage>(width, height);
        crop.glyph->Fill(0);
        for (int y = 0; y < height; ++y) {
            std::string row;
            fields >> row;
            for (int x = 0; x < width && static_cast<std::size_t>(x / 8 * 2 + 1) < row.size(); ++x) {
                const int byte = std::stoi(row.substr(static_cast<std::size_t>(x / 8 * 2), 2), nullptr, 16);
                crop.glyph->SetPixel(x, y, byte & (0x80 >> (x % 8)));
            }
        }
        crops.push_back(std::move(crop));
    }
    return crops;
}

TEST(TriClassifierFiguresTest, TrainedTablesMatchTheirChecksum) {
    EXPECT_EQ(TriTablesChecksum(kStemSideTrained), kStemSideTrained.checksum);
    EXPECT_EQ(TriTablesChecksum(kJumpSignTrained), kJumpSignTrained.checksum);
}

struct TClassFigure {
    char cls;
    double minRead;  // percent of the class's crops read as it
};

TEST(TriClassifierFiguresTest, GoldenCrops) {
    const std::vector<TCrop> crops = ReadCrops();
    ASSERT_GE(crops.size(), 100u);
    ASSERT_LE(crops.size(), 200u);
    struct TTable {
        char table;
        char other;  // the class of glyphs that are none of the named ones
        std::vector<TClassFigure> limits;
        double maxNamedOnOthers;  // percent of the other glyphs given a named class
    };
    // The figures measured (tools/tri-train/README.md).
    const TTable tables[] = {
        {'s', '0', {{'0', 100.0}, {'1', 91.6}, {'2', 93.3}}, 0.0},
        {'j', '0', {{'C', 46.6}, {'S', 96.6}, {'0', 96.6}}, 3.4},
    };
    for (const TTable& t : tables) {
        std::map<char, std::pair<int, int>> read;  // class: read as it, crops
        int others = 0;
        int named = 0;
        for (const TCrop& crop : crops) {
            if (crop.table != t.table)
                continue;
            CTriClassifier classifier;
            if (t.table == 's')
                classifier.InitStemSide();
            else
                classifier.InitJumpSign();
            const char got = classifier.Recognize(*crop.glyph);
            auto& cell = read[crop.cls];
            ++cell.second;
            // A slashed and an unslashed grace note both mean a grace note.
            const bool same = got == crop.cls || (t.table == 's' && crop.cls != '0' && (got == '1' || got == '2'));
            cell.first += same ? 1 : 0;
            if (crop.cls == t.other) {
                ++others;
                named += got != t.other && got != ' ' ? 1 : 0;
            }
        }
        std::printf("%s classifier on golden crops:", t.table == 's' ? "stem-side" : "jump-sign");
        for (const TClassFigure& f : t.limits) {
            const auto cell = read[f.cls];
            const double rate = cell.second ? 100.0 * cell.first / cell.second : 0;
            std::printf("  '%c' %d/%d (%.1f %%)", f.cls, cell.first, cell.second, rate);
            EXPECT_GT(cell.second, 0) << f.cls;
            EXPECT_GE(rate, f.minRead) << f.cls;
        }
        const double namedRate = others ? 100.0 * named / others : 0;
        std::printf("; others given a named class %d/%d (%.1f %%)\n", named, others, namedRate);
        EXPECT_LE(namedRate, t.maxNamedOnOthers);
    }
}

}  // namespace
}  // namespace corv
