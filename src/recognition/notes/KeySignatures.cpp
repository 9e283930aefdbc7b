// The key-signature reader and its sharp and flat finders.

#include "recognition/notes/KeySignatures.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/notes/AccidentalScores.h"
#include "recognition/notes/TimeSignatures.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>

namespace corv {

namespace {

std::span<const int> Values(const std::vector<int>& p, const TProfileStats& s) {
    return {p.data(), static_cast<std::size_t>(std::min<int>(s.count, static_cast<int>(p.size())))};
}

// Sharps and flats per clef: G, F, then C on the second, the middle and the fourth line. The seventh flat of the
// G and F clefs stands in the lower octave, in the first space and below the stave, where engravers print it.
constexpr TKeySequence kGSequence{{136, 133, 137, 134, 131, 135, 132}, {132, 135, 131, 134, 130, 133, 129}, false};
constexpr TKeySequence kFSequence{{134, 131, 135, 132, 129, 133, 130}, {130, 133, 129, 132, 128, 131, 127}, false};
constexpr TKeySequence kCLowSequence{{133, 130, 134, 131, 135, 132, 136}, {129, 132, 128, 131, 134, 137, 133}, true};
constexpr TKeySequence kCMiddleSequence{{135, 132, 136, 133, 137, 134, 131}, {131, 134, 130, 133, 129, 132, 128}, true};
constexpr TKeySequence kCHighSequence{{130, 134, 131, 135, 132, 136, 133}, {133, 136, 132, 135, 131, 134, 130}, true};

constexpr int kClefGKind = 1;
constexpr int kClefGAltKind = 7;
constexpr int kClefCMiddleKind = 4;
constexpr int kClefCHighKind = 5;

int StaveHeightOf(const TStaveEntry& entry) {
    return entry.samples[0].y[4] - entry.samples[0].y[0];
}

int PageRight(const TKeyReader& reader) {
    return reader.image.Width() - reader.unit;
}

// The most black pixels inside rows [top, bottom) of any column of [left, right), leaving out black runs of a
// single pixel. In the few rows between a sign and the stave's edge a staff line and one speck of noise in the same
// column reach as far as a stroke crossing the rows would; a stroke, or the curves of a clef, are thicker.
int MostColumnInkWithoutSpecks(const CRleImage& image, int left, int top, int right, int bottom) {
    int most = 0;
    for (int x = std::max(left, 0); x < std::min(right, image.Width()); ++x) {
        int ink = 0;
        for (int row = std::max(top, 0); row < std::min(bottom, image.Height());) {
            int start = 0;
            int end = 0;
            const int kind = image.GetColumnRun(row, x, start, end);
            if (end <= row)
                break;
            if (kind == kRunBlack && end - start > 1)
                ink += std::min(end, bottom) - std::max(start, top);
            row = end;
        }
        most = std::max(most, ink);
    }
    return most;
}

// The column right of a break in a stave line that crosses rows [top, bottom) at column x: the line's row is white
// at x, between black on both sides, over fewer columns than an eighth of the stave (as where a sharp's search
// goes on across a break in printed lines). x itself when no line crossing the rows is broken there.
int PastLineBreak(const CRleImage& image, const TStaveLines& lines, int x, int top, int bottom) {
    const int widest = std::max(1, (lines.y[4] - lines.y[0]) >> 3) - 1;
    for (int k = 0; k < 5; ++k) {
        const int row = lines.y[static_cast<std::size_t>(k)];
        if (row < top || row >= bottom)
            continue;
        int start = 0;
        int end = 0;
        if (image.GetRowRun(x, row, start, end) == kRunBlack || start <= 0 || end >= image.Width())
            continue;
        if (end - start <= widest)
            return end;
    }
    return x;
}

// The end of a run of profile entries from `from` on that pass: the first index in [from, count) that does not. A
// short break in a stave line through rows [top, bottom) takes the line's pixels out of its columns; the run goes
// on across such a break when the entry just past it passes again. `origin` is the page column of entry 0.
template <typename TPasses>
int EndAcrossLineBreaks(const CRleImage& image, const TStaveLines& lines, int origin, int from, int count, int top,
                        int bottom, const TPasses& passes) {
    int i = from;
    while (i < count) {
        if (passes(i)) {
            ++i;
            continue;
        }
        const int past = PastLineBreak(image, lines, origin + i, top, bottom) - origin;
        if (past <= i || past >= count || !passes(past))
            break;
        i = past;
    }
    return i;
}

}  // namespace

const TKeySequence* KeySequenceOf(int clefKind) {
    switch (clefKind) {
        case 1:
        case 7:
            return &kGSequence;
        case 2:
        case 8:
            return &kFSequence;
        case 3:
            return &kCLowSequence;
        case 4:
            return &kCMiddleSequence;
        case 5:
            return &kCHighSequence;
        default:
            return nullptr;
    }
}

int OctaveRetryOf(int p) {
    if (p <= 130)
        return p + 7;
    return p >= 134 ? p - 7 : 0;
}

int RowOfPosition(const TStaveLines& lines, int p) {
    const int S = lines.y[4] - lines.y[0];
    if (p < 128)
        return RowOfPosition(lines, p + 8) + S;
    if (p > 136)
        return RowOfPosition(lines, p - 8) - S;
    return (lines.y[(137 - p) >> 1] + lines.y[(136 - p) >> 1]) >> 1;
}

int CPageRecognizer::FindSharpAt(const TKeyReader& reader, TRleRect& box, int p) {
    std::vector<int>& P = reader.buffer;
    const TStaveLines lines = StaveLinesAt(reader.entry, (box.left + box.right) / 2);
    const int L1 = lines.y[0];
    const int L5 = lines.y[4];
    const int S = L5 - L1;
    const int y = RowOfPosition(lines, p);
    const int n = 2 * S / 5;
    if (S <= 0 || n <= 0 || box.right <= box.left)
        return 0;

    // Where the search ends: a white column, or a stroke through the whole stave (a barline, a stem).
    int end = -1;
    const TProfileStats band = AccidentalProfile(reader.image, MakeRect16(box.left, L1, box.right, L5), false, P);
    if (band.min == 0) {
        // The stave's lines hold every column of the band black: white across it is where the stave ends. A
        // white stretch narrower than an eighth of the stave is a break in printed lines, and the search goes on.
        const int breakWidth = std::max(1, S >> 3);
        int blank = 0;
        while (blank < band.count) {
            int white = 0;
            while (blank + white < band.count && P[static_cast<std::size_t>(blank + white)] == 0)
                ++white;
            if (white >= breakWidth || (white > 0 && blank + white == band.count))
                break;
            blank += std::max(white, 1);
        }
        if (blank < band.count && box.left + blank - 2 > 0)
            end = box.left + blank - 2;
    }
    if (end < 0 && band.max > S - 3) {
        const int f = CPageRecognizer::FirstPeakIndex(Values(P, band), band.max, 4);
        if (f >= 3)
            end = box.left + f - 2;
    }
    const TProfileStats strokes =
        AccidentalProfile(reader.image, MakeRect16(box.left, y - n, end >= 0 ? end : box.right, y + n), false, P);
    if (strokes.count <= 0 || !(strokes.min < strokes.mean - 2 && strokes.max > strokes.mean + 2))
        return 0;
    const int v = box.left + CPageRecognizer::FirstPeakIndex(Values(P, strokes), strokes.max, 7);
    const int workLeft = v - n;
    const int workRight = end >= 0 ? end : v + n;
    if (workRight <= workLeft)
        return 0;

    // The sign's edges from the half bands above and below the centre row.
    const int at = v - workLeft;  // the left stroke's index in the working box
    const auto halfEdges = [&](int top, int bottom, bool inclusive, int& left, int& right) {
        const TProfileStats s = AccidentalProfile(reader.image, MakeRect16(workLeft, top, workRight, bottom), false, P);
        if (!(s.min < s.mean - 1 || s.max > s.mean + 1))
            return false;
        const int m1 = CPageRecognizer::MinInRange(Values(P, s), 0, n);
        // A short cut through a stave line in the half band takes the line's pixels, and the bars' beside it, out
        // of its columns: they neither set the smallest count right of the stroke nor end the walk to the right
        // when the sign goes on beyond them.
        const auto inCut = [&](int i) {
            return PastLineBreak(reader.image, lines, workLeft + i, top, bottom) != workLeft + i;
        };
        int m2 = std::numeric_limits<int>::max();
        for (int i = n; i < std::min(2 * n, s.count); ++i)
            if (!inCut(i))
                m2 = std::min(m2, ProfileAt(P, i));
        if (m2 == std::numeric_limits<int>::max())
            m2 = CPageRecognizer::MinInRange(Values(P, s), n, 2 * n);
        const int t = std::max(1, p % 2 == 0 ? (s.mean + m2) >> 1 : (s.mean + 3 * m2) >> 2);
        int a = at;
        while (a > 0 && at - a < n && ProfileAt(P, a - 1) > (s.mean + m1) >> 1)
            --a;
        const auto passes = [&](int i) { return inclusive ? ProfileAt(P, i) >= t : ProfileAt(P, i) > t; };
        const int b = EndAcrossLineBreaks(reader.image, lines, workLeft, at + 1, s.count, top, bottom, passes) - 1;
        left = workLeft + a;
        right = workLeft + b + 1;
        return true;
    };
    int a1 = 0;
    int b1 = 0;
    int a2 = 0;
    int b2 = 0;
    if (!halfEdges(y - S / 4, y, false, a1, b1) || !halfEdges(y, y + S / 4, true, a2, b2))
        return 0;
    const int left = std::max(a1, a2);
    int right = std::min(b1, b2);
    int g = 0;
    if (std::abs(b2 - b1) < 3) {
        g = std::abs(b2 - b1);
        right += g;
    }
    const int w = right - left;
    if (w < (n >> 2) + (n >> 3) + (n >> 4) || w > 2 * n || (left + right) / 2 < box.left)
        return 0;

    // A stroke crossing the stave above or below the sign (a stem, a barline) is not part of it.
    for (const auto& [top, bottom] : {std::pair{y + n, L5}, std::pair{L1, y - n}}) {
        const int hb = bottom - top;
        if (hb < (S >> 3))
            continue;
        if (MostColumnInkWithoutSpecks(reader.image, left, top, right, bottom) >= (hb >> 1) + (hb >> 2))
            return 0;
    }
    const TProfileStats sign = AccidentalProfile(reader.image, MakeRect16(left, y - n, right - g, y + n), false, P);
    if (CPageRecognizer::HasAtMostOneFall(Values(P, sign), sign.count))
        return 0;
    if (4 * w < 2 * n)
        return 0;
    return CPageRecognizer::ScoreSharp(reader.image, StrokeSignBox(left, right, y, w >> 1, n, S), P, box);
}

int CPageRecognizer::FindFlatAt(const TKeyReader& reader, TRleRect& box, int p) {
    std::vector<int>& P = reader.buffer;
    const TStaveLines lines = StaveLinesAt(reader.entry, (box.left + box.right) / 2);
    int left = box.left - reader.unit;
    const int L1 = lines.y[0];
    const int L5 = lines.y[4];
    const int S = L5 - L1;
    const int y = RowOfPosition(lines, p);
    if (S <= 0 || box.right <= left)
        return 0;

    int end = 0;
    const TProfileStats band = AccidentalProfile(reader.image, MakeRect16(left, L1, box.right, L5), false, P);
    if (band.max > S - 3) {
        const int f = CPageRecognizer::FirstPeakIndex(Values(P, band), band.max, 4) - 2;
        if (f > 0)
            end = left + f;
    }

    // The stem: the first peak of the band round the centre row, and the columns left of it at the mean or more.
    const TProfileStats stem =
        AccidentalProfile(reader.image, MakeRect16(left, y - S / 4, box.right, y + S / 4), false, P);
    const int j = CPageRecognizer::FirstPeakIndex(Values(P, stem), stem.max, S >> 3);
    if (j < 0)
        return 0;
    int before = j;
    while (before >= 0 && ProfileAt(P, before) >= stem.mean)
        --before;
    // When the stem's columns reach the window's first column and the column left of it is as black, the stroke
    // goes on to the left: at a barline the window starts right of the barline's edge, and a ragged last column of
    // a barline (a photocopied thin barline, black in two thirds of the stave's rows) with a repeat dot right of it
    // passed for a flat's stem and bowl.
    if (before < 0) {
        const TProfileStats edge =
            AccidentalProfile(reader.image, MakeRect16(left - 1, y - S / 4, left, y + S / 4), false, P);
        if (edge.count > 0 && edge.max >= stem.mean)
            return 0;
    }
    left += before + 1;
    int right = left + (S >> 3) + (S >> 1);
    if (end > 0 && end < right)
        right = end;
    if (right <= left)
        return 0;

    // The bowl right of the stem.
    const TProfileStats bowl = AccidentalProfile(reader.image, MakeRect16(left, y - S / 8, right, y + S / 8), false, P);
    if (!(bowl.min + 1 < bowl.mean && bowl.mean < bowl.max - 1))
        return 0;
    const int threshold = (bowl.min + 2 * bowl.mean) / 3;
    // A stave line through the bowl's rows may be cut by a few white columns in the print: the walk goes on past
    // the cut when the bowl goes on beyond it.
    const int r = EndAcrossLineBreaks(reader.image, lines, left, S >> 3, bowl.count, y - S / 8, y + S / 8,
                                      [&](int i) { return ProfileAt(P, i) > threshold; });
    if (r == (S >> 3) || r < (S >> 4) || r > (S >> 2) + (S >> 3))
        return 0;
    right = left + r;

    const TProfileStats body = AccidentalProfile(reader.image, MakeRect16(left, y - S / 4, right, y + S / 4), false, P);
    if (body.max <= (S >> 2))
        return 0;
    const int middle = (left + right) / 2;
    for (const auto& [top, bottom] : {std::pair{y + S / 4, L5}, std::pair{L1, y - S / 2}}) {
        const int hb = bottom - top;
        if (hb < (S >> 2))
            continue;
        const TProfileStats s = AccidentalProfile(reader.image, MakeRect16(left, top, middle, bottom), false, P);
        if (4 * s.max >= 3 * hb)
            return 0;
    }
    // A sharp is no flat: its left stroke and bars pass for a flat's stem and bowl, but its right stroke rises
    // well above any flat's bowl (on the key pages a flat's right half rises at most 0.27 of the stave height
    // above y, a sharp's right stroke 0.43 or more). High on the stave the bands above are too short to catch the
    // sharp.
    int highest = y;
    for (int x = middle; x < right; ++x) {
        for (int row = y - S / 8; row <= y + S / 8; ++row) {
            int runTop = 0;
            int runEnd = 0;
            if (reader.image.GetColumnRun(row, x, runTop, runEnd) == kRunBlack)
                highest = std::min(highest, runTop);
        }
    }
    if (y - highest > 3 * S / 8)
        return 0;
    // A flat's stem rises well above its bowl: in the quarter of the stave above the box some column of the box's
    // left half is black over at least half of the rows (on the key and meter pages, at every resolution and on
    // the degraded ones, 0.64 of them or more). A note head standing in the space above the position has an outline
    // that passes for a stem and a bowl, and the flat score takes the rim of its top for the stem's top; above the
    // box it holds no more than a staff line and that rim (a fifth of the rows for a hand-drawn whole note set
    // right of a barline, which was read as a key of one flat).
    const int aboveTop = std::max(y - S / 2, 0);
    const int aboveBottom = y - S / 4;
    if (aboveBottom > aboveTop) {
        const TProfileStats above =
            AccidentalProfile(reader.image, MakeRect16(left, aboveTop, middle, aboveBottom), false, P);
        if (2 * above.max < aboveBottom - aboveTop)
            return 0;
    }
    TAccidentalBox scored;
    scored.box = MakeRect16(left, y - S / 4, right, y + S / 4);
    scored.y = y;
    scored.staveHeight = S;
    scored.unit = reader.unit;
    return CPageRecognizer::ScoreFlat(reader.image, scored, P, box);
}

int CPageRecognizer::FindKeyAccidentalAt(const TKeyReader& reader, int kind, TRleRect& box, int p) {
    if (kind == kKeyAccidentalSharp)
        return CPageRecognizer::FindSharpAt(reader, box, p);
    if (kind == kKeyAccidentalFlat)
        return CPageRecognizer::FindFlatAt(reader, box, p);
    return 0;
}

namespace {

// An accidental of the sequence in `box`, or one an octave away when the sequence allows it (none for the
// positions 131 to 133, whose octaves lie off the stave). The box holds the sign when found.
bool FindWithRetry(const TKeyReader& reader, int kind, TRleRect& box, int p, bool retries) {
    const TRleRect start = box;
    if (CPageRecognizer::FindKeyAccidentalAt(reader, kind, box, p))
        return true;
    box = start;
    if (!retries || OctaveRetryOf(p) == 0)
        return false;
    if (CPageRecognizer::FindKeyAccidentalAt(reader, kind, box, OctaveRetryOf(p)))
        return true;
    box = start;
    return false;
}

// The guard takes its rows from the stave itself; only the box's columns count, and no column left of `leftLimit`.
bool TimeSignatureAt(const TKeyReader& reader, const TRleRect& box, int leftLimit = std::numeric_limits<int>::min()) {
    return CPageRecognizer::IsTimeSignatureAt(TTimeReader{reader.image, reader.unit, reader.entry}, box, leftLimit) !=
           0;
}

}  // namespace

int CPageRecognizer::ReadAccidentalSequence(const TKeyReader& reader, int kind, const std::array<int, 7>& sequence,
                                            bool retries, bool atBarline, TKeyBoxes& boxes) {
    const int H = StaveHeightOf(reader.entry);
    const int d = (H + 2) >> 2;
    const int right = boxes[0].left + (atBarline ? ((H + 1) >> 1) + d : H);
    boxes[0].right = static_cast<std::int16_t>(std::min(right, PageRight(reader)));
    TRleRect first = boxes[0];
    if (!FindWithRetry(reader, kind, first, sequence[0], retries))
        return 0;
    if (!atBarline && TimeSignatureAt(reader, first))
        return 0;
    // The second look for the first accidental starts a unit left of it, but never left of where the first look
    // started: the flat finder reaches a further unit left, and two units left of a key after cancelling naturals
    // stands the last natural's stroke, which it would take for the flat's stem.
    const int second = std::max<int>(first.left - reader.unit, boxes[0].left);
    SetRect16(boxes[0], second, boxes[0].top, second, boxes[0].bottom);
    int previousLeft = boxes[0].left;
    int previousRight = std::numeric_limits<int>::min();
    for (int i = 0; i < 7; ++i) {
        boxes[i].right = static_cast<std::int16_t>(std::min(boxes[i].right + d + ((H + 4) >> 3), PageRight(reader)));
        TRleRect found = boxes[i];
        if (!FindWithRetry(reader, kind, found, sequence[i], retries))
            return i;
        // A time signature where a later accidental would stand ends the key there: the accidentals read before
        // it, each past the guard, are the key (dropping them all lost a key whose last sign the guard misread).
        if (!atBarline && found.left - previousLeft > (H >> 2) && TimeSignatureAt(reader, found, previousRight))
            return i;
        boxes[i] = found;
        previousLeft = found.left;
        previousRight = found.right;
        if (i + 1 < static_cast<int>(boxes.size()))
            SetRect16(boxes[i + 1], found.right, found.top, found.right, found.bottom);
    }
    return 7;
}

int CPageRecognizer::ReadKeySignature(const TKeyReader& reader, bool staveStart, int clefKind, TKeyBoxes& boxes) {
    const int x = boxes[0].right;
    int sharpStart = x;
    int flatStart = x;
    if (staveStart) {
        if (clefKind == kClefGKind) {
            sharpStart = x - reader.unit;
            flatStart = x + reader.unit;
        } else if (clefKind == kClefGAltKind || clefKind == kClefCMiddleKind || clefKind == kClefCHighKind) {
            flatStart = x + reader.unit;
        }
    }
    return ReadKeyRows(reader, staveStart, clefKind, sharpStart, flatStart, boxes);
}

int ReadKeyRows(const TKeyReader& reader, bool staveStart, int clefKind, int sharpStart, int flatStart,
                TKeyBoxes& boxes) {
    const TKeySequence* sequence = KeySequenceOf(clefKind);
    if (!sequence)
        return 0;
    TKeyBoxes sharps{};
    TKeyBoxes flats{};
    SetRect16(sharps[0], sharpStart, boxes[0].top, sharpStart, boxes[0].bottom);
    SetRect16(flats[0], flatStart, boxes[0].top, flatStart, boxes[0].bottom);
    int d = CPageRecognizer::ReadAccidentalSequence(reader, kKeyAccidentalSharp, sequence->sharps,
                                                    sequence->octaveRetries, !staveStart, sharps);
    int f = CPageRecognizer::ReadAccidentalSequence(reader, kKeyAccidentalFlat, sequence->flats,
                                                    sequence->octaveRetries, !staveStart, flats);
    const int key = ChooseKeyRow(d, f, sharps[0].left, flats[0].left, reader.unit);
    if (key & kKeyResultSharps)
        boxes = sharps;
    else if (key & kKeyResultFlats)
        boxes = flats;
    return key;
}

TKeyChange DecideKeyChange(int inForce, int naturals, int read) {
    const int oldKind = inForce > 0 ? inForce & 0xFF00 : 0;
    const int oldCount = inForce > 0 ? inForce & 0xFF : 0;
    const int newKind = read > 0 ? read & 0xFF00 : 0;
    const int newCount = read > 0 ? read & 0xFF : 0;
    bool changed = false;
    if (naturals > 0)
        changed = newKind == oldKind ? naturals <= oldCount : naturals == oldCount;
    else if (newCount > 0)
        changed = (oldKind == 0 || newKind == oldKind) && newCount > oldCount;
    if (!changed)
        return {};
    return {true, newCount > 0 ? read : -naturals};
}

int ChooseKeyRow(int sharps, int flats, int firstSharpLeft, int firstFlatLeft, int unit) {
    if (sharps > 0 && flats > 0) {
        if (firstSharpLeft < firstFlatLeft + unit)
            flats = 0;
        else
            sharps = 0;
    }
    if (sharps > flats)
        return sharps | kKeyResultSharps;
    if (flats > sharps)
        return flats | kKeyResultFlats;
    return 0;
}

}  // namespace corv
