// Following stave lines outward from their long runs.

#include "recognition/driver/CStaveLineFollower.h"

#include "recognition/driver/CLongRunFinder.h"
#include "recognition/driver/CRleImage.h"

#include <cmath>
#include <cstdlib>

namespace corv {

namespace {

// Slope (dy * 1024 / dx) of a copy that did not move sideways: never close to any line's slope.
constexpr int kNoSlope = 4095;
// A continuation within this slope difference is the same line; a slur touching the line turns by more.
constexpr int kSameSlope = 15;
constexpr int kLongSlope = 63;  // allowed for a continuation that is long enough to carry its own slope
// Follow steps per line and call: enough to cross the few breaks between the centre run and a stave's end.
constexpr int kMaxFollowSteps = 9;

}  // namespace

CStaveLineFollower::CStaveLineFollower(const TPageScale& scale, const CLongRunFinder& finder)
    : m_scale(scale), m_finder(finder) {}

// Traces two copies of the end, one climbing from row ye and one descending, and keeps one whose
// slope agrees with the segment from (xn, yn) to (xe, ye). xe and ye are written only on success,
// so after a 0 the caller still has its old end. An end whose row is off the page probes nothing
// and gives 0.
int CStaveLineFollower::FollowLine(int& xe, int& ye, int xn, int yn, int side, int kind) const {
    const bool right = side == 2;
    const int dpi = m_scale.dpi;
    const int sixth = m_scale.sixthInch;
    // At 300 dpi reach is 4 columns and patience is 9 - 2 = 7 rows without progress.
    const int reach = dpi >> 6;
    const int patience = (dpi >> 5) - (dpi >> 7);
    const int sign = right ? 1 : -1;
    int copyX[2];
    int copyY[2];
    bool moved[2] = {false, false};
    // Both copies start from the same end and both probe row ye, so a line that runs on level can
    // give two equal copies.
    for (int pass = 0; pass < 2; ++pass) {
        const int direction = pass == 0 ? -1 : 1;
        int e = xe;
        int y = ye;
        int quiet = 0;
        for (int r = ye; r >= 0 && r < m_scale.height && quiet < patience; r += direction) {
            bool progress = false;
            for (bool again = true; again;) {
                again = false;
                // The first probe sits two columns inside the current end; the others look past it
                // with bridged runs, and the farthest has to find the longest run.
                const TProbeRun probes[4] = {
                    m_finder.RunLengthAt(r, e - 2 * sign),
                    m_finder.BridgedRunLength(r, e + sign * (sixth / 8)),
                    m_finder.BridgedRunLength(r, e + sign * (sixth / 2)),
                    m_finder.BridgedRunLength(r, e + sign * sixth),
                };
                const int minimum[4] = {0, sixth / 2, sixth / 2, sixth};
                for (int i = 0; i < 4; ++i) {
                    const TProbeRun& run = probes[i];
                    if (run.length <= minimum[i] || run.length <= reach)
                        continue;
                    // Only a gain of more than reach counts, so each repeat on a row moves e
                    // strictly outward and the repeats come to an end.
                    if (right ? run.end > e + reach : run.start < e - reach) {
                        e = right ? run.end : run.start;
                        y = r;
                        progress = again = moved[pass] = true;
                        break;
                    }
                }
            }
            quiet = progress ? 0 : quiet + 1;
        }
        copyX[pass] = e;
        copyY[pass] = y;
    }
    if (!moved[0] && !moved[1])
        return 0;
    // Slopes are compared in whole 1/1024 steps. Against a level line, 2 rows over 200 columns
    // give 10 and pass kSameSlope; 3 rows give 15 and do not.
    const int sigma = xe == xn ? 0 : (ye - yn) * 1024 / (xe - xn);
    // Kind 1 asks for a move beyond two sixths, kind 2 beyond one; any other kind gets -1, which
    // turns the looser slope test off.
    const int longMove = kind == 1 ? 2 * sixth : kind == 2 ? sixth : -1;
    bool acceptable[2];
    for (int pass = 0; pass < 2; ++pass) {
        const int dx = copyX[pass] - xe;
        const int slope = moved[pass] && std::abs(dx) > m_scale.unit ? (copyY[pass] - ye) * 1024 / dx : kNoSlope;
        const int difference = std::abs(slope - sigma);
        acceptable[pass] = moved[pass] && (difference < kSameSlope ||
                                           (difference < kLongSlope && longMove >= 0 && std::abs(dx) > longMove));
    }
    auto fartherOut = [&](int a, int b) { return right ? copyX[a] > copyX[b] : copyX[a] < copyX[b]; };
    int chosen = -1;
    // A lone acceptable copy must also lie farther out than the rejected one; otherwise the line
    // counts as ended.
    if (acceptable[0] && acceptable[1])
        chosen = fartherOut(0, 1) ? 0 : 1;  // ties: the downward copy
    else if (acceptable[0] && fartherOut(0, 1))
        chosen = 0;
    else if (acceptable[1] && fartherOut(1, 0))
        chosen = 1;
    if (chosen < 0)
        return 0;
    xe = copyX[chosen];
    ye = copyY[chosen];
    return 1;
}

// Repeats FollowLine from each line's outer point, so an accepted step is the start of the next.
// The sides are numbered differently: 1 here becomes FollowLine's 2, and any other value means
// left. Each line needs at least two points, because the outer point's neighbour supplies the
// slope.
int CStaveLineFollower::ExtendStaveLines(TStaveRecord& record, int kind, int side) const {
    const int dpi = m_scale.dpi;
    const int m = dpi / 128 + dpi / 64;
    const int sixth = m_scale.sixthInch;
    const int unit = m_scale.unit;
    for (int k = record.FirstSlot(); k < record.EndSlot(); ++k) {
        TStaveLine& line = record.slot[k];
        if (side == 1) {
            if (line.LastX() >= kMaxPageSide - m)
                continue;
            for (int step = 0; step < kMaxFollowSteps; ++step) {
                const int end = line.End();
                int x = line.w[end - 2];
                int y = line.w[end - 1];
                if (!FollowLine(x, y, line.w[end - 4], line.w[end - 3], 2, kind))
                    break;
                const int oldX = line.w[end - 2];
                int at = end - 2;
                // Once the line's words are full the last point moves instead of a new one being
                // added, so the line still grows outward.
                if ((x - oldX > sixth || std::abs(x - oldX) >= unit) && end < kLineWords) {
                    at = end;
                    line.w[kLineEnd] = static_cast<std::int16_t>(end + 2);
                }
                line.w[at] = static_cast<std::int16_t>(x);
                line.w[at + 1] = static_cast<std::int16_t>(y);
            }
        } else {
            if (line.FirstX() <= m)
                continue;
            for (int step = 0; step < kMaxFollowSteps; ++step) {
                const int first = line.First();
                int x = line.w[first];
                int y = line.w[first + 1];
                const int x1 = line.w[first], y1 = line.w[first + 1];
                const int x2 = line.w[first + 2], y2 = line.w[first + 3];
                if (!FollowLine(x, y, x2, y2, 0, kind))
                    break;
                bool prepend = false;
                if ((x1 - x > sixth || std::abs(x - x1) >= unit) && first > 4) {
                    // A new point only where the line bends less than it runs: else the first point moves.
                    const float s1 = x2 == x1 ? 0.0f : static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1);
                    const float s2 = x2 == x ? 0.0f : static_cast<float>(y1 - y) / static_cast<float>(x2 - x);
                    // A level line has s1 = 0 and fails this test whatever s2 is, so its first
                    // point slides outward and no point is added.
                    prepend = std::fabs(s1) > std::fabs(s1 - s2);
                }
                int at = first;
                if (prepend) {
                    at = first - 2;
                    line.w[kLineFirst] = static_cast<std::int16_t>(at);
                }
                line.w[at] = static_cast<std::int16_t>(x);
                line.w[at + 1] = static_cast<std::int16_t>(y);
            }
        }
    }
    return 0;
}

}  // namespace corv
