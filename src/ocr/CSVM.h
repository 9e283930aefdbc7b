#pragma once
// One node of the classifier tree: a linear two-class model whose decision sends a glyph's features to the
// left or the right child, or, in a leaf, accepts the leaf's character label or rejects it. A node owns its
// children and its scratch kernel values, so a tree serves one thread at a time; the model records are shared
// constant data.

#include "ocr/CGlyphFeatureExtractor.h"

#include <memory>
#include <string>
#include <vector>

namespace corv {

// The trained data of one two-class model: l support vectors of kFeatureCount values each (the rows of
// label[0] first), one coefficient each, and the bias rho. dec = sum coef[j] * <x, SV[j]> - rho.
struct TSvmModel {
    int l = 0;
    int label[2] = {1, -1};
    int nSV[2] = {0, 0};
    const double* sv = nullptr;    // l * kFeatureCount values
    const double* coef = nullptr;  // l values
    double rho = 0;
};

class CSVM {
public:
    // An inner node (both children set) or a leaf (no children). leftValue is the model label that selects
    // the left child or, in a leaf, the left label. Throws std::bad_alloc when memory runs out.
    CSVM(const TSvmModel& model, std::string leftLabel, std::string rightLabel, int leftValue,
         std::unique_ptr<CSVM> leftChild = nullptr, std::unique_ptr<CSVM> rightChild = nullptr);
    virtual ~CSVM() = default;

    CSVM(const CSVM&) = delete;
    CSVM& operator=(const CSVM&) = delete;

    // Dot product of the features x with support vector j.
    double Kernel(const double* x, int j) const;
    // The decision value for the features.
    double Decision(const CVector& features);
    // label[0] when the decision value is above 0, label[1] otherwise (0 included).
    int Predict(const CVector& features);
    // Descends from this node: a leaf's chosen label, or the reject mark followed by its other label.
    std::string Classify(const CVector& features);

    bool IsLeaf() const { return m_leftChild == nullptr; }
    CSVM* LeftChild() const { return m_leftChild.get(); }
    CSVM* RightChild() const { return m_rightChild.get(); }
    const std::string& LeftLabel() const { return m_leftLabel; }
    const std::string& RightLabel() const { return m_rightLabel; }

private:
    std::unique_ptr<CSVM> m_leftChild;
    std::unique_ptr<CSVM> m_rightChild;
    std::string m_leftLabel;
    std::string m_rightLabel;
    int m_leftValue = 0;
    int m_rightValue = 0;
    const TSvmModel* m_model;
    std::vector<double> m_kernelValues;
};

// Builds the subtree of the named node (kSvmTreeShape) bound to models[node index]. In inner nodes the labels
// name the children; leaves answer their label or the reject mark. Throws std::bad_alloc.
std::unique_ptr<CSVM> BuildSvmTree(const TSvmModel* models, const char* name);

}  // namespace corv
