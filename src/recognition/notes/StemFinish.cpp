// The finishing pass of a stem: the last decisions about its heads, the stem trimmed to them, the marks beyond its
// ends (articulation tests and the mordent search), and the heads that reach into a neighbouring stave. Also the
// two page passes that run these over the stem tables.

#include "recognition/notes/StemFinish.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/Articulations.h"
#include "recognition/notes/CLocStem.h"
#include "recognition/notes/CMordentAnalyser.h"
#include "recognition/notes/CStemTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace corv {

namespace {

// Marks found beyond the lower end of a stem; every other bit stands above it (both bowings among them).
constexpr unsigned kMarksBelow = kMarkFermataBelow | kMarkAccentBelow | kMarkMarcatoBelow | kMarkTenutoBelow |
                                 kMarkStaccatoBelow | kMarkMordentBelow | kMarkStrokeMordentBelow;

TRect32 ToRect32(const TRleRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// The stave's top line at x: the slope's part truncated first, as the stave records keep whole pixels.
int TopLineAt(const CStaveParams& params, int x) {
    if (!params.entry)
        return 0;
    return static_cast<int>((x - params.entry->leftX) * params.lineSlope) + params.entry->samples[0].y[0];
}

bool Contains(const TRect32& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The stem of `table` whose columns meet `stem`'s, or an empty stem (no heads) when there is none.
const CLocStem& StemBeside(CStemTable& table, const CLocStem& stem) {
    static const CLocStem kNone{};
    for (int i = 0; i < table.Count(); ++i) {
        const CLocStem& other = table.GetStem(i);
        if (other.StemRect.left < stem.StemRect.right && stem.StemRect.left < other.StemRect.right)
            return other;
    }
    return kNone;
}

// The ledger lines the stem's heads stand on or beyond, from the heads' staff positions outside the stave: their
// count and one rectangle over them, as wide as the heads with the lines' overhang. A mark found on them is one of
// the lines, not a tenuto.
void FillLedgers(CLocStem& stem, const CStaveParams& params) {
    stem.LedgerCount = 0;
    stem.LedgerRect = {};
    const int h = params.staveHeight;
    if (h <= 0)
        return;
    const int topPosition = kBottomLinePosition + 8;
    int top = std::numeric_limits<int>::max();
    int bottom = std::numeric_limits<int>::min();
    int left = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    int above = 0;
    int below = 0;
    for (int i = 0; i < stem.NoteCount; ++i) {
        const TStemNote& n = stem.GetNote(i);
        int nearest = 0;  // the line next to the stave, then the one the head stands on or in
        int farthest = 0;
        if (n.position >= topPosition + 2) {
            nearest = topPosition + 2;
            farthest = n.position - (n.position - topPosition) % 2;
            above = std::max(above, (farthest - topPosition) / 2);
        } else if (n.position <= kBottomLinePosition - 2) {
            nearest = kBottomLinePosition - 2;
            farthest = n.position + (kBottomLinePosition - n.position) % 2;
            below = std::max(below, (kBottomLinePosition - farthest) / 2);
        } else {
            continue;
        }
        const int width = n.head.right - n.head.left;
        const int topLine = TopLineAt(params, (n.head.left + n.head.right) / 2);
        const auto lineY = [&](int position) { return topLine + (topPosition - position) * h / 8; };
        top = std::min({top, lineY(nearest), lineY(farthest)});
        bottom = std::max({bottom, lineY(nearest) + 1, lineY(farthest) + 1});
        left = std::min(left, n.head.left - width / 4);
        right = std::max(right, n.head.right + width / 4);
    }
    stem.LedgerCount = above + below;
    if (stem.LedgerCount > 0)
        stem.LedgerRect = {left, top, right, bottom};
}

}  // namespace

// A mark with ink in its own rows below the stave (from `clearRow` down) just left and just right of it is a letter
// among others: a word of the lyrics, not an articulation.
bool IsAmongLetters(const CRleImage& image, const TRect32& mark, int headWidth, int clearRow) {
    const int gap = std::max(2, headWidth / 4);
    const auto inked = [&](int left, int right) {
        TRect32 r{left, std::max(mark.top, clearRow), right, mark.bottom};
        ClipRect(r, image.Width(), image.Height());
        if (IsRectEmpty32(r))
            return false;
        std::vector<int> rows;
        int min = 0;
        int max = 0;
        int mean = 0;
        image.RowProfile(RectToRleRect(r), min, max, mean, rows);
        return max > 0;
    };
    return inked(mark.left - 2 - gap, mark.left - 2) && inked(mark.right + 2, mark.right + 2 + gap);
}

bool IsLetterDot(const CRleImage& image, const TRect32& dot) {
    const int height = dot.bottom - dot.top;
    const int width = dot.right - dot.left;
    if (height <= 0 || width <= 0)
        return false;
    const int x = (dot.left + dot.right - 1) / 2;
    int start = 0;
    int end = 0;
    // Past the dot's own last rows, then across the gap to whatever lies under it.
    int y = dot.bottom;
    if (image.GetColumnRun(y, x, start, end) == kRunBlack)
        y = end;
    if (image.GetColumnRun(y, x, start, end) != kRunWhite || end - dot.bottom > 2 * height || end >= image.Height())
        return false;
    if (image.GetColumnRun(end, x, start, end) != kRunBlack || end - start < 2 * height)
        return false;
    // An upright stroke, not a line or a beam running across.
    int left = 0;
    int right = 0;
    image.GetRowRun(x, (start + end) / 2, left, right);
    return right - left <= 2 * width;
}

int CLocStem::Finish(const CRleImage& image, const CStaveParams& params, bool bowings) {
    const int h = params.staveHeight;
    DecideDirection();
    PruneHeadChain(nullptr);
    if (NoteCount == 0)
        return 1;
    int filled = 0;
    for (int i = 0; i < NoteCount; ++i)
        filled += GetNote(i).filled ? 1 : 0;
    // Open heads beside filled ones on one stem are pieces of flags, slurs or neighbours' heads.
    if (filled > 0 && filled < NoteCount)
        RemoveNotesOfKind(1);

    SortNoteHeads();
    const bool up = Direction == 0;
    const TStemNote& topHead = GetNote(NoteOrderAt(0));
    const TStemNote& bottomHead = GetNote(NoteOrderAt(NoteCount - 1));
    const int length = StemRect.bottom - StemRect.top;
    const int above = topHead.head.top - StemRect.top;
    const int below = StemRect.bottom - bottomHead.head.bottom;
    // A short stem reaching farther past its head end than past its free end is a stroke of something else.
    if (length < (3 * h + 2) / 4 && (up ? above < below : below < above))
        return 1;
    if (NoteCount == 1 && (up ? above : below) < (h + 2) / 4)
        return 1;
    HasFilledHead = filled > 0 ? 1 : 0;
    if (length <= (3 * h + 4) / 8)
        return 1;

    TallyDots();

    // Filled "heads" on the flag strokes near the free end are the flags' own blobs; one head always stays.
    if (filled > 1 && StrokeCount > 0) {
        bool removed = false;
        for (int i = 0; i < NoteCount && NoteCount > 1;) {
            const TRect32& r = GetNote(i).head;
            const int height = r.bottom - r.top;
            const int overlap = std::min(r.bottom, StrokeRect.bottom) - std::max(r.top, StrokeRect.top);
            const bool onStrokes = r.left < StrokeRect.right && StrokeRect.left < r.right && 2 * overlap > height;
            const int fromFreeEnd = up ? r.top - StemRect.top : StemRect.bottom - r.bottom;
            if (GetNote(i).filled && onStrokes && 2 * fromFreeEnd <= 3 * height) {
                RemoveNote(i);
                removed = true;
            } else {
                ++i;
            }
        }
        if (removed) {
            UpdateBounds(true);
            SortNoteHeads();
        }
    }

    ComputeNoteRects();
    if (up && StemRect.bottom > NotesRect.bottom)
        StemRect.bottom = NotesRect.bottom;
    if (!up && StemRect.top < NotesRect.top)
        StemRect.top = NotesRect.top;
    UpdateBounds(false);

    FillLedgers(*this, params);
    DetectEndMarks(image, params, bowings);
    // A tenuto found on the stem's own ledger lines is one of them.
    if ((MarkFlags & (kMarkTenutoAbove | kMarkTenutoBelow)) && LedgerCount > 0)
        ClearMarksNearLedgers(LedgerRect, params);
    return 0;
}

int CLocStem::DetectEndMarks(const CRleImage& image, const CStaveParams& params, bool bowings) {
    MarkFlags = 0;
    TMarkSearch search;
    search.region = ToRect32(RectToRleRect(UnionRect32(StemRect, NotesRect)));
    search.unit = params.entry ? params.entry->typicalBlack : 0;
    search.headWidth = params.filledHeadWidth;
    search.topLine = TopLineAt(params, (search.region.left + search.region.right) / 2);
    search.bottomLine = search.topLine + params.staveHeight;
    TTransferBuffers scratch;
    TTransferBuffers& buffers = params.transferBuffers ? *params.transferBuffers : scratch;

    const auto take = [this](unsigned found, const TRect32& markAbove, const TRect32& markBelow) {
        MarkFlags |= found;
        for (int i = 0; i < kMarks; ++i) {
            const unsigned bit = 1u << i;
            if (found & bit)
                MarkRects[static_cast<std::size_t>(i)] = (bit & kMarksBelow) ? markBelow : markAbove;
        }
    };
    TRect32 above;
    TRect32 below;
    take(TestFermata(image, search, buffers, above, below), above, below);
    if (bowings)
        take(TestBowings(image, search, buffers, above, below), above, below);
    take(TestAccent(image, search, buffers, above, below), above, below);
    take(TestMarcato(image, search, Direction == 0, buffers, above, below), above, below);
    TMarkSearch noLines = search;
    noLines.topLine = noLines.bottomLine = 0;
    take(TestTenuto(image, noLines, buffers, above, below), above, below);
    // The dot of a fermata is no staccato.
    if ((MarkFlags & (kMarkFermataAbove | kMarkFermataBelow)) == 0) {
        TMarkSearch dotSearch = noLines;
        dotSearch.headWidth = 0;
        take(TestStaccato(image, dotSearch, buffers, above, below), above, below);
    }

    // The lyrics stand below the stave: a letter there can read as a wedge, an accent or a dot.
    const int clearRow = search.bottomLine + search.unit / 2;
    for (const unsigned bit : {kMarkAccentBelow, kMarkMarcatoBelow, kMarkStaccatoBelow})
        if ((MarkFlags & bit) && IsAmongLetters(image, MarkRects[MarkSlot(bit)], search.headWidth, clearRow))
            MarkFlags &= ~bit;
    // The dot of an i stands above its letters' tops, where only the ascenders beside it reach: its own letter
    // under it tells it from a staccato.
    const TRect32& dotBelow = MarkRects[MarkSlot(kMarkStaccatoBelow)];
    if ((MarkFlags & kMarkStaccatoBelow) && dotBelow.top >= clearRow && IsLetterDot(image, dotBelow))
        MarkFlags &= ~kMarkStaccatoBelow;

    CMordentAnalyser mordent(image, params);
    const bool found = Direction == 0   ? mordent.FindAtStemEndsOrRetry(search.region, StemRect, -1)
                       : Direction == 1 ? mordent.FindAtStemEndsOrRetry(search.region, StemRect, 1)
                                        : mordent.FindAtStemEnds(search.region, 0, false);
    if (found &&
        (mordent.GetState() == CMordentAnalyser::kWavy || mordent.GetState() == CMordentAnalyser::kCrossedWavy)) {
        const bool crossed = mordent.GetState() == CMordentAnalyser::kCrossedWavy;
        const unsigned bit = crossed ? (mordent.AtTop() ? kMarkStrokeMordentAbove : kMarkStrokeMordentBelow)
                                     : (mordent.AtTop() ? kMarkMordentAbove : kMarkMordentBelow);
        MarkFlags |= bit;
        const int index = static_cast<int>(MarkSlot(bit));
        SetMarkRect(index, RectToRleRect(mordent.GetRect()));
        // The zigzag holds a v and a caret of its own: a wedge the tests found inside it is part of the mordent.
        const TRect32& wavy = MarkRects[static_cast<std::size_t>(index)];
        for (int i = 0; i < index; ++i) {
            const unsigned other = 1u << i;
            const TRect32& r = MarkRects[static_cast<std::size_t>(i)];
            if ((MarkFlags & other) && Contains(wavy, (r.left + r.right) / 2, (r.top + r.bottom) / 2))
                MarkFlags &= ~other;
        }
    }
    return MarkFlags != 0 ? 1 : 0;
}

void CLocStem::SetMarkRect(int index, const TRleRect& rect) {
    if (index < 0 || index >= kMarks)
        throw CLocExc_BadNum(index);
    MarkRects[static_cast<std::size_t>(index)] = ToRect32(rect);
}

bool CLocStem::IsNearEndMark(const TRect32& rect) const {
    const struct {
        unsigned bit;
        int index;
    } fermatas[] = {{kMarkFermataAbove, 2}, {kMarkFermataBelow, 3}};
    for (const auto& f : fermatas) {
        if ((MarkFlags & f.bit) == 0)
            continue;
        const TRect32& m = MarkRects[static_cast<std::size_t>(f.index)];
        const int dx = (m.right - m.left) / 2;
        const int dy = (m.bottom - m.top) / 2;
        const TRect32 near{m.left - dx, m.top - dy, m.right + dx, m.bottom + dy};
        if (Contains(near, rect.left, rect.top) && Contains(near, rect.right, rect.bottom))
            return true;
    }
    return false;
}

void CLocStem::AssignCrossStaffPositions(const CLocStem& other, const CStaveParams& otherParams, int fromTop,
                                         int reachTop, int reachBottom) {
    CrossStaffMark = 0;
    if (NoteCount < 2)
        return;
    const int topLine = TopLineAt(otherParams, StemRect.left);
    const int bottomLine = topLine + otherParams.staveHeight;
    const int hint = fromTop ? -1 : 1;
    const int step = std::max(1, (otherParams.staveHeight + 4) / 8);
    SortNoteHeads();
    // The head farthest into the other stave's direction is visited last and stays: a stem keeps one head on its
    // own stave.
    for (int v = 0; v + 1 < NoteCount; ++v) {
        TStemNote& n = GetNote(NoteOrderAt(fromTop ? v : NoteCount - 1 - v));
        const int halfHead = (n.head.bottom - n.head.top) / 2;
        const int centre = (n.head.top + n.head.bottom) / 2;
        const bool onLines = centre >= topLine - halfHead && centre <= bottomLine + halfHead;
        if (!onLines && (centre < reachTop || centre > reachBottom))
            continue;
        n.builderHint = hint;
        int best = -1;
        int bestOverlap = 0;
        for (int k = 0; k + 1 < other.NoteCount; ++k) {
            const TRect32& r = other.GetNote(k).head;
            const int width = std::min(r.right, n.head.right) - std::max(r.left, n.head.left);
            const int height = std::min(r.bottom, n.head.bottom) - std::max(r.top, n.head.top);
            if (width > 0 && height > 0 && (best < 0 || width + height > bestOverlap)) {
                best = k;
                bestOverlap = width + height;
            }
        }
        // Counted in whole steps from the bottom line, rounded down below it as above it.
        const int offset = step / 2 + bottomLine - centre;
        n.position = best >= 0 ? other.GetNote(best).position
                               : kBottomLinePosition + (offset >= 0 ? offset / step : -((step - 1 - offset) / step));
    }
}

namespace {

// The rows at x nearer stave s than any other stave of the page: from the middle of the gap above it to the middle
// of the gap below it, the page's edge where no stave with parameters stands beyond; an empty range when stave s has
// no lines.
std::pair<int, int> RowsNearest(const std::vector<CStemTable*>& tables, int s, int x) {
    const auto paramsAt = [&](int k) -> const CStaveParams* {
        if (k < 0 || k >= static_cast<int>(tables.size()) || !tables[static_cast<std::size_t>(k)])
            return nullptr;
        const CStaveParams& params = tables[static_cast<std::size_t>(k)]->Params();
        return params.setUp && params.entry ? &params : nullptr;
    };
    const CStaveParams* own = paramsAt(s);
    if (!own)
        return {1, 0};
    const int top = TopLineAt(*own, x);
    const int bottom = top + own->staveHeight;
    const CStaveParams* above = paramsAt(s - 1);
    const CStaveParams* below = paramsAt(s + 1);
    return {above ? (TopLineAt(*above, x) + above->staveHeight + top) / 2 : std::numeric_limits<int>::min(),
            below ? (bottom + TopLineAt(*below, x)) / 2 : std::numeric_limits<int>::max()};
}

}  // namespace

void AssignCrossStaffHeads(const std::vector<CStemTable*>& tables) {
    const int count = static_cast<int>(tables.size());
    const auto tableAt = [&](int s) { return s >= 0 && s < count ? tables[static_cast<std::size_t>(s)] : nullptr; };
    for (int s = 0; s < count; ++s) {
        CStemTable* table = tableAt(s);
        if (!table)
            continue;
        CStemTable* above = tableAt(s - 1);
        CStemTable* below = tableAt(s + 1);
        for (int i = 0; i < table->Count(); ++i) {
            CLocStem& stem = table->GetStem(i);
            if (!stem.CrossStaffMark)
                continue;
            try {
                const int x = stem.StemRect.left;
                if (above && above->Params().setUp) {
                    const auto [top, bottom] = RowsNearest(tables, s - 1, x);
                    stem.AssignCrossStaffPositions(StemBeside(*above, stem), above->Params(), 1, top, bottom);
                }
                if (below && below->Params().setUp) {
                    const auto [top, bottom] = RowsNearest(tables, s + 1, x);
                    stem.AssignCrossStaffPositions(StemBeside(*below, stem), below->Params(), 0, top, bottom);
                }
            } catch (const CLocExc&) {
                // The stem keeps the positions of its own stave.
            }
        }
    }
}

int FinishStems(CStemTable& table, const CRleImage& image, bool bowings) {
    // A stem whose finishing fails stays as it was left.
    return table.RemoveStemsWhere([&](CLocStem& stem) { return stem.Finish(image, table.Params(), bowings) != 0; });
}

}  // namespace corv
