#pragma once
// The character classifier: the 183 features of one glyph, the tree of linear models, the class envelope and
// the reject mark. It builds its own tree over shared constant model tables, so one classifier serves one
// thread. Texts are 8-bit strings in the Windows-1252 code page (the sharp s is the one byte 0xDF).

#include "ocr/CGlyphFeatureExtractor.h"
#include "ocr/CSVM.h"
#include "ocr/OcrModelTables.h"
#include "ocr/TTextResult.h"

#include <memory>
#include <string>

namespace corv {

constexpr char kSharpS = '\xDF';

class CCharClassifier {
public:
    // Builds the whole tree over `tables` (the trained tables unless a test hands its own). Throws
    // std::bad_alloc when memory runs out.
    explicit CCharClassifier(const TOcrModelTables& tables = TrainedModelTables());

    // The root's answer; a leaf label "gs" becomes the sharp s.
    std::string ClassifyFeatures(const CVector& features);
    // Whether the features are implausible for the label (first, second: its two characters, or 0 and the
    // single character of a one-character label).
    bool IsOutsideEnvelope(const CVector& features, char first, char second) const;
    // Classifies the glyph the extractor has computed; rect becomes the result's rectangle.
    const TTextResult& ClassifyGlyph(CGlyphFeatureExtractor& extractor, const TRect& rect);
    // "_A" -> "A", "sd" -> ".", other labels unchanged.
    static std::string LabelToText(const std::string& label);

    CSVM& Root() { return *m_root; }
    const CVector& Features() const { return m_features; }
    CVector& Features() { return m_features; }
    int RawWidth() const { return m_rawWidth; }
    int RawHeight() const { return m_rawHeight; }

protected:
    TTextResult m_current;

private:
    const TOcrModelTables* m_tables;
    std::unique_ptr<CSVM> m_root;
    CVector m_features;
    int m_rawWidth = 0;
    int m_rawHeight = 0;
};

}  // namespace corv
