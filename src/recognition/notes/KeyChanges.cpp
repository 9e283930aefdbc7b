// The naturals that cancel a key before a key change, and the key change on one stave right of a barline.

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/ColumnRunAcross.h"
#include "recognition/notes/AccidentalScores.h"
#include "recognition/notes/KeySignatures.h"
#include "recognition/notes/TimeSignatures.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace corv {

namespace {

// The strokes of a natural: vertical runs of ink at least `minHeight` tall.
struct TStroke {
    int left = 0;
    int top = 0;
    int right = 0;  // exclusive
    int bottom = 0;
    int Width() const { return right - left; }
};

// The vertical strokes in columns [x0, x1) between rows top and bottom, left to right: in each column every black
// run of at least `minHeight` rows, columns next to each other whose runs meet joining into one stroke.
std::vector<TStroke> VerticalStrokes(const CRleImage& image, int x0, int x1, int top, int bottom, int minHeight) {
    std::vector<TStroke> strokes;
    std::vector<TStroke> open;  // the strokes the previous column extended
    x0 = std::max(x0, 0);
    x1 = std::min(x1, image.Width());
    top = std::max(top, 0);
    bottom = std::min(bottom, image.Height());
    for (int x = x0; x < x1; ++x) {
        std::vector<TStroke> next;
        ForBlackRuns(image, x, top, bottom, [&](int start, int end) {
            if (std::min(end, bottom) - std::max(start, top) < minHeight)
                return;
            TStroke run{x, std::max(start, top), x + 1, std::min(end, bottom)};
            for (const TStroke& s : open) {
                if (s.top < run.bottom && run.top < s.bottom) {
                    run.left = std::min(run.left, s.left);
                    run.top = std::min(run.top, s.top);
                    run.bottom = std::max(run.bottom, s.bottom);
                }
            }
            next.push_back(run);
        });
        for (const TStroke& s : open) {
            const bool goesOn = std::any_of(next.begin(), next.end(), [&](const TStroke& n) {
                return n.left == s.left && s.top < n.bottom && n.top < s.bottom;
            });
            if (!goesOn)
                strokes.push_back(s);
        }
        open = std::move(next);
    }
    strokes.insert(strokes.end(), open.begin(), open.end());
    std::sort(strokes.begin(), strokes.end(), [](const TStroke& a, const TStroke& b) { return a.left < b.left; });
    return strokes;
}

// The staff position of a natural's middle row `o` on the lines: the nearest of the rows of 138 down to 126, the
// earlier candidate winning a tie; -1 when none lies closer than an eighth of the stave.
int NaturalPosition(const TStaveLines& lines, int o) {
    const auto& L = lines.y;
    const int S = L[4] - L[0];
    std::vector<std::pair<int, int>> candidates{{138, 2 * L[0] - L[1]}, {137, L[0] - (L[1] - L[0]) / 2}};
    for (int k = 0; k < 4; ++k) {
        candidates.emplace_back(136 - 2 * k, L[k]);
        candidates.emplace_back(135 - 2 * k, (L[k] + L[k + 1]) >> 1);
    }
    candidates.emplace_back(128, L[4]);
    candidates.emplace_back(127, L[4] + (L[4] - L[3]) / 2);
    candidates.emplace_back(126, 2 * L[4] - L[3]);
    int best = -1;
    int distance = std::numeric_limits<int>::max();
    for (const auto& [p, row] : candidates) {
        if (std::abs(row - o) < distance) {
            distance = std::abs(row - o);
            best = p;
        }
    }
    return distance < (S >> 3) ? best : -1;
}

// Two strokes of a further natural in `window`: the first where the column count passes a quarter of the stave,
// the second after a gap; each one's top and bottom from the smallest counts of the window's halves over its
// columns. False when the window holds no such pair.
bool NaturalStrokesIn(const TKeyReader& reader, const TRleRect& window, int S, TStroke& s1, TStroke& s2, int& W,
                      int& inkEnd) {
    std::vector<int>& P = reader.buffer;
    const TProfileStats stats = AccidentalProfile(reader.image, window, false, P);
    const std::vector<int> profile(P.begin(), P.begin() + stats.count);
    const int n = stats.count;
    const auto at = [&](int i) { return i >= 0 && i < n ? profile[static_cast<std::size_t>(i)] : 0; };
    int U = S >> 2;
    int i = 0;
    while (i < n && at(i) <= U)
        ++i;
    if (i >= n)
        return false;
    const int a1 = i;
    while (i < n && at(i) > U) {
        U = std::max(U, at(i) - at(i) / 4);
        ++i;
    }
    const int b1 = i;
    W = std::max(S >> 2, U - ((U + 4) >> 3));
    i += reader.unit >> 1;
    while (i < n && at(i) <= W)
        ++i;
    if (i >= n)
        return false;
    const int a2 = i;
    while (i < n && at(i) > W) {
        W = std::max(W, at(i) - at(i) / 4);
        ++i;
    }
    const int b2 = i;
    // The raised level ends the stroke at its tallest columns; its last columns may still stand above a quarter of
    // the stave, and the window of the next natural must not start among them.
    while (i < n && at(i) > (S >> 2))
        ++i;
    inkEnd = window.left + i;
    const int mid = (window.top + window.bottom) / 2;
    const auto minCount = [&](int a, int b, int top, int bottom) {
        const TProfileStats s =
            AccidentalProfile(reader.image, MakeRect16(window.left + a, top, window.left + b, bottom), false, P);
        return s.count > 0 ? s.min : 0;
    };
    s1.left = window.left + a1;
    s1.right = window.left + b1;
    // A stroke's ends are measured on its inner columns when it has any. A natural's strokes end in slants, and
    // the pixel grid cuts a slant short in a stroke's edge column: at 300 dpi the last column of a three-column
    // stroke held 8 pixels fewer than its neighbours, and at 600 dpi a faint first column cut a stroke of 75 rows
    // to 23. Measured over all columns, the overlap of the two strokes came out at a quarter of the stave where
    // the engraved strokes overlap by two fifths, and the later naturals of changes in the alto and tenor clef
    // were refused. Strokes of one or two columns (as at 200 dpi) keep all of them.
    const auto inner = [](int a, int b) { return b - a >= 3 ? std::pair{a + 1, b - 1} : std::pair{a, b}; };
    const auto [f1, e1] = inner(a1, b1);
    const auto [f2, e2] = inner(a2, b2);
    s1.top = mid - minCount(f1, e1, window.top, mid);
    s1.bottom = s1.top + minCount(f1, e1, s1.top, window.bottom);
    s2.left = window.left + a2;
    s2.right = window.left + b2;
    s2.bottom = mid + minCount(f2, e2, mid, window.bottom);
    s2.top = s2.bottom - minCount(f2, e2, window.top, s2.bottom);
    return s1.right > s1.left && s1.bottom > s1.top && s2.right > s2.left && s2.bottom > s2.top;
}

// The box collapsed on a refusal: zero width, at the middle of its left edge now and on entry.
int Refuse(TRleRect& box, int leftOnEntry) {
    const int x = (box.left + leftOnEntry) / 2;
    box.left = box.right = static_cast<std::int16_t>(x);
    return 0;
}

// True when a note head stands right against the sign in `box`: within a sixth of the stave right of it, at
// least two columns of the rows a space above and below its middle hold a fifth of the stave's height in ink
// (the staff lines crossing those rows hold much less). A key leaves room before the first note; the accidental
// of a chord right of a barline stands against its head.
bool HeadAgainst(const TKeyReader& reader, const TRleRect& box, int S) {
    const int middle = (box.top + box.bottom) / 2;
    const TRleRect window = MakeRect16(std::clamp<int>(box.right, 0, reader.image.Width()), std::max(middle - S / 4, 0),
                                       std::clamp(box.right + std::max(2, S / 6), 0, reader.image.Width()),
                                       std::min(middle + S / 4, reader.image.Height()));
    if (window.right <= window.left || window.bottom <= window.top)
        return false;
    const TProfileStats stats = AccidentalProfile(reader.image, window, false, reader.buffer);
    int tall = 0;
    for (int i = 0; i < stats.count; ++i)
        tall += reader.buffer[static_cast<std::size_t>(i)] >= S / 5 ? 1 : 0;
    return tall >= 2;
}

}  // namespace

