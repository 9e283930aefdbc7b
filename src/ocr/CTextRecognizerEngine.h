#pragma once
// The text recogniser's engine: reads one blob at a time as one character, falls back to dot and dash shapes,
// looks again in the reference image when the blob's own image lacks ink, splits blobs of touching characters
// and lists the glyph results in page coordinates. Post-processing then rebuilds the text lines from the
// glyphs and corrects them line by line. One engine serves one thread; it owns its classifier tree.
// Glyph recognition and splitting are in CTextRecognizerEngine.cpp, the line passes in EngineLineRules.cpp.

#include "ocr/CCharClassifier.h"
#include "ocr/CPictureInterface.h"
#include "ocr/CTextLineContext.h"

#include <vector>

namespace corv {

class CTextRecognizerEngine : public CCharClassifier {
public:
    explicit CTextRecognizerEngine(const TOcrModelTables& tables = TrainedModelTables());

    // The reference image (ink set, not owned) and the offset from its coordinates to page coordinates.
    void SetImage(const CImage* image, int x, int y);
    // Recognises one blob whose top-left pixel is at rect's top-left corner of `image` (crop coordinates) and
    // commits its results. The score is for the caller's information only.
    double RecognizeWordRect(const CImage& image, const TRect& rect, TTextResult& work, bool allowSplit);
    // Rebuilds the lines and corrects the glyphs: AssignLines, CheckLines, MergeBrokenGlyphs, line rules.
    void PostProcess();

    std::vector<TTextResult>& Results() { return m_results; }
    const std::vector<TTextResult>& Results() const { return m_results; }
    std::vector<CTextLineContext>& Contexts() { return m_contexts; }

    // Steps of recognition, reachable for tests and for the training tool.
    double RecognizeGlyph(const CImage& image, TRect rect, TTextResult& result, bool allowSplit, bool addToList,
                          int& counter, int x, int y);
    // The features of the glyph whose top-left pixel is (x, y) in `image`, computed as recognition does;
    // false when the trimmed window is too low to be classified.
    bool ComputeGlyphFeatures(const CImage& image, const TRect& rect, int x, int y, CVector& features);
    void AssignLines();
    void CheckLines();
    void MergeBrokenGlyphs();
    void ApplyLineRulesPass();
    bool ApplyLineRules(const CTextLineContext& context, TTextResult& g);
    bool IsTall(const CTextLineContext& context, const TTextResult& g) const;
    bool IsOffBaseline(const CTextLineContext& context, const TTextResult& g) const;

private:
    bool DotTest(const TRect& rect, const CImage& image, int x, int y);
    bool DashTest(const TRect& rect);
    int SplitColumn();
    double RecognizeSplit(const CImage& image, const TRect& rect, TTextResult& result, int& counter, int x, int y);
    void CommitBlob(bool ok, TTextResult& work);
    // Recognises a page rectangle again on the reference image; the score is above 0 on success.
    double SecondAttempt(const TTextResult& rect, TTextResult& attempt);
    int ReferenceInk(const TTextResult& rect) const;
    double MergeGlyphs(TTextResult& r, const TTextResult& m);
    void DashToUnderscore(const CTextLineContext& context, TTextResult& g) const;
    void CheckDot(const CTextLineContext& context, TTextResult& g) const;
    void PToCapital(const CTextLineContext& context, TTextResult& g) const;

    std::vector<TTextResult> m_blob;
    const CImage* m_reference = nullptr;
    int m_offsetX = 0;
    int m_offsetY = 0;
    CNormalizedPictureInterface m_picture;
    CGlyphFeatureExtractor m_extractor;
    std::vector<TTextResult> m_results;
    std::vector<CTextLineContext> m_contexts;
};

}  // namespace corv
