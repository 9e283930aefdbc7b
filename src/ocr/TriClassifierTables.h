#pragma once
// The trained tables of the two three-class glyph classifiers (TriClassifierTables.generated.cpp, written by
// tools/tri-train): per feature its scale and offset, the weights feature by feature (the three class weights of
// feature 0, then of feature 1, ...), and a checksum over those values. The biases, the classes and the ranges
// of the first three features are fixed by the classifier itself and the tool trains around them.

#include "ocr/CGlyphFeatureExtractor.h"

#include <array>
#include <cstdint>

namespace corv {

struct TTriTrained {
    std::array<double, kFeatureCount> scale;
    std::array<double, kFeatureCount> offset;
    std::array<double, 3 * kFeatureCount> weights;
    std::uint32_t checksum;
};

// The glyph left of a stem: class 0 no grace note, 1 a grace note with an unslashed stem, 2 a slashed one.
extern const TTriTrained kStemSideTrained;
// A candidate jump sign: class 0 coda, 1 segno, 2 anything else.
extern const TTriTrained kJumpSignTrained;

// FNV-1a over the bytes of the scales, offsets and weights in that order, as the tool computes it.
std::uint32_t TriTablesChecksum(const TTriTrained& tables);

}  // namespace corv