int CPageRecognizer::ReadNaturals(const TKeyReader& reader, int clefKind, int keyInForce, TRleRect& box) {
    const int leftOnEntry = box.left;
    const int c = keyInForce > 0 ? keyInForce & 0xFF : 0;
    const TKeySequence* sequence = KeySequenceOf(clefKind);
    if (c == 0 || sequence == nullptr)
        return Refuse(box, leftOnEntry);
    const int x = box.right;
    const TStaveLines lines = StaveLinesAt(reader.entry, x);
    const auto& L = lines.y;
    const int S = L[4] - L[0];
    const int u = reader.unit;
    if (S <= 0)
        return Refuse(box, leftOnEntry);

    // The first two strokes right of x.
    const std::vector<TStroke> strokes = VerticalStrokes(reader.image, x + 1, x + S, L[0] - S / 2, L[4] + S / 2, S / 4);
    if (strokes.size() < 2)
        return Refuse(box, leftOnEntry);
    const TStroke& s1 = strokes[0];
    const TStroke& s2 = strokes[1];
    SetRect16(box, s1.left, s1.top, s1.right, s1.bottom);
    const int widest = 2 * (u + ((u + 1) >> 1));
    const bool topInside = s1.top >= s2.top && s1.top < s2.bottom;
    const bool bottomInside = s1.bottom >= s2.top && s1.bottom < s2.bottom;
    const int cross = std::abs(s1.bottom - s2.top);
    const bool natural = s1.left - x <= 2 * (L[4] - L[1]) && std::abs(s1.left - x) < S / 2 &&
                         (topInside || bottomInside) && std::abs(s2.left - s1.right) < S / 4 && s1.Width() <= widest &&
                         s2.Width() <= widest && S / 4 < cross && cross < S / 16 + S / 2 &&
                         std::abs(s2.top - s1.top) >= u && std::abs(s2.bottom - s1.bottom) >= u;
    if (!natural)
        return Refuse(box, leftOnEntry);

    // Which accidental of the key it cancels: the row half way between the right stroke's top and the left
    // stroke's last row (its bottom is the row after it; counting that row moved the middle half a row down, and at
    // 200 dpi a natural on a line read as standing in the space below it).
    const int o = (s2.top + s1.bottom - 1) >> 1;
    if (L[0] - o > S + (S + 4) / 8)
        return Refuse(box, leftOnEntry);
    const int position = NaturalPosition(lines, o);
    const std::array<int, 7>& order = (keyInForce & kKeyResultSharps) ? sequence->sharps : sequence->flats;
    const auto placeOf = [&](int p) {
        return static_cast<int>(std::find(order.begin(), order.begin() + std::min(c, 7), p) - order.begin());
    };
    int j = placeOf(position);
    if (j >= std::min(c, 7) && sequence->octaveRetries) {
        // The natural of an accidental written an octave away from its place in the sequence.
        for (int k = 0; k < std::min(c, 7); ++k)
            if (OctaveRetryOf(order[static_cast<std::size_t>(k)]) == position)
                j = std::min(j, k);
    }
    if (position < 0 || j >= std::min(c, 7))
        return Refuse(box, leftOnEntry);
    SetRect16(box, s1.left, s1.top, s2.right, s2.bottom);
    const int firstLeft = box.left;
    int found = 1;

    // The naturals of the later accidentals, each right of the one before. A C clef's key may hold an accidental
    // an octave away from its place in the sequence (the key reader looks there too), and so may its natural.
    const auto naturalAt = [&](int p, TStroke& a, TStroke& b, int& inkEnd) {
        const int g = RowOfPosition(lines, p);
        const int reach = S / 2 - (S + 8) / 16;
        // The box's right edge is the column after the last natural; a natural set close may begin right there.
        const int left = std::clamp<int>(box.right, 0, reader.image.Width());
        const int right = std::clamp(box.right + S / 2, 0, reader.image.Width());
        const TRleRect window =
            MakeRect16(left, std::max(g - reach, 0), right, std::min(g + reach, reader.image.Height()));
        int W = 0;
        if (window.right <= window.left || !NaturalStrokesIn(reader, window, S, a, b, W, inkEnd))
            return false;
        return a.left - box.right < S / 2 && b.left - a.right < S / 4 && a.Width() < W && b.Width() < W &&
               a.bottom - b.top > S / 4 && (b.bottom - a.bottom) + (b.top - a.top) > 2 * u &&
               a.bottom - b.top < reader.entry.typicalBlack / 2 + S / 2 && b.top - a.top >= u &&
               b.bottom - a.bottom >= u;
    };
    for (int k = j + 1; k < std::min(c, 7); ++k) {
        const int p = order[static_cast<std::size_t>(k)];
        TStroke a;
        TStroke b;
        int inkEnd = 0;
        const int octave = OctaveRetryOf(p);
        if (!naturalAt(p, a, b, inkEnd) && !(sequence->octaveRetries && octave != 0 && naturalAt(octave, a, b, inkEnd)))
            continue;
        ++found;
        SetRect16(box, box.left, std::min<int>(box.top, a.top), std::max(b.right, inkEnd),
                  std::max<int>(box.bottom, b.bottom));
    }
    const int cancelled = c - j;
    if (cancelled >= 2 * found)
        return Refuse(box, leftOnEntry);
    box.left = static_cast<std::int16_t>(firstLeft);
    return cancelled;
}

