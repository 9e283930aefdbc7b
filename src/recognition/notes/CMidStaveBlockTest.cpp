// The mid-stave block test: the stave check, the block on the row profile and the row-by-row structure score.

#include "recognition/notes/CMidStaveBlockTest.h"

#include "recognition/driver/CRleImage.h"

#include <algorithm>
#include <cstdlib>

namespace corv {

namespace {

// Test compares these with its mean row score, which lies in 0 .. 1: below kAccept the block is
// refused, from kAccept up to just under kStrong it is accepted but marked weak.
constexpr double kAccept = 0.62;
constexpr double kStrong = 0.81;

// The values index the kTerm tables in ScoreRowEdges, left edge first and right edge second, so
// reordering them means reordering both tables.
enum Edge { kIn, kStayed, kOut };

}  // namespace

void CMidStaveBlockTest::Init(const CRleImage& image, const TSystemTable& staves) {
    SetContext(image, staves);
    m_lines = {};
    m_lines.lineCount = 5;
    m_weak = false;
}

// Only the addresses are kept: the image and the stave table must outlive the Test calls that use
// them.
void CMidStaveBlockTest::SetContext(const CRleImage& image, const TSystemTable& staves) {
    m_image = &image;
    m_staves = &staves;
}

// Integer division with lower limits keeps the tolerances usable on small staves: a spacing of 21
// gives 2, 3 and 4, a spacing of 8 gives 2, 2 and 3.
void CMidStaveBlockTest::SetTolerances(int spacing) {
    m_t1 = std::max(2, spacing / 10);
    m_t2 = std::max(2, spacing / 7);
    m_t3 = std::max(3, spacing / 5);
}

// Leaves x just past the run it returns, so that repeated calls walk along the row. Runs end
// exclusively in the image and inclusively in TRun.
bool CMidStaveBlockTest::NextRun(int y, int& x, int right, TRun& run) const {
    // Black runs shorter than t1 are dropped; a white gap shorter than t1 joins its neighbours.
    while (x <= right) {
        int start = 0;
        int end = 0;
        if (m_image->GetRowRun(x, y, start, end) != kRunBlack) {
            // A run that does not advance x would loop forever, so the row ends here.
            if (end <= x)
                return false;
            x = end;
            continue;
        }
        run.start = std::max(start, x);
        run.end = std::min(end - 1, right);
        x = end;
        while (x <= right) {
            int gapStart = 0;
            int gapEnd = 0;
            // A gap reaching past the right limit is not bridged, since the black beyond it lies
            // outside the strip.
            if (m_image->GetRowRun(x, y, gapStart, gapEnd) == kRunBlack || gapEnd - x >= m_t1 || gapEnd > right)
                break;
            int nextStart = 0;
            int nextEnd = 0;
            if (m_image->GetRowRun(gapEnd, y, nextStart, nextEnd) != kRunBlack)
                break;
            run.end = std::min(nextEnd - 1, right);
            x = nextEnd;
        }
        // The length is judged after joining, so specks that are too short alone can pass
        // together: with t1 = 2, two single pixels around a one-pixel gap make a run of 3.
        if (run.end - run.start + 1 >= m_t1)
            return true;
    }
    return false;
}

CMidStaveBlockTest::TRowRuns CMidStaveBlockTest::CountRuns(int y, int left, int right) const {
    TRowRuns runs;
    int x = left;
    TRun run;
    while (NextRun(y, x, right, run)) {
        if (runs.count == 0)
            runs.first = run;
        runs.last = run;
        ++runs.count;
    }
    return runs;
}

// Compares a run c .. d with the run a .. b remembered from an earlier row. Against 10 .. 20, a
// run at 9 .. 19 scores 1, an unmoved one 0.75 and one at 11 .. 21 only 0.5.
double CMidStaveBlockTest::ScoreRunCentre(int runs, int a, int b, int c, int d) {
    if (runs == 0)
        return 0;
    const int middle = (c + d) / 2;
    double score = a < middle && middle < b ? 0.5 : 0;
    score += c < a ? 0.25 : c == a ? 0.125 : 0;
    score += d < b ? 0.25 : d == b ? 0.125 : 0;
    return score;
}

// Scores the edge run c .. d against the remembered left .. right and updates drift, which is
// positive while the edges open out and zero or negative while they close in. Nothing here raises
// a drift of zero or less, so a half that has begun to close does not open again.
double CMidStaveBlockTest::ScoreRowEdges(int runs, int left, int right, int c, int d, int& drift) const {
    if (runs == 0)
        return drift <= -m_t2 ? 1 : 0;
    // Turning a long opening round before scoring gives this row the closing table. A shorter
    // opening that ends is turned further down, after its row was scored as opening.
    if (drift >= m_t2 && (c > left || d < right))
        drift = -1;
    const int middle = (c + d) / 2;
    double score = (runs == 2 ? 0.25 : 0) + (left < middle && middle < right ? 0.25 : 0);
    const Edge l = c > left ? kIn : c == left ? kStayed : kOut;
    const Edge r = d < right ? kIn : d == right ? kStayed : kOut;
    if (drift <= 0) {
        // Closing in: the edges move in, and a long close lets a standing edge count full.
        const bool settled = drift <= -m_t2;
        static constexpr double kTerm[3][3] = {{0.5, 0.375, 0.25}, {0.375, 0.25, 0.125}, {0.25, 0.125, 0}};
        double term = kTerm[l][r];
        // Both edges in already scores 0.5, so this lifts only the cases where at least one edge
        // stands still and none moves out.
        if (settled && !(l == kIn && r == kIn) && l != kOut && r != kOut)
            term = 0.5;
        else if (settled && ((l == kStayed && r == kOut) || (l == kOut && r == kStayed)))
            term = 0.25;
        if ((l == kIn && r != kOut) || (r == kIn && l != kOut))
            --drift;
        return score + term;
    }
    // Opening out: the edges move out; an edge moving in ends the opening.
    const bool opened = drift >= m_t2;
    static constexpr double kTerm[3][3] = {{0, 0.125, 0.25}, {0.125, 0.25, 0.375}, {0.25, 0.375, 0.5}};
    double term = kTerm[l][r];
    if (l == kIn || r == kIn) {
        drift = -1;
    } else {
        if (opened && !(l == kOut && r == kOut))
            term = 0.5;
        if (l == kOut || r == kOut)
            ++drift;
    }
    return score + term;
}

// Feeds one row to a half's state machine, First to Stable to Closed and never back. Rows must
// come top to bottom without gaps, because each is scored against what earlier rows left in the
// half.
void CMidStaveBlockTest::StepPhase(THalf& half, const TRowRuns& runs, bool upper) const {
    // The upper half follows the edges of its first run and the centre of its last, the lower half the other way.
    const TRun& edgeRun = upper || runs.count == 1 ? runs.first : runs.last;
    const TRun& centreRun = upper ? runs.last : runs.first;
    const bool spans = runs.count == 1 && runs.first.start <= m_block.left && runs.first.end >= m_block.right;
    ++half.rows;
    switch (half.phase) {
        case Phase::First:
            half.sum += runs.count == 0 ? 0 : runs.count <= 2 ? 1 : 0.25;
            // A single run across the whole block, or three runs and more, keeps the half in
            // First; an empty row leaves it with no centre run remembered.
            if (runs.count == 0 || runs.count == 2 || (runs.count == 1 && !spans)) {
                half.twoRuns = runs.count >= 2;
                if (runs.count > 0)
                    half.centre = centreRun;
                if (runs.count == 2) {
                    half.edges = edgeRun;
                    ++half.stableRows;
                }
                half.phase = Phase::Stable;
            }
            return;
        case Phase::Stable: {
            const double centre =
                ScoreRunCentre(runs.count, half.centre.start, half.centre.end, centreRun.start, centreRun.end);
            // twoRuns still describes the previous row here, and centre and edges hold remembered
            // runs; they are updated only after scoring.
            if (half.twoRuns)
                half.sum += 0.5 * ScoreRowEdges(runs.count, half.edges.start, half.edges.end, edgeRun.start,
                                                edgeRun.end, half.drift) +
                            0.5 * centre;
            else
                half.sum += centre;
            // A full-width row closes the half only after a row with two runs or more was seen.
            // The closing row itself has been scored by the Stable rule above.
            if (spans && half.stableRows > 0) {
                half.twoRuns = false;
                half.phase = Phase::Closed;
                return;
            }
            half.twoRuns = runs.count >= 2;
            if (runs.count >= 2) {
                ++half.stableRows;
                half.edges = edgeRun;
            }
            if (runs.count > 0)
                half.centre = centreRun;
            return;
        }
        case Phase::Closed:
            if (runs.count == 1) {
                const bool fromLeft = runs.first.start <= m_block.left;
                const bool toRight = runs.first.end >= m_block.right;
                half.sum += fromLeft && toRight ? 1 : fromLeft || toRight ? 0.25 : 0;
            } else if (runs.count >= 2) {
                half.sum += 0.25;
            }
            return;
    }
}

int CMidStaveBlockTest::ColumnCount(int x, int top, int bottom) const {
    int count = 0;
    for (int y = top; y <= bottom;) {
        int start = 0;
        int end = 0;
        const bool black = m_image->GetColumnRun(y, x, start, end) == kRunBlack;
        if (end <= y)
            break;
        if (black)
            count += std::min(end - 1, bottom) - y + 1;
        y = end;
    }
    return count;
}

// Sets m_block, which StepPhase and the row loops in Test rely on. It is written before the last
// size check, so it holds a usable block only when the result is true.
bool CMidStaveBlockTest::FindBlock(const TRect32& box) {
    const int y2 = m_lines.y[1];
    const int y4 = m_lines.y[3];
    const int s = (y4 - y2) / 2;
    const int width = box.right - box.left + 1;
    const auto rowCount = [&](int y) {
        int count = 0;
        for (int x = box.left; x <= box.right;) {
            int start = 0;
            int end = 0;
            const bool black = m_image->GetRowRun(x, y, start, end) == kRunBlack;
            if (end <= x)
                break;
            if (black)
                count += std::min(end - 1, box.right) - x + 1;
            x = end;
        }
        return count;
    };
    // The stave lines fill their rows; the block starts at the first row below line 2 that they do not fill and
    // ends at the last row above line 4.
    int top = y2;
    while (top <= y4 && rowCount(top) >= 0.9 * width)
        ++top;
    int bottom = y4;
    while (bottom >= y2 && rowCount(bottom) >= 0.9 * width)
        --bottom;
    // Rejects a strip filled all the way, and one whose first or last unfilled row lies more than
    // half a spacing from its line.
    if (top > y4 || bottom < y2 || top - y2 > s / 2 || y4 - bottom > s / 2)
        return false;
    // Widen over columns that go on like the edge column, at most half a spacing on each side.
    int left = box.left;
    // Each column is compared with its neighbour, not with the box edge, so a slowly tapering
    // shape is followed: counts 12, 11, 10 all pass, while 12 then 10 stops.
    for (int n = 0, last = ColumnCount(left, top, bottom); n < s / 2 && left > 0; ++n) {
        const int count = ColumnCount(left - 1, top, bottom);
        if (std::abs(count - last) > 1)
            break;
        --left;
        last = count;
    }
    int right = box.right;
    for (int n = 0, last = ColumnCount(right, top, bottom); n < s / 2 && right + 1 < m_image->Width(); ++n) {
        const int count = ColumnCount(right + 1, top, bottom);
        if (std::abs(count - last) > 1)
            break;
        ++right;
        last = count;
    }
    m_block = {left, top, right, bottom};
    // With a spacing of 20 the block must be wider than 15 and taller than 20 pixels.
    return right - left + 1 > 0.75 * s && bottom - top + 1 > s && top < y2 + s / 2 && bottom > y4 - s / 2;
}

bool CMidStaveBlockTest::Test(int stave, const TRect32& box) {
    m_weak = false;
    m_score = 0;
    if (!m_image || !m_staves || stave < 0 || stave >= kMaxStaves || stave >= m_staves->count)
        return false;
    const TStaveEntry& entry = m_staves->entries[static_cast<std::size_t>(stave)];
    if (entry.samples[0].lineCount != 5)
        return false;
    m_lines = {};
    m_lines.x = box.left;
    m_lines.lineCount = 5;
    InterpolateStaveLines(m_lines, entry);
    const int y2 = m_lines.y[1];
    const int y3 = m_lines.y[2];
    const int y4 = m_lines.y[3];
    const double c = 0.15 * (y4 - y2);
    if (box.top < y2 - c || box.bottom > y4 + c || box.left > box.right)
        return false;
    if (!FindBlock(box))
        return false;
    // Must precede the row loops, since NextRun, ScoreRowEdges and halfSum use the tolerances.
    SetTolerances((y4 - y2) / 2);
    THalf upper;
    for (int y = y2 + 1; y <= y3; ++y)
        StepPhase(upper, CountRuns(y, m_block.left, m_block.right), true);
    THalf lower;
    for (int y = y3 + 1; y <= y4; ++y)
        StepPhase(lower, CountRuns(y, m_block.left, m_block.right), false);
    // A half that never closed, or had too few rows with several runs, counts half. Two such
    // halves reach at most 0.5 and are refused; with halves of equal height, one such half caps
    // the score at 0.75, so the result is weak at best.
    const auto halfSum = [&](const THalf& half) {
        const bool full = half.phase == Phase::Closed && half.stableRows >= m_t3;
        return full ? half.sum : half.sum / 2;
    };
    const int rows = upper.rows + lower.rows;
    // With 20 rows a half, a closed upper sum of 18 and an unclosed lower sum of 16 give (18 + 8)
    // / 40 = 0.65, accepted as weak; with both closed, 34 / 40 = 0.85 is strong.
    m_score = rows > 0 ? (halfSum(upper) + halfSum(lower)) / rows : 0;
    if (m_score < kAccept)
        return false;
    m_weak = m_score < kStrong;
    return true;
}

}  // namespace corv
