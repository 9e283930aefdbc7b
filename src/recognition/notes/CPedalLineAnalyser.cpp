// The pedal-line recogniser: the thin line the tracer follows across its notches, its end strokes and its steps.

#include "recognition/notes/CPedalLineAnalyser.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

CPedalLineAnalyser::CPedalLineAnalyser(const CRleImage& image, const CStaveParams& params)
    : m_image(image), m_params(params) {}

namespace {

// The black run [start, end) of column x that meets rows top - slack .. bottom + slack, the topmost such; false
// when the column is white there.
bool RunNear(const CRleImage& image, int x, int top, int bottom, int slack, int& start, int& end) {
    if (x < 0 || x >= image.Width())
        return false;
    for (int row = std::max(0, top - slack); row <= std::min(image.Height() - 1, bottom + slack); ++row)
        if (image.GetColumnRun(row, x, start, end) == kRunBlack)
            return true;
    return false;
}

}  // namespace

bool CPedalLineAnalyser::Test(const TRect32& rect) {
    m_steps.clear();
    if (!m_params.entry)
        return false;
    m_tracer.Init(m_image, m_params);
    if (!m_tracer.TestLine(rect, true, true))
        return false;
    m_box = m_tracer.LineBox();
    for (int x : m_tracer.Gaps())
        AddStep(x);
    // The tracer carries a line on across a notch only where the pieces meet it as it expects, and not along a
    // line that slants across its rows; the rest of the line is followed here column by column, in both
    // directions, notch by notch.
    int leftBottom = m_box.bottom;
    int rightBottom = m_box.bottom;
    const bool leftFollowed = FollowLine(-1, leftBottom);
    const bool rightFollowed = FollowLine(+1, rightBottom);
    // A stroke the tracer followed beyond an end (a hook or a short stroke) shapes that end; otherwise a stroke
    // must rise at the end, or the line must run off the stave into the next system.
    const int leftTop = EndStroke(-1, leftBottom);
    const int rightTop = EndStroke(+1, rightBottom);
    const bool leftShaped = (!leftFollowed && m_tracer.LeftEnd() != CHorizontalLineTracer::kEndPlain) || leftTop >= 0 ||
                            AtStaveEnd(m_box.left, true);
    const bool rightShaped = (!rightFollowed && m_tracer.RightEnd() != CHorizontalLineTracer::kEndPlain) ||
                             rightTop >= 0 || AtStaveEnd(m_box.right, false);
    if (!leftShaped || !rightShaped)
        return false;
    m_box.bottom = std::max({m_box.bottom, leftBottom, rightBottom});
    if (leftTop >= 0)
        m_box.top = std::min(m_box.top, leftTop);
    if (rightTop >= 0)
        m_box.top = std::min(m_box.top, rightTop);
    std::erase_if(m_steps, [this](int x) { return x <= m_box.left || x >= m_box.right; });
    std::sort(m_steps.begin(), m_steps.end());
    return true;
}

void CPedalLineAnalyser::AddStep(int x) {
    const int near = std::max(1, static_cast<int>(m_params.entry->spacing) / 2);
    for (int step : m_steps)
        if (std::abs(step - x) <= near)
            return;
    m_steps.push_back(x);
}

