// Post-processing of CTextRecognizerEngine: the text lines rebuilt from the recognised glyphs, lines without a
// letter or digit rejected, broken glyphs joined, and each glyph judged against its line.

#include "ocr/CTextRecognizerEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corv {

namespace {

// Also a limit: a glyph that starts 1000 pixels or more to the right of a line's end cannot join
// that line.
constexpr int kNoDistance = 1000;
// Letters and digits that make a line worth keeping, with the umlauts and the sharp s of Windows-1252.
constexpr const char* kLineLetters =
    "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890&%\xE4\xC4\xFC\xDC\xF6\xD6\xDF";

// Negative when the two do not overlap, by the size of the space between them: rows 10 to 20
// against 25 to 40 give -5.
int SharedRows(const TTextResult& g, int top, int bottom) {
    return std::min(g.bottom, bottom) - std::max(g.top, top);
}

bool BeginsWithAnyOf(const std::string& text, const char* set) {
    return !text.empty() && std::string_view(set).find(text[0]) != std::string_view::npos;
}

bool EndsWithAnyOf(const std::string& text, const char* set) {
    return !text.empty() && std::string_view(set).find(text.back()) != std::string_view::npos;
}

// Whether the glyph's bottom lies less than its height above the baseline: through both baseline points when
// the line has two, at the first point's height when it has one. (With a single point the test has the same
// sense as with two; a full stop on the baseline of "1." stays a full stop.)
bool LowerThanItsHeightAboveTheBaseline(const CTextLineContext& context, const TTextResult& g) {
    // Rows count downwards. With the baseline at 100 and a glyph 4 high, a bottom of 97 passes and
    // 96 does not. A dash that passes becomes an underscore; a dot that fails loses its text.
    const double baseline = context.x2 != 0 ? context.Baseline((g.left + g.right) / 2) : context.y1;
    return baseline - g.Height() < g.bottom;
}

}  // namespace

// The order matters: AssignLines sets the line numbers and the order of the results that the other
// three walk by, and the line rules must see the rectangles and texts left after merging.
void CTextRecognizerEngine::PostProcess() {
    AssignLines();
    CheckLines();
    MergeBrokenGlyphs();
    ApplyLineRulesPass();
}

// Expects the results by left edge, since each glyph is measured against the right end its line
// has reached so far. A compatible line is taken before one that the glyph merely follows. Only an
// accepted glyph opens a line, and a result that ends up with no line's number is dropped when the
// list is rebuilt.
void CTextRecognizerEngine::AssignLines() {
    m_contexts.clear();
    int number = 1;
    for (TTextResult& g : m_results) {
        // These pointers hold for one glyph only, because opening a line can move the elements of
        // m_contexts.
        CTextLineContext* best = nullptr;
        int bestDistance = kNoDistance;
        CTextLineContext* second = nullptr;
        int secondDistance = kNoDistance;
        for (CTextLineContext& line : m_contexts) {
            const int dist = g.left - line.right;
            if (line.Compatible(g) && dist < bestDistance) {
                // A nearer line takes over only if it shares at least half as many rows with the
                // glyph: against 10 shared rows it needs 5. Closeness alone would pull glyphs into
                // the line above or below.
                if (best == nullptr ||
                    2 * SharedRows(g, line.top, line.bottom) >= SharedRows(g, best->top, best->bottom)) {
                    best = &line;
                    bestDistance = dist;
                }
            } else if (line.Follows(g) && dist < secondDistance) {
                second = &line;
                secondDistance = dist;
            }
        }
        if (best != nullptr) {
            best->AddGlyph(g);
        } else if (second != nullptr) {
            second->AddGlyph(g);
        } else if (g.IsAccepted()) {
            m_contexts.push_back(CTextLineContext::NewLine(g, number));
            g.line = number;
            ++number;
        }
    }
    // From here on the contexts run from top to bottom, and the results are collected in the same
    // order, so each line's glyphs stand together and keep their order by left edge.
    std::stable_sort(m_contexts.begin(), m_contexts.end(),
                     [](const CTextLineContext& a, const CTextLineContext& b) { return a.y1 < b.y1; });
    std::vector<TTextResult> ordered;
    int order = 100;
    for (const CTextLineContext& line : m_contexts) {
        ++order;
        for (TTextResult& g : m_results)
            if (g.line == line.number) {
                g.lineOrder = order;
                ordered.push_back(g);
            }
    }
    m_results = std::move(ordered);
}

