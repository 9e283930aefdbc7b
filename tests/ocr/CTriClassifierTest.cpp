// The three-class glyph classifier: the scoring rule (a class wins only above 0, the lower class on a tie, the
// second class kept), the range map of the features, and both configurations read through a glyph image.

#include "ocr/CTriClassifier.h"

#include "ocr/CImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace corv {
namespace {

// Tables under which each class scores its own feature: class j the value of feature j, less its bias.
TTriTables Identity(const std::array<double, 3>& bias, char noClass) {
    TTriTables t;
    t.scale.fill(1.0);
    t.offset.fill(0.0);
    for (int j = 0; j < 3; ++j)
        t.weights[static_cast<std::size_t>(3 * j + j)] = 1.0;
    t.bias = bias;
    t.classes = {'a', 'b', 'c'};
    t.noClass = noClass;
    return t;
}

CVector Features(double f0, double f1, double f2) {
    CVector v(kFeatureCount);
    v.SetAt(0, f0);
    v.SetAt(1, f1);
    v.SetAt(2, f2);
    return v;
}

TEST(CTriClassifierTest, TheBestClassAboveZeroWinsAndTheLowerOnATie) {
    const struct {
        double s0, s1, s2;
        int best;
        int second;
        char character;
    } cases[] = {
        {0.5, 2.0, 1.0, 1, 2, 'b'},     {0.0, 0.0, 0.0, -1, -1, '#'},  // nothing above 0
        {-1.0, -0.5, 0.0, -1, -1, '#'},                                // all at or below 0
        {1.5, 1.5, 0.2, 0, 1, 'a'},                                    // a tie keeps the lower class, the other second
        {0.2, 1.5, 1.5, 1, 2, 'b'},                                    // the equal third score becomes the second class
        {3.0, 2.0, 1.0, 0, 1, 'a'},     {0.0, 0.0, 0.7, 2, -1, 'c'},
    };
    CTriClassifier classifier;
    classifier.InitTables(Identity({0, 0, 0}, '#'));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s0 << " " << c.s1 << " " << c.s2);
        const int best = classifier.Classify(Features(c.s0, c.s1, c.s2));
        EXPECT_EQ(best, c.best);
        EXPECT_EQ(classifier.SecondClass(), c.second);
        EXPECT_EQ(classifier.CharacterOf(best), c.character);
        EXPECT_DOUBLE_EQ(classifier.BestScore(), best < 0 ? 0.0 : std::max({c.s0, c.s1, c.s2}));
    }
}

TEST(CTriClassifierTest, TheBiasIsTakenFromEachScore) {
    CTriClassifier classifier;
    classifier.InitTables(Identity({1.0, -0.5, 0.0}, '#'));
    // Scores 0.5 - 1, 0 + 0.5, 0.2: class 1.
    EXPECT_EQ(classifier.Classify(Features(0.5, 0.0, 0.2)), 1);
    EXPECT_DOUBLE_EQ(classifier.BestScore(), 0.5);
}

TEST(CTriClassifierTest, FeaturesAreMappedFromTheirObservedRangeOntoZeroToOne) {
    double scale = 0;
    double offset = 0;
    CTriClassifier::MapRange(11, 34, scale, offset);
    EXPECT_DOUBLE_EQ(11 * scale + offset, 0.0);
    EXPECT_DOUBLE_EQ(34 * scale + offset, 1.0);
    // The stem-side configuration maps its first three features from 11..34, 31..64 and 4..64.
    CTriClassifier classifier;
    classifier.InitStemSide();
    EXPECT_EQ(classifier.CharacterOf(-1), ' ');
    classifier.Classify(Features(34, 31, 34));
    EXPECT_DOUBLE_EQ(classifier.NormalisedFeatures().GetAt(0), 1.0);
    EXPECT_DOUBLE_EQ(classifier.NormalisedFeatures().GetAt(1), 0.0);
    EXPECT_DOUBLE_EQ(classifier.NormalisedFeatures().GetAt(2), 0.5);
    classifier.InitJumpSign();
    EXPECT_EQ(classifier.CharacterOf(-1), '0');
    classifier.Classify(Features(51, 41, 64));
    EXPECT_DOUBLE_EQ(classifier.NormalisedFeatures().GetAt(0), 0.5);
    EXPECT_DOUBLE_EQ(classifier.NormalisedFeatures().GetAt(1), 0.5);
    EXPECT_DOUBLE_EQ(classifier.NormalisedFeatures().GetAt(2), 1.0);
}

TEST(CTriClassifierTest, BothConfigurationsReadAGlyphImageAsOneOfTheirCharacters) {
    CImage glyph(24, 40);
    for (int y = 2; y < 38; ++y)
        for (int x = 10; x < 13; ++x)
            glyph.SetPixel(x, y, 1);
    for (int y = 30; y < 38; ++y)
        for (int x = 2; x < 13; ++x)
            glyph.SetPixel(x, y, 1);
    CTriClassifier stemSide;
    stemSide.InitStemSide();
    const char side = stemSide.Recognize(glyph);
    EXPECT_NE(std::string("012 ").find(side), std::string::npos) << side;
    CTriClassifier jump;
    jump.InitJumpSign();
    const char sign = jump.Recognize(glyph);
    EXPECT_NE(std::string("CS0").find(sign), std::string::npos) << sign;
    // An empty image is no jump sign.
    CImage empty(10, 10);
    EXPECT_EQ(jump.Recognize(empty), '0');
}

}  // namespace
}  // namespace corv
