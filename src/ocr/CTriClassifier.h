#pragma once
// A linear classifier of one glyph into three classes over the 183 glyph features: what a small glyph left of a
// stem is (no grace note, or one of two kinds of grace note) and whether a candidate jump sign is a coda, a segno
// or anything else. Each feature is mapped by its observed range onto 0..1, each class scores the weighted sum of
// the mapped features less its bias, and the class with the highest score above 0 wins (the lower class on a
// tie). Made on the caller's stack for one glyph; nothing is shared.

#include "ocr/CGlyphFeatureExtractor.h"
#include "ocr/CPictureInterface.h"

#include <array>

namespace corv {

class CImage;

// The tables of one configuration: per feature its scale and offset, per class its bias, the weights feature by
// feature (the three class weights of feature 0, then of feature 1, ...), the class characters and the character
// for a glyph no class scores above 0.
struct TTriTables {
    std::array<double, kFeatureCount> scale{};
    std::array<double, kFeatureCount> offset{};
    std::array<double, 3> bias{};
    std::array<double, 3 * kFeatureCount> weights{};
    std::array<char, 3> classes{};
    char noClass = ' ';
};

class CTriClassifier : public CNormalizedPictureInterfaceOld {
public:
    CTriClassifier();
    CTriClassifier(const CTriClassifier&) = delete;
    CTriClassifier& operator=(const CTriClassifier&) = delete;

    // The glyph left of a stem: '0' no grace note, '1' and '2' a grace note; a space when no class wins.
    void InitStemSide();
    // A candidate jump sign: 'C' coda, 'S' segno, '0' anything else (also when no class wins).
    void InitJumpSign();
    // The two configurations' tables as Init copies them.
    static const TTriTables& StemSideTables();
    static const TTriTables& JumpSignTables();
    // Any other tables (a trained set, or a test's).
    void InitTables(const TTriTables& tables);

    // The class character of the whole image, or the no-class character.
    char Recognize(const CImage& glyph);
    // The best class of the features (-1 when no score is above 0); keeps the best score, the second class and
    // the mapped features.
    int Classify(const CVector& features);

    char CharacterOf(int cls) const { return cls < 0 || cls > 2 ? m_tables.noClass : m_tables.classes[cls]; }
    double BestScore() const { return m_bestScore; }
    int SecondClass() const { return m_secondClass; }
    const CVector& NormalisedFeatures() const { return m_normalised; }
    // The raw features of the glyph Recognize read last.
    const CVector& Features() const { return m_features; }

    // The scale and offset that map [min, max] onto [0, 1].
    static void MapRange(double min, double max, double& scale, double& offset);

private:
    CGlyphFeatureExtractor m_extractor;
    TTriTables m_tables;
    CVector m_features;
    CVector m_normalised;
    double m_bestScore = 0;
    int m_secondClass = -1;
};

}  // namespace corv