// Takes each run of equal line numbers as one line, which holds because AssignLines left them
// together. A line such as "-." is rejected as a whole; its texts stay.
void CTextRecognizerEngine::CheckLines() {
    std::size_t begin = 0;
    while (begin < m_results.size()) {
        std::size_t end = begin;
        bool good = false;
        while (end < m_results.size() && m_results[end].line == m_results[begin].line) {
            good = good || HoldsAnyOf(m_results[end].text, kLineLetters);
            ++end;
        }
        if (!good)
            for (std::size_t i = begin; i < end; ++i)
                m_results[i].state = kTextRejected;
        begin = end;
    }
}

// Takes page coordinates. Without a reference image the count is 0, which can never exceed a
// glyph's own ink, so no second look follows.
int CTextRecognizerEngine::ReferenceInk(const TTextResult& rect) const {
    if (m_reference == nullptr)
        return 0;
    return m_reference->CountSet(rect.left - m_offsetX, rect.top - m_offsetY, rect.right - m_offsetX,
                                 rect.bottom - m_offsetY);
}

double CTextRecognizerEngine::SecondAttempt(const TTextResult& rect, TTextResult& attempt) {
    if (m_reference == nullptr)
        return 0;
    int counter = 0;
    const TRect window{rect.left, rect.top, rect.right, rect.bottom};
    // The window stays in page coordinates and only the reading position is moved into the
    // reference image. Splitting is off, so the rectangle is read as one character or not at all.
    return RecognizeGlyph(*m_reference, window, attempt, false, false, counter, rect.left - m_offsetX,
                          rect.top - m_offsetY);
}

// r changes only when the joined rectangle could be read. m is never changed; the caller has to
// remove it.
double CTextRecognizerEngine::MergeGlyphs(TTextResult& r, const TTextResult& m) {
    TTextResult united;
    united.left = std::min(r.left, m.left);
    united.top = std::min(r.top, m.top);
    united.right = std::max(r.right, m.right);
    united.bottom = std::max(r.bottom, m.bottom);
    TTextResult attempt;
    const double score = SecondAttempt(united, attempt);
    if (score > 0) {
        r.left = united.left;
        r.top = united.top;
        r.right = united.right;
        r.bottom = united.bottom;
        r.state = kTextAccepted;
        r.alternative.clear();
        r.text = attempt.text;
    }
    return score;
}

void CTextRecognizerEngine::MergeBrokenGlyphs() {
    std::size_t ci = 0;
    std::size_t i = 0;
    while (i + 1 < m_results.size()) {
        // The index only moves forward, which works because results and contexts are in the same
        // line order.
        while (ci < m_contexts.size() && m_results[i].line != m_contexts[ci].number)
            ++ci;
        if (ci >= m_contexts.size())
            return;
        const CTextLineContext& context = m_contexts[ci];
        TTextResult& r = m_results[i];
        TTextResult& m = m_results[i + 1];
        if (m.line != r.line) {
            ++i;
            continue;
        }
        const int gap = m.left - r.right;
        const double heightRatio = r.Height() > 0 ? static_cast<double>(m.Height()) / r.Height() : 0;
        const bool rIsL = BeginsWithAnyOf(r.text, "lI");
        const bool mIsL = BeginsWithAnyOf(m.text, "lI");
        std::ptrdiff_t removed = -1;
        // A result read from the reference can cover a neighbour that is merely a piece of the
        // same character. With r at 10 to 30 and m at 22 to 34 the overlap of 8 reaches half of
        // m's width, 6, and m goes. The next branch is the mirror case.
        if (r.IsSecondAttempt() && m.left < r.right && r.right - m.left >= m.Width() / 2) {
            removed = static_cast<std::ptrdiff_t>(i + 1);
        } else if (m.IsSecondAttempt() && m.left < r.right && r.right - m.left >= r.Width() / 2) {
            removed = static_cast<std::ptrdiff_t>(i);
        } else if (r.IsRejected() && gap < 5 && (m.IsRejected() || m.Width() < 2 * r.Width())) {
            // A failed merge leaves both glyphs as they are, and the walk moves on by one.
            if (MergeGlyphs(r, m) > 0)
                removed = static_cast<std::ptrdiff_t>(i + 1);
        } else if (rIsL && (mIsL || m.text == "*") && heightRatio < 0.7 && gap <= r.Width()) {
            if (MergeGlyphs(r, m) > 0)
                removed = static_cast<std::ptrdiff_t>(i + 1);
        } else if (rIsL && mIsL && heightRatio >= 0.7 && gap <= r.Width() && !IsTall(context, r) &&
                   !IsTall(context, m)) {
            if (MergeGlyphs(r, m) > 0)
                removed = static_cast<std::ptrdiff_t>(i + 1);
        }
        if (removed < 0) {
            ++i;
            continue;
        }
        // The walk goes on with the result that followed m.
        m_results.erase(m_results.begin() + removed);
        // Whichever of the two was removed, the survivor now stands at i and the result after the
        // pair at i + 1. The survivor is not compared with that neighbour.
        i += 1;
    }
}

