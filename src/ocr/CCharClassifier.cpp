/*
 * Turns the image features of one glyph into text with a tree of classifiers and checks the answer
 * against the value ranges of its class. ClassifyGlyph drives the work: it fills the shared
 * feature vector, gets a label from the tree, rejects it or translates it, and leaves the outcome
 * in m_current. A rejected glyph keeps the doubtful label as its alternative.
 */
#include "ocr/CCharClassifier.h"

#include "ocr/SvmTreeShape.h"

#include <algorithm>
#include <cstring>

namespace corv {

namespace {

// Punctuation codes of the leaf labels "s?" and the marks they stand for.
constexpr const char* kPunctuationCodes = "adefhijlmnqrst";
constexpr const char* kPunctuationMarks = "'.!%#:;(-&?)/=";

}  // namespace

// Only a pointer to the tables is kept, so they must outlive the classifier.
CCharClassifier::CCharClassifier(const TOcrModelTables& tables)
    : m_tables(&tables), m_root(BuildSvmTree(tables.models, kSvmRootName)), m_features(kFeatureCount) {}

std::string CCharClassifier::ClassifyFeatures(const CVector& features) {
    std::string result = m_root->Classify(features);
    // Labels of two or more characters starting with g or G all become the one sharp s character.
    if (result.size() > 1 && (result[0] == 'g' || result[0] == 'G'))
        result = std::string(1, kSharpS);
    return result;
}

bool CCharClassifier::IsOutsideEnvelope(const CVector& features, char first, char second) const {
    if (first == 'g')
        return false;
    char label[3] = {0, 0, 0};
    if (first == 0) {
        label[0] = second;
    } else {
        label[0] = first;
        label[1] = second;
    }
    const int c = ClassIndexOfLabel(label);
    if (c < 0)
        return false;
    // Each class has two rows of kFeatureCount integers, minima then maxima, so class 3 starts at
    // row 6.
    const int* minima = m_tables->envelope + static_cast<std::ptrdiff_t>(2 * c) * kFeatureCount;
    const int* maxima = minima + kFeatureCount;
    double sum = 0;
    for (int i = 0; i < kFeatureCount; ++i) {
        const double value = features.GetAt(i);
        // At most one of the two terms is above 0. With limits 10 to 30, a range of 100 and a
        // value of 44, the excess 14 is divided by the spare 80 and adds 0.175.
        const double excess = std::max(0.0, value - maxima[i]) + std::max(0.0, minima[i] - value);
        const int spare = m_tables->range[i] - (maxima[i] - minima[i]);
        if (excess > 0 && spare > 0)
            sum += excess / spare;
    }
    return sum / kFeatureCount >= 0.001;
}

std::string CCharClassifier::LabelToText(const std::string& label) {
    if (label.size() == 2 && label[0] == '_')
        return label.substr(1);
    // The code's place in the first table picks the mark in the second: "sq" has index 10 and
    // gives "?".
    if (label.size() == 2 && label[0] == 's') {
        const char* p = std::strchr(kPunctuationCodes, label[1]);
        if (p != nullptr)
            return std::string(1, kPunctuationMarks[p - kPunctuationCodes]);
    }
    return label;
}

// The returned reference is to m_current, which the next call overwrites.
const TTextResult& CCharClassifier::ClassifyGlyph(CGlyphFeatureExtractor& extractor, const TRect& rect) {
    extractor.WriteVector(kFeatureCount, m_features, &m_rawWidth, &m_rawHeight);
    const std::string label = ClassifyFeatures(m_features);
    m_current.text = label;
    m_current.left = rect.left;
    m_current.top = rect.top;
    m_current.right = rect.right;
    m_current.bottom = rect.bottom;
    if (label.size() == 1 && label[0] == kSharpS) {
        m_current.alternative.clear();
        m_current.state = kTextAccepted;
        return m_current;
    }
    if (!label.empty() && label[0] == kRejectMark) {
        m_current.state = kTextRejected;
    } else if (!label.empty()) {
        const char first = label.size() >= 2 ? label[0] : 0;
        const char second = label.size() >= 2 ? label[1] : label[0];
        if (IsOutsideEnvelope(m_features, first, second)) {
            m_current.text = std::string(1, kRejectMark) + label;
            m_current.state = kTextOutsideEnvelope;
        }
    }
    if (!m_current.text.empty() && m_current.text[0] == kRejectMark) {
        m_current.alternative = m_current.text.substr(1);
        m_current.text = std::string(1, kRejectMark);
        return m_current;
    }
    m_current.text = LabelToText(label);
    m_current.alternative.clear();
    m_current.state = kTextAccepted;
    return m_current;
}

}  // namespace corv