bool CPedalLineAnalyser::FollowLine(int direction, int& endBottom) {
    const int spacing = std::max(2, static_cast<int>(m_params.entry->spacing));
    const int thick = std::max(2, m_tracer.Tolerance()) + 1;  // the most rows a column of the line may hold
    const int end = direction > 0 ? m_box.right : m_box.left;
    // The line's rows a little inside its end, past any end stroke.
    int top = 0;
    int bottom = 0;
    int last = -1;
    for (int i = 0; i <= 2 * thick && last < 0; ++i) {
        const int x = end - direction * i;
        int start = 0;
        int stop = 0;
        if (RunNear(m_image, x, m_box.bottom - thick, m_box.bottom, thick, start, stop) && stop - start <= thick) {
            top = start;
            bottom = stop - 1;
            last = x;
        }
    }
    if (last < 0)
        return false;
    // A column continues the line when its run meets the line's rows, is no thicker than the line and keeps the
    // line's bottom within `slack` rows: a stroke leaving the line (a notch's leg) rises faster than that.
    const auto thinAt = [&](int x, int t, int b, int slack, int& start, int& stop) {
        return RunNear(m_image, x, t, b, slack, start, stop) && stop - start <= thick &&
               std::abs(stop - 1 - b) <= slack;
    };
    for (;;) {
        int start = 0;
        int stop = 0;
        const int next = last + direction;
        if (thinAt(next, top, bottom, 1, start, stop)) {
            top = start;
            bottom = stop - 1;
            last = next;
            continue;
        }
        // A gap: the nearest column within two spacings from which the line goes on thin for half a spacing.
        int resume = -1;
        int resumeTop = 0;
        int resumeBottom = 0;
        for (int x = next + direction; std::abs(x - last) <= 2 * spacing && resume < 0; x += direction) {
            if (!thinAt(x, top, bottom, 2, start, stop))
                continue;
            int t = start;
            int b = stop - 1;
            bool goesOn = true;
            for (int k = 1; k <= spacing / 2 && goesOn; ++k) {
                goesOn = thinAt(x + direction * k, t, b, 1, start, stop);
                t = start;
                b = stop - 1;
            }
            if (goesOn) {
                resume = x;
                thinAt(x, top, bottom, 2, start, stop);
                resumeTop = start;
                resumeBottom = stop - 1;
            }
        }
        if (resume < 0)
            break;
        // A gap as wide as a notch is one only with the notch's ink above it; a narrower one is a break in the
        // print and is bridged.
        if (std::abs(resume - last) > spacing / 2) {
            bool apex = false;
            for (int x = std::min(last, resume) + 1; x < std::max(last, resume) && !apex; ++x)
                for (int row = top - 2; row >= top - spacing && row >= 0 && !apex; --row)
                    apex = m_image.IsBlack(x, row) != 0;
            if (!apex)
                break;
            AddStep((last + resume) / 2);
        }
        last = resume;
        top = resumeTop;
        bottom = resumeBottom;
    }
    endBottom = bottom;
    if (direction > 0 ? last <= m_box.right : last >= m_box.left)
        return false;
    (direction > 0 ? m_box.right : m_box.left) = last;
    return true;
}

int CPedalLineAnalyser::EndStroke(int direction, int bottom) {
    const int spacing = std::max(1, static_cast<int>(m_params.entry->spacing));
    const int thick = std::max(1, m_tracer.Tolerance());
    // The line's own rows at its end lie within a thin line's thickness above its bottom there.
    const int lineTop = bottom - thick;
    const int end = direction > 0 ? m_box.right : m_box.left;
    int best = -1;
    int outer = end;
    for (int x = end - direction * thick; direction > 0 ? x <= end + thick : x >= end - thick; x += direction) {
        int start = 0;
        int stop = 0;
        if (!RunNear(m_image, x, lineTop, bottom, 1, start, stop) || stop - 1 < lineTop)
            continue;
        if (start <= lineTop - spacing / 2) {
            if (best < 0 || start < best)
                best = start;
            outer = direction > 0 ? std::max(outer, x) : std::min(outer, x);
        }
    }
    if (best >= 0)
        (direction > 0 ? m_box.right : m_box.left) = outer;
    return best;
}

bool CPedalLineAnalyser::AtStaveEnd(int x, bool left) const {
    const TStaveEntry& entry = *m_params.entry;
    const int spacing = std::max(1, static_cast<int>(entry.spacing));
    return left ? x <= entry.leftX + spacing : x >= entry.rightX - spacing;
}

}  // namespace corv
