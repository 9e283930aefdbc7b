// The classifier tree and the character classifier on hand-made tiny models: which child a decision selects,
// a decision of exactly 0, the reject format, the sharp s, the class envelope, and the tree's shape.
#include "ocr/CCharClassifier.h"

#include "ocr/OcrTestSupport.h"
#include "ocr/SvmTreeShape.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace corv {
namespace {

// Runs hand-made SVM tables through the classifier to pin down how decisions, labels and results
// connect. RouteTo prepares the tables so that an all-zero feature vector ends at a chosen leaf,
// which then accepts or rejects it. ClassifyFeatures reports the outcome as a label, with a star
// in front when rejected, while ClassifyGlyph splits it into text, alternative and state and also
// checks the envelope. The last tests examine the shape of the tree and the trained tables
// themselves.
TEST(CCharClassifierTest, DecisionsDescendToTheLeaf) {
    const struct {
        const char* leaf;
        bool accept;
        const char* expected;
    } cases[] = {{"sd", true, "sd"}, {"7", false, "*7"}, {"1", true, "1"},     {"_I", true, "_I"},
                 {"o", true, "o"},   {"o", false, "*o"}, {"gs", false, "*gs"}, {"a", true, "a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.leaf) + (c.accept ? " accepted" : " rejected"));
        test::CHandMadeTables tables;
        tables.RouteTo(c.leaf, c.accept);
        CCharClassifier classifier(tables.tables);
        EXPECT_EQ(classifier.ClassifyFeatures(CVector(kFeatureCount)), c.expected);
    }
}

TEST(CCharClassifierTest, FullStopTakesThreeModels) {
    test::CHandMadeTables tables;
    EXPECT_EQ(tables.RouteTo("sd", true), 2);
    EXPECT_EQ(tables.RouteTo("1", true), 34);
}

TEST(CCharClassifierTest, DecisionOfZeroTakesTheSecondLabel) {
    // Every decision 0: the root goes left (a positive decision would go right), its left child right, and
    // the leaf of the equals sign rejects.
    test::CHandMadeTables tables;
    CCharClassifier classifier(tables.tables);
    // Only a decision above 0 earns the first label, so exactly 0 gives -1. Which side that means
    // is set per node: here it is left at the root but right one level down.
    EXPECT_EQ(classifier.Root().Predict(CVector(kFeatureCount)), -1);
    EXPECT_EQ(classifier.ClassifyFeatures(CVector(kFeatureCount)), "*st");
}

TEST(CCharClassifierTest, LeafWithTheRejectMarkOnItsLeft) {
    const TSvmModel model{1, {1, -1}, {1, 0}, nullptr, nullptr, 0};
    double weights[kFeatureCount] = {};
    weights[0] = 1;
    const double coef[1] = {1};
    TSvmModel bound = model;
    // The model holds bare pointers, so both local arrays must stay alive as long as the leaf uses
    // them.
    bound.sv = weights;
    bound.coef = coef;
    CSVM leaf(bound, "*", "o", -1);
    CVector features(kFeatureCount);
    features.SetAt(0, 0.5);
    // The product 1 * 1 * 0.5 is positive and gives label 1. As -1 is the label that selects the
    // left side, 1 selects the right one, "o". With feature 0 at 0 the label is -1, and the star
    // on the left turns the answer into "*o".
    EXPECT_EQ(leaf.Classify(features), "o");
    features.SetAt(0, 0);
    EXPECT_EQ(leaf.Classify(features), "*o");
}

// Acceptance replaces this label by a single character, whereas a rejected one stays "*gs" and
// labels such as "sd" pass through unchanged.
TEST(CCharClassifierTest, AcceptedGsIsTheSharpS) {
    test::CHandMadeTables tables;
    tables.RouteTo("gs", true);
    CCharClassifier classifier(tables.tables);
    EXPECT_EQ(classifier.ClassifyFeatures(CVector(kFeatureCount)), std::string(1, kSharpS));
}

TEST(CCharClassifierTest, EnvelopeExcessIsWeighedAgainstTheSpareRange) {
    test::CHandMadeTables tables;
    // Class "1" (row 0), feature 1: minimum 10, maximum 50 (span 40 of a range of 64).
    tables.envelope[1] = 10;
    tables.envelope[kFeatureCount + 1] = 50;
    CCharClassifier classifier(tables.tables);
    CVector features(kFeatureCount);
    features.SetAt(1, 30);
    EXPECT_FALSE(classifier.IsOutsideEnvelope(features, 0, '1'));
    // The divisor 24 is the spare range, 64 - 40, and 183 averages the excess over all features.
    // The tolerated limit lies between this value and the one for 52.
    features.SetAt(1, 60);  // 10 above: 10 / 24 / 183 = 0.0023
    EXPECT_TRUE(classifier.IsOutsideEnvelope(features, 0, '1'));
    features.SetAt(1, 52);  // 2 above: 0.00046
    EXPECT_FALSE(classifier.IsOutsideEnvelope(features, 0, '1'));
    // This label has no envelope row (its class index is -1), so it can never count as outside.
    EXPECT_FALSE(classifier.IsOutsideEnvelope(features, 'g', 's'));
}

// Capitals do not fill a full alphabet: "_Y" is 16 places after "_A", not 24. Rows must therefore
// be looked up by label, not computed from the letter.
TEST(CCharClassifierTest, ClassIndicesFollowTheEnvelopeOrder) {
    const std::map<std::string, int> cases = {{"1", 0},   {"9", 8},   {"a", 9},   {"z", 34}, {"_A", 35},
                                              {"_Y", 51}, {"sa", 52}, {"st", 65}, {"gs", -1}};
    for (const auto& [label, index] : cases)
        EXPECT_EQ(ClassIndexOfLabel(label.c_str()), index) << label;
}

TEST(CCharClassifierTest, LabelsBecomeTheirCharacters) {
    const std::map<std::string, std::string> cases = {{"_A", "A"}, {"sa", "'"}, {"sd", "."}, {"sm", "-"},
                                                      {"st", "="}, {"ss", "/"}, {"7", "7"},  {"q", "q"}};
    for (const auto& [label, text] : cases)
        EXPECT_EQ(CCharClassifier::LabelToText(label), text) << label;
}

TEST(CCharClassifierTest, ClassifyGlyphStates) {
    const auto image = test::ImageWithBlock(20, 30, 5, 2, 6, 26);
    CNormalizedPictureInterface picture;
    picture.Attach(image.get(), {0, 0, 20, 30}, 0, 0);
    CGlyphFeatureExtractor extractor;
    extractor.SetPicture(&picture);
    extractor.Compute(0);
    // Same 20 by 30 size as the picture window but shifted by (1, 2), so left 1 and bottom 32
    // prove that the result takes its position from this rectangle.
    const TRect rect{1, 2, 21, 32};

    test::CHandMadeTables accepted;
    accepted.RouteTo("_B", true);
    CCharClassifier classifier(accepted.tables);
    TTextResult result = classifier.ClassifyGlyph(extractor, rect);
    EXPECT_EQ(result.text, "B");
    EXPECT_EQ(result.state, kTextAccepted);
    EXPECT_EQ(result.left, 1);
    EXPECT_EQ(result.bottom, 32);

    test::CHandMadeTables rejected;
    rejected.RouteTo("5", false);
    result = CCharClassifier(rejected.tables).ClassifyGlyph(extractor, rect);
    EXPECT_EQ(result.text, "*");
    EXPECT_EQ(result.alternative, "5");
    EXPECT_EQ(result.state, kTextRejected);

    test::CHandMadeTables outside;
    outside.RouteTo("sl", true);
    // Each class owns two rows of the envelope, minimum first and maximum second, hence the
    // doubled index here and the row + 1 below.
    const int row = 2 * ClassIndexOfLabel("sl");
    outside.envelope[static_cast<std::size_t>((row + 1) * kFeatureCount + 1)] = 0;  // no vertical run allowed
    result = CCharClassifier(outside.tables).ClassifyGlyph(extractor, rect);
    EXPECT_EQ(result.text, "*");
    EXPECT_EQ(result.alternative, "sl");
    EXPECT_EQ(result.state, kTextOutsideEnvelope);
}

TEST(CCharClassifierTest, TreeShape) {
    std::set<std::string> children;
    int leaves = 0;
    for (const TSvmNodeShape& node : kSvmTreeShape) {
        if (node.leftChild == nullptr) {
            ++leaves;
            continue;
        }
        // A failed insert means that two parents share a child, which would make the structure no
        // longer a tree.
        EXPECT_TRUE(children.insert(node.leftChild).second) << node.leftChild;
        EXPECT_TRUE(children.insert(node.rightChild).second) << node.rightChild;
        EXPECT_GE(FindSvmNode(node.leftChild), 0);
        EXPECT_GE(FindSvmNode(node.rightChild), 0);
    }
    EXPECT_EQ(leaves, 67);
    // Each inner node adds two children and every node but the root is a child once. With 67
    // leaves there are 66 inner nodes, so 132 children and 133 nodes.
    EXPECT_EQ(children.size(), static_cast<std::size_t>(kSvmNodeCount - 1));
    EXPECT_EQ(children.count(kSvmRootName), 0u);
    // The root's left subtree holds only the hyphen-minus and the equals sign.
    const TSvmNodeShape& left = kSvmTreeShape[FindSvmNode(kSvmTreeShape[FindSvmNode(kSvmRootName)].leftChild)];
    EXPECT_STREQ(left.leftChild, "sm");
    EXPECT_STREQ(left.rightChild, "st");
    test::CHandMadeTables tables;
    EXPECT_EQ(tables.RouteTo("_I", true), 34);
    EXPECT_EQ(tables.RouteTo("_H", true), 34);
}

// Weights and envelope enter one checksum, so a changed value in either table fails here even
// though the hand-made models above would not notice.
TEST(CCharClassifierTest, TrainedTablesMatchTheirChecksum) {
    EXPECT_EQ(ComputeTablesChecksum(kTrainedNodeWeights, kTrainedEnvelope), kTrainedTablesChecksum);
}

}  // namespace
}  // namespace corv