// Uses the best evidence the line has. From five capitals on, 90% of their average height is
// enough: an average of 30 asks for 27. Otherwise the nearer of the low and high heights decides,
// if they differ by more than a fifth: with 20 and 30, a height of 26 is tall and 25 is not.
// Failing that, one capital in the line makes every glyph count as tall.
bool CTextRecognizerEngine::IsTall(const CTextLineContext& context, const TTextResult& g) const {
    const int h = g.Height();
    if (context.capitalCount >= 5)
        return h >= 0.9 * context.capitalTotal / context.capitalCount;
    const int low = context.lowHeight;
    const int high = context.highHeight;
    if (high - low > 0.2 * low)
        return std::abs(low - h) > std::abs(high - h);
    return context.capitalCount >= 1;
}

// With a baseline only glyphs that reach 5 or more pixels below it are off; one that floats above
// is not. Without a baseline, a distance of a tenth of the glyph's height from the line's bottom
// counts in either direction.
bool CTextRecognizerEngine::IsOffBaseline(const CTextLineContext& context, const TTextResult& g) const {
    const double cx = (g.left + g.right) / 2;
    if (context.x2 != 0)
        return g.bottom >= context.Baseline(cx) + 5;
    if (context.x1 != 0)
        return g.bottom >= context.y1 + 5;
    return std::abs(g.bottom - context.bottom) >= 0.1 * g.Height();
}

void CTextRecognizerEngine::DashToUnderscore(const CTextLineContext& context, TTextResult& g) const {
    if (g.text != "-")
        return;
    const int h = g.Height();
    const int c = (g.top + g.bottom) / 2;
    const int mid = (context.top + context.bottom) / 2;
    // Without a baseline the dash must lie nearer the line's bottom than its middle, and less than
    // its own height from the bottom. In a line from 0 to 40, a dash at 33 to 37 has its centre 5
    // from the bottom and 15 from the middle and ends 3 above the bottom, so it becomes an
    // underscore.
    const bool underscore =
        context.x1 != 0 ? LowerThanItsHeightAboveTheBaseline(context, g)
                        : std::abs(c - context.bottom) < std::abs(c - mid) && std::abs(g.bottom - context.bottom) < h;
    if (underscore)
        g.text = "_";
}

void CTextRecognizerEngine::CheckDot(const CTextLineContext& context, TTextResult& g) const {
    if (g.text != ".")
        return;
    const int h = g.Height();
    const int c = (g.top + g.bottom) / 2;
    const int mid = (context.top + context.bottom) / 2;
    const bool dot = context.x1 != 0
                         ? LowerThanItsHeightAboveTheBaseline(context, g)
                         : std::abs(c - context.bottom) >= std::abs(c - mid) || std::abs(g.bottom - context.bottom) < h;
    if (!dot)
        g.text = std::string(1, kRejectMark);
}

void CTextRecognizerEngine::PToCapital(const CTextLineContext& context, TTextResult& g) const {
    // A small p has a descender; one that ends at the baseline is taken for the capital.
    if (g.text == "p" && context.normalCount > 1 && !IsOffBaseline(context, g))
        g.text = "P";
}

