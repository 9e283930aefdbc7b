/*
 * Walks a tree of linear two-class models to turn a glyph's features into a label. BuildSvmTree
 * looks a node up by name and builds its children recursively before the node that owns them.
 * Classify compares each node's predicted label with its left value and descends until a leaf
 * answers. Nodes point to their models without owning them, so the model array must outlive the
 * tree.
 */
#include "ocr/CSVM.h"

#include "ocr/SvmTreeShape.h"
#include "ocr/TTextResult.h"

#include <stdexcept>

namespace corv {

CSVM::CSVM(const TSvmModel& model, std::string leftLabel, std::string rightLabel, int leftValue,
           std::unique_ptr<CSVM> leftChild, std::unique_ptr<CSVM> rightChild)
    : m_leftChild(std::move(leftChild)),
      m_rightChild(std::move(rightChild)),
      m_leftLabel(std::move(leftLabel)),
      m_rightLabel(std::move(rightLabel)),
      m_leftValue(leftValue),
      m_rightValue(leftValue == model.label[0] ? model.label[1] : model.label[0]),
      m_model(&model),
      m_kernelValues(static_cast<std::size_t>(model.l)) {}

double CSVM::Kernel(const double* x, int j) const {
    const double* sv = m_model->sv + static_cast<std::ptrdiff_t>(j) * kFeatureCount;
    double sum = 0;
    for (int i = 0; i < kFeatureCount; ++i)
        sum += x[i] * sv[i];
    return sum;
}

double CSVM::Decision(const CVector& features) {
    double x[kFeatureCount];
    for (int i = 0; i < kFeatureCount; ++i)
        x[i] = features.GetAt(i);
    for (int j = 0; j < m_model->l; ++j)
        m_kernelValues[static_cast<std::size_t>(j)] = Kernel(x, j);
    double sum = 0;
    // The rows of label[0] come first, so this loop sums one class and the next loop the other.
    for (int j = 0; j < m_model->nSV[0]; ++j)
        sum += m_model->coef[j] * m_kernelValues[static_cast<std::size_t>(j)];
    for (int j = m_model->nSV[0]; j < m_model->l; ++j)
        sum += m_model->coef[j] * m_kernelValues[static_cast<std::size_t>(j)];
    return sum - m_model->rho;
}

int CSVM::Predict(const CVector& features) {
    return Decision(features) > 0 ? m_model->label[0] : m_model->label[1];
}

std::string CSVM::Classify(const CVector& features) {
    const int p = Predict(features);
    const bool left = p == m_leftValue;
    if (!IsLeaf())
        return left ? m_leftChild->Classify(features) : m_rightChild->Classify(features);
    const std::string& chosen = left ? m_leftLabel : m_rightLabel;
    const std::string& other = left ? m_rightLabel : m_leftLabel;
    // A rejecting leaf still reports its character, so the caller receives the mark followed by
    // the label that was turned down.
    if (!chosen.empty() && chosen[0] == kRejectMark)
        return std::string(1, kRejectMark) + other;
    return chosen;
}

std::unique_ptr<CSVM> BuildSvmTree(const TSvmModel* models, const char* name) {
    const int index = FindSvmNode(name);
    if (index < 0)
        throw std::logic_error("classifier tree names an unknown node");
    // One index picks both shape and model, so models must follow the order of kSvmTreeShape.
    const TSvmNodeShape& shape = kSvmTreeShape[index];
    const TSvmModel& model = models[index];
    if (shape.leftChild == nullptr) {
        // A leaf accepts its label exactly when its decision value is above 0 (model label[0]). The leaf of
        // the letter o keeps the reject mark on its left side.
        const std::string reject(1, kRejectMark);
        // With labels 1 and -1, a decision of 0.4 predicts 1, which is not the left value -1, so
        // Classify returns the right label o; -0.2 selects the reject mark.
        if (std::string(shape.label) == "o")
            return std::make_unique<CSVM>(model, reject, shape.label, model.label[1]);
        return std::make_unique<CSVM>(model, shape.label, reject, model.label[0]);
    }
    auto left = BuildSvmTree(models, shape.leftChild);
    auto right = BuildSvmTree(models, shape.rightChild);
    const int leftValue = shape.positiveGoesLeft ? model.label[0] : model.label[1];
    return std::make_unique<CSVM>(model, shape.leftChild, shape.rightChild, leftValue, std::move(left),
                                  std::move(right));
}

}  // namespace corv