TSignatureChange CPageRecognizer::RecognizeSignatureChange(const TKeyReader& reader, int clefKind, int keyInForce,
                                                           int x, TSignatureBoxes& boxes) {
    TSignatureChange result;
    const int u = reader.unit;
    const TStaveLines lines = StaveLinesAt(reader.entry, x);
    SetRect16(boxes[0], x, lines.y[0], x, lines.y[4]);
    // The flat finder looks a unit left of where it is sent: sent to the barline's edge, it would take the
    // barline for a flat's stem. The flats row starts a unit right of the barline, as both rows do right of
    // naturals; the sharps row starts at the barline, so that its first sharp is sought no further right than a
    // key stands after a barline (from a unit right of it, the window reached the sharp of a chord standing
    // three spaces on and read it as a one-sharp key).
    SetRect16(boxes[1], x + u, lines.y[0], x + u, lines.y[4]);

    // Naturals first: the key search starts a unit right of them.
    TRleRect naturals = boxes[0];
    int d = CPageRecognizer::ReadNaturals(reader, clefKind, keyInForce, naturals);
    if (d > 0) {
        result.naturalsBox = naturals;
        SetRect16(boxes[0], naturals.left, lines.y[0], naturals.right + u, lines.y[4]);
        SetRect16(boxes[1], naturals.right + u, lines.y[0], naturals.right + u, lines.y[4]);
    }

    // The new key.
    TKeyBoxes keyBoxes{};
    keyBoxes[0] = boxes[1];
    int e = d > 0 ? CPageRecognizer::ReadKeySignature(reader, false, clefKind, keyBoxes)
                  : ReadKeyRows(reader, false, clefKind, x, x + u, keyBoxes);
    // Without naturals before them, accidentals with a head right against the last are a chord's, not a key.
    if (e > 0 && d == 0 &&
        HeadAgainst(reader, keyBoxes[static_cast<std::size_t>(std::min(e & 0xFF, 7) - 1)], lines.y[4] - lines.y[0]))
        e = 0;
    const int count = e & 0xFF;
    const bool sameKind = keyInForce <= 0 || (e & 0xFF00) == (keyInForce & 0xFF00);
    if (e > 0 && d == 0 && sameKind && keyInForce > 0 && count < (keyInForce & 0xFF)) {
        // Fewer accidentals of the same kind: the naturals of the rest may follow the new key.
        TRleRect after = keyBoxes[static_cast<std::size_t>(std::min(count, 7))];
        d = CPageRecognizer::ReadNaturals(reader, clefKind, keyInForce, after);
        if (d > 0)
            result.naturalsBox = after;
    }
    result.naturals = d;
    for (int k = 0; k < count && k < 7; ++k)
        boxes[static_cast<std::size_t>(k + 1)] = keyBoxes[static_cast<std::size_t>(k)];
    const TKeyChange change = DecideKeyChange(keyInForce, d, e);
    result.changed = change.changed;
    result.key = change.key;
    result.read = e;
    if (change.changed) {
        boxes[8] = boxes[static_cast<std::size_t>(std::min(count, 7))];
    } else {
        boxes[8] = boxes[0];
    }
    if (d > 0)
        boxes[1].left = boxes[0].left;
    return result;
}

}  // namespace corv