bool CTextRecognizerEngine::ApplyLineRules(const CTextLineContext& context, TTextResult& g) {
    const int h = g.Height();
    const int w = g.Width();
    const double cx = (g.left + g.right) / 2;
    DashToUnderscore(context, g);
    CheckDot(context, g);
    if (g.IsRejected()) {
        g.text = std::string(1, kRejectMark);
        // The mark records why the glyph stands out, and the first match wins: with a mean width
        // of 20, a width up to 11 gives "~" and one from 30 gives "*"; only widths between are
        // judged by position and height.
        if (w <= 0.55 * context.meanWidth)
            g.text = "~";
        else if (w >= 1.5 * context.meanWidth)
            g.text = "*";
        else if (IsOffBaseline(context, g))
            g.text = "$";
        else if (IsTall(context, g))
            g.text = "^";
        else
            g.text = "@";
        return true;
    }
    // A low glyph that hangs below the baseline is a comma, even if only the second choice was
    // such a character. With a mean height of 30 and the baseline at 100, a glyph 20 high must end
    // below row 106.
    if ((HoldsAnyOf(g.text, "l9y5") || HoldsAnyOf(g.alternative, "l9y5")) && h <= 0.8 * context.meanHeight &&
        context.Baseline(cx) + 0.3 * h < g.bottom) {
        g.text = ",";
        return true;
    }
    if (h < 0.4 * context.meanHeight && !HoldsAnyOf(g.text, "._-',")) {
        g.text = std::string(1, kRejectMark);
        return true;
    }
    const auto lookAgain = [&]() {
        // Only the text is taken over, and only if the reference has over 1% more ink: 203 pixels
        // against 200 are enough, 202 are not.
        if (ReferenceInk(g) * 0.99 > g.ink) {
            TTextResult attempt;
            if (SecondAttempt(g, attempt) > 0)
                g.text = attempt.text;
        }
    };
    if (HoldsAnyOf(g.text, "QWERTYUIOPASDFGHJKLZXCVBNMqtypdfghklb")) {
        const double tall = context.capitalCount < 2 ? context.highHeight
                                                     : static_cast<double>(context.capitalTotal) / context.capitalCount;
        // Capitals and letters with ascenders or descenders are doubtful at two thirds of the tall
        // height or less: for 30, at 20 and below.
        if (std::ceil(2 * tall / 3) >= h)
            lookAgain();
    }
    // The characters listed here reach below the baseline by nature.
    if (!HoldsAnyOf(g.text, "qypjgf)(") && IsOffBaseline(context, g))
        lookAgain();
    // These rules come after the second looks because those can change the text.
    PToCapital(context, g);
    // These letters have the same shape in both cases, so only the height tells them apart.
    if (HoldsAnyOf(g.text, "cosuvxzw") && IsTall(context, g))
        std::transform(g.text.begin(), g.text.end(), g.text.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return true;
}

void CTextRecognizerEngine::ApplyLineRulesPass() {
    if (m_results.empty() || m_contexts.empty())
        return;
    const auto contextOf = [&](const TTextResult& g) -> const CTextLineContext& {
        for (const CTextLineContext& line : m_contexts)
            if (line.number == g.line)
                return line;
        return m_contexts.front();
    };
    ApplyLineRules(contextOf(m_results.front()), m_results.front());
    // The word gathered so far, a working copy: widening it changes no entry of m_results.
    TTextResult word = m_results.front();
    for (std::size_t i = 1; i < m_results.size(); ++i) {
        TTextResult& m = m_results[i];
        const CTextLineContext& context = contextOf(m);
        if (m.IsRejected()) {
            if (HoldsAnyOf(m.alternative, "l19y5") && m.right > word.right && m.Height() <= 0.8 * context.meanHeight &&
                context.Baseline((m.left + m.right) / 2) + 0.3 * m.Height() < m.bottom) {
                // Moving the word's right edge to the comma's keeps the last step from adding this
                // glyph's text a second time.
                word.right = m.right;
                word.top = std::min(word.top, m.top);
                word.text += ",";
            } else if (m.Height() < 0.45 * (word.bottom - word.top)) {
                // A rejected speck under 45% of the word's height is passed over and gets no mark.
                continue;
            }
        }
        if (m.line != word.line) {
            ApplyLineRules(context, m);
            word = m;
            continue;
        }
        ApplyLineRules(context, m);
        int gap = std::max(0, m.left - word.right);
        // The top of an f reaches over the space after it, so the gap is widened by a fifth of the
        // mean width.
        if (EndsWithAnyOf(word.text, "f"))
            gap += context.meanWidth / 5;
        const double large = context.largeGap;
        const double small = context.smallGap;
        const double spread = large - small;
        // The line's gaps count as two kinds only if they differ by 3 pixels and by a quarter of
        // the large one, or a tenth when that is above 10: 8 and 5 do, 40 and 37 do not.
        const bool apart = spread >= 3 && spread >= (large > 10 ? 0.1 : 0.25) * large;
        const std::size_t firstF = word.text.find('f');
        // No gap of 5 or less ends a word. With a large gap of 12 and a small one of 4, a gap of
        // 10 does (2 from the large, 6 from the small, less 3), and one of 9 does not, unless the
        // word's only f has just ended it: then anything above 8.4 is enough.
        const bool newWord = apart && gap > 5 &&
                             (BeginsWithAnyOf(m.text, "-_") || EndsWithAnyOf(word.text, "-_") || gap > large ||
                              std::abs(std::trunc(large) - gap) < std::abs(gap - std::trunc(small)) - 3 ||
                              (firstF != std::string::npos && firstF + 1 == word.text.size() && 0.7 * large < gap));
        if (newWord) {
            word = m;
        } else if (m.right > word.right) {
            word.right = m.right;
            word.top = std::min(word.top, m.top);
            word.bottom = std::max(word.bottom, m.bottom);
            word.text += m.text;
        }
    }
}

}  // namespace corv
