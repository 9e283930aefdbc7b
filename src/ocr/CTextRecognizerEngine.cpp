/*
 * Reads blobs glyph by glyph. RecognizeGlyph trims the window's top and bottom, tries the dot and
 * dash shapes on low glyphs, classifies the rest, looks again in the reference image and at last
 * splits, coming back to itself through RecognizeSplit for the two halves. These steps share
 * m_picture and m_extractor and attach them anew for each glyph, so a nested call leaves them on
 * another window. The pieces gather in m_blob, which RecognizeWordRect clears first and then
 * judges by score and count; CommitBlob moves them into m_results with the offset from SetImage,
 * which must therefore be set before.
 */
#include "ocr/CTextRecognizerEngine.h"

#include <algorithm>
#include <cmath>

namespace corv {

namespace {

constexpr int kMaxGlyphWidth = 350;
constexpr int kMinClassifiedHeight = 12;  // lower glyphs are tested for dots and dashes first
constexpr int kMaxBlobResults = 6;
constexpr int kMaxUnclassifiedHeight = 6;  // a glyph this low that is neither dot nor dash is rejected unread

// An accepted dot or dash found by its shape, without classification.
TTextResult ShapeResult(const TRect& rect, const char* text, const char* alternative) {
    TTextResult result;
    result.left = rect.left;
    result.top = rect.top;
    result.right = rect.right;
    result.bottom = rect.bottom;
    result.text = text;
    result.alternative = alternative;
    result.state = kTextAccepted;
    return result;
}

}  // namespace

CTextRecognizerEngine::CTextRecognizerEngine(const TOcrModelTables& tables) : CCharClassifier(tables) {
    m_extractor.SetPicture(&m_picture);
}

void CTextRecognizerEngine::SetImage(const CImage* image, int x, int y) {
    m_reference = image;
    m_offsetX = x;
    m_offsetY = y;
}

bool CTextRecognizerEngine::ComputeGlyphFeatures(const CImage& image, const TRect& rect, int x, int y,
                                                 CVector& features) {
    if (rect.Height() < 2 || rect.Width() > kMaxGlyphWidth)
        return false;
    m_picture.Attach(&image, rect, x, y);
    const int height = m_picture.GetBottom() - m_picture.GetTop() + 1;
    // The same limit as in RecognizeGlyph, but without the dot and dash tests before it: a glyph
    // of 6 rows has no features, one of 7 has.
    if (height <= kMaxUnclassifiedHeight)
        return false;
    m_extractor.SetPicture(&m_picture);
    m_extractor.Compute(0);
    int rawWidth = 0;
    int rawHeight = 0;
    m_extractor.WriteVector(kFeatureCount, features, &rawWidth, &rawHeight);
    return true;
}

double CTextRecognizerEngine::RecognizeGlyph(const CImage& image, TRect rect, TTextResult& result, bool allowSplit,
                                             bool addToList, int& counter, int x, int y) {
    if (rect.bottom - rect.top < 2 || rect.right - rect.left > kMaxGlyphWidth) {
        result.text = std::string(1, kRejectMark);
        result.alternative.clear();
        return 0;
    }
    m_picture.Attach(&image, rect, x, y);
    // rect and (x, y) may be in different coordinate systems, as when post-processing passes a
    // page rectangle, so the trim is applied as a difference: with rect.top 100, y 40 and the
    // first ink row at 43, rect.top becomes 103 and y becomes 43.
    rect.top += m_picture.GetTop() - y;
    rect.bottom = rect.top + (m_picture.GetBottom() - m_picture.GetTop()) + 1;
    y = m_picture.GetTop();
    m_extractor.SetPicture(&m_picture);

    if (rect.bottom - rect.top < kMinClassifiedHeight) {
        if (rect.right - rect.left < 12 && DotTest(rect, image, x, y)) {
            result.text = ".";
            result.alternative.clear();
            ++counter;
            // 0.25 is below the 0.5 that a blob of several results needs, so a blob split into
            // nothing but dots and dashes is dropped, while a single one still passes by its count
            // of 1.
            return 0.25;
        }
        if (DashTest(rect)) {
            result.text = "-";
            result.alternative.clear();
            ++counter;
            return 0.25;
        }
        // Neither counter nor m_blob changes here; when this was the whole blob, CommitBlob lists
        // one rejected result in its place.
        if (rect.bottom - rect.top <= kMaxUnclassifiedHeight) {
            result.text = std::string(1, kRejectMark);
            result.alternative.clear();
            return 0;
        }
    }

    m_extractor.Compute(0);
    // ClassifyGlyph replaces the whole result, so the ink count the caller put there is carried
    // across by hand.
    const int ink = result.ink;
    result = ClassifyGlyph(m_extractor, rect);
    result.ink = ink;

    if (result.IsAccepted()) {
        ++counter;
        if (addToList)
            m_blob.push_back(result);
        return result.text.find_first_of(".-=_/") != std::string::npos ? 0.25 : 1;
    }

    double score = 0;
    if (addToList && counter == 0 && m_reference != nullptr) {
        const int n = m_reference->CountSet(rect.left, rect.top, rect.right, rect.bottom);
        // The reference is worth a look only with clearly more ink in the same rectangle: for 90
        // pixels in the blob, 95 in the reference are enough (90.25) and 94 are not (89.3). The
        // nested call may neither list nor split, which also keeps it from looking again.
        if (n * 0.95 > result.ink) {
            const std::string alternative = result.alternative;
            score = RecognizeGlyph(*m_reference, rect, result, false, false, counter, rect.left, rect.top);
            if (score > 0)
                result.state = kTextSecondAttempt;
            else
                result.alternative = alternative;
            result.ink = n;
            // The nested call may have counted the glyph already; it is counted once, below.
            counter = 0;
        }
    }

    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    if (!allowSplit || result.IsAccepted()) {
        ++counter;
        if (addToList)
            m_blob.push_back(result);
        return score;
    }
    // Only a glyph that is wide for its height is taken for touching characters: 16 by 30 (0.53)
    // is split, 14 columns or fewer are not. Both parts are narrower than the whole, so the
    // recursion ends.
    if (h > 0 && static_cast<double>(w) / h >= 0.5 && w > 14) {
        // The halves write to the same result; the alternative of the undivided glyph is kept over
        // theirs when nothing had been counted before.
        const std::string alternative = counter != 0 ? std::string() : result.alternative;
        score = RecognizeSplit(image, rect, result, counter, x, y);
        if (!alternative.empty())
            result.alternative = alternative;
        return score;
    }
    ++counter;
    if (addToList)
        m_blob.push_back(result);
    return 0;
}

// Leaves the one-pixel border out of the count, so ragged edges do no harm: a 5 by 5 dot has 9
// inner pixels and needs 8 of them set. The size test at the top also keeps the divisor above 0.
bool CTextRecognizerEngine::DotTest(const TRect& rect, const CImage& image, int x, int y) {
    const int w = rect.Width();
    const int h = rect.Height();
    if (w <= 2 || h < 3)
        return false;
    const int ink = image.CountSet(x + 1, y + 1, x + w - 1, y + h - 1);
    if (static_cast<double>(ink) / ((w - 2) * (h - 2)) < 0.8)
        return false;
    const double ratio = static_cast<double>(w) / h;
    if (ratio < 0.8 || ratio > 1.2)
        return false;
    m_blob.push_back(ShapeResult(rect, ".", "."));
    return true;
}

bool CTextRecognizerEngine::DashTest(const TRect& rect) {
    const int w = rect.Width();
    const int h = rect.Height();
    if (w <= 2 || h <= 2 || static_cast<double>(w) / h < 1.5)
        return false;
    // DashTest reads m_picture and not an image, so the picture must still be attached to this
    // glyph. Raw pixels need normalisation off; it has to be on again before the extractor
    // computes.
    m_picture.SetNormalized(false);
    int n = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            n += m_picture.Pixel(i, j) == 1 ? 1 : 0;
    m_picture.SetNormalized(true);
    if (!(static_cast<double>(n) / ((h - 2) * (w - 2)) > 0.8))
        return false;
    m_blob.push_back(ShapeResult(rect, "-", ""));
    return true;
}

// Looks for the column near the middle with the longest clear run from the top or the bottom, in
// the window m_picture holds at the moment. For a width of 20 the columns 6 to 14 are tried from
// the middle outwards; on equal depth the one nearer the middle stays, and the right one goes
// before the left. The result counts from the window's left edge.
int CTextRecognizerEngine::SplitColumn() {
    m_picture.SetNormalized(false);
    const int w = m_picture.GetRight() - m_picture.GetLeft();
    const int h = m_picture.GetBottom() - m_picture.GetTop();
    const auto clearDepth = [&](int column) {
        int fromTop = 0;
        while (fromTop < h && m_picture.Pixel(column, fromTop) == 0)
            ++fromTop;
        int fromBottom = 0;
        while (fromBottom < h && m_picture.Pixel(column, h - 1 - fromBottom) == 0)
            ++fromBottom;
        return std::max(fromTop, fromBottom);
    };
    const int middle = w / 2;
    int best = middle;
    int bestDepth = clearDepth(middle);
    for (int k = 0; k < static_cast<int>(std::trunc(w * 0.25)); ++k) {
        const int rightDepth = clearDepth(middle + k);
        if (rightDepth > bestDepth) {
            best = middle + k;
            bestDepth = rightDepth;
        }
        const int leftDepth = clearDepth(middle - k);
        if (leftDepth > bestDepth && leftDepth > rightDepth) {
            best = middle - k;
            bestDepth = leftDepth;
        }
    }
    m_picture.SetNormalized(true);
    return best;
}

double CTextRecognizerEngine::RecognizeSplit(const CImage& image, const TRect& rect, TTextResult& result, int& counter,
                                             int x, int y) {
    const int width = rect.Width();
    int s = SplitColumn();
    if (s < 3 || width - s < 3)
        s = width / 2;
    int nLeft = counter;
    const double mLeft =
        RecognizeGlyph(image, {rect.left, rect.top, rect.left + s, rect.bottom}, result, true, true, nLeft, x, y);
    int nRight = counter;
    const double mRight =
        RecognizeGlyph(image, {rect.left + s, rect.top, rect.right, rect.bottom}, result, true, true, nRight, x + s, y);
    counter = nLeft + nRight;
    const double wLeft = s;
    const double wRight = width - s;
    // Each half weighs by its width times its number of results. A cut at 10 of 30 columns with a
    // good left glyph (1) and a failed right one (0) gives 10 / 30 = 0.33, too little for the
    // blob. The divisor is 0 when neither half counted anything.
    const double divisor = nLeft * wLeft + nRight * wRight;
    return divisor == 0 ? 0 : (mLeft * nLeft * wLeft + mRight * nRight * wRight) / divisor;
}

double CTextRecognizerEngine::RecognizeWordRect(const CImage& image, const TRect& rect, TTextResult& work,
                                                bool allowSplit) {
    m_blob.clear();
    int counter = 0;
    // The blob's pixels are read from (0, 0) of `image`; rect only says where the blob lies in the
    // crop.
    const double score = RecognizeGlyph(image, rect, work, allowSplit, true, counter, 0, 0);
    work.left = rect.left;
    work.top = rect.top;
    work.right = rect.right;
    work.bottom = rect.bottom;
    // A single result is kept whatever its score, so a lone unreadable glyph still appears in the
    // list as it was classified.
    const bool ok = (counter <= kMaxBlobResults && score >= 0.5) || counter == 1;
    CommitBlob(ok, work);
    return score;
}

// A blob that failed is replaced by one rejected result over its whole rectangle, which is why the
// caller fills in work's edges first.
void CTextRecognizerEngine::CommitBlob(bool ok, TTextResult& work) {
    if (!ok) {
        m_blob.clear();
        work.state = kTextRejected;
    }
    const std::size_t k = m_blob.size();
    if (k == 0) {
        if (work.text.empty())
            work.text = std::string(1, kRejectMark);
        m_blob.push_back(work);
    }
    for (TTextResult entry : m_blob) {
        entry.left += m_offsetX;
        entry.right += m_offsetX;
        entry.top += m_offsetY;
        entry.bottom += m_offsetY;
        // Inserting before the first result that starts further right keeps a list sorted by left
        // edge sorted, with equal edges in order of arrival. AssignLines needs this order.
        const auto place =
            std::find_if(m_results.begin(), m_results.end(), [&](const TTextResult& r) { return r.left > entry.left; });
        m_results.insert(place, entry);
    }
    if (k > 1)
        work.text = std::string(1, kRejectMark);
}

}  // namespace corv
