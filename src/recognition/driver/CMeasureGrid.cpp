/*
 * Turns the barline lists of a page's staves into measure boundaries, system by system. Alignment
 * comes first, because the cutting step takes the list length from a system's first stave and
 * applies it to the others. The cutting step then rewrites each list in place, merging close
 * strokes into one boundary with a code, and records the boundaries once per system. Opening
 * barlines are settled next, and the bars are counted last, from the finished lists. The tolerance
 * and the last boundary code are carried from one system to the next.
 */
#include "recognition/driver/CMeasureGrid.h"

#include "recognition/driver/TSystemTable.h"
#include "symbols/CBarlineChunk.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace corv {

namespace {

// Barlines closer than this (left to left, in units) form one group: a double, final or repeat barline.
constexpr int kGroupUnits = 8;

// Distance from the top line to the last stored line in the stave's first sample. A sample without
// lines gives 0, which makes the height-based limits below zero as well.
int StaveHeight(const TStaveEntry& entry) {
    const TStaveSample& s = entry.samples[0];
    return s.lineCount > 0 ? s.y[std::min(s.lineCount, kMaxSampleLines) - 1] - s.y[0] : 0;
}

bool Thin(int kind) {
    return (kind & kBarlineThin) != 0;
}
bool Thick(int kind) {
    return (kind & kBarlineThick) != 0;
}
bool Dots(int kind) {
    return (kind & kBarlineRepeatDots) != 0;
}

}  // namespace

CMeasureGrid::CMeasureGrid(const TPageScale& scale) : m_scale(scale) {}

int CMeasureGrid::BarlineTypeFromCode(int code) {
    return CBarlineChunk::KindFromTypeCode(code);
}

// Goes through the lists index by index. At index j the leftmost barline of the system, D, is the
// candidate, and k counts the staves whose entry lies within T of it; the candidate is then
// removed, added to staves lacking it, or accepted. The early return for n <= 0 also protects the
// division by n.
void CMeasureGrid::AlignBarlines(const TSystemTable& table, TBarlineTable& barlines, int first, int n, int u, int& T) {
    (void)table;
    if (n <= 0)
        return;
    const int end = first + n;
    // T only grows, and is shared by later systems through the reference. Four staves ask for at
    // least 3u (1 + 2), a single stave for 0.
    T = std::max(T, u * ((n >> 2) + (n >> 1)));
    // Roughly half the staves must agree: 2 of 4, or 5 of 8. For two staves this gives only 1, so
    // the test below also demands two matches whenever there are two or more staves.
    const int quorum = ((n >> 2) + n) >> 1;
    auto largest = [&]() {
        int a = 0;
        for (int s = first; s < end; ++s)
            a = std::max(a, barlines[s].NextFree());
        return a;
    };
    int A = largest();
    for (int j = 1; j < A && j < kBarlineBlockEntries;) {
        int D = 0x7fff;
        int M = 0x7fff;
        int S = 0;
        for (int s = first; s < end; ++s) {
            const TBarlineBlock& block = barlines[s];
            if (block.NextFree() <= j)
                continue;
            // Only staves that still have an entry at j take part, so a short list cannot pull D
            // towards an unused slot.
            D = std::min(D, static_cast<int>(block[j].left));
            if (j > 1) {
                M = std::min(M, std::abs(D - block[j - 1].left));
                S += block[j].left - block[j - 1].right;
            }
        }
        const int F = ((S + n + 1) >> 1) / n;
        int k = 0;
        for (int s = first; s < end; ++s)
            k += std::abs(barlines[s][j].left - D) < T;
        if (k < quorum || (n >= 2 && k < 2) || (M < T && F > T / 2)) {
            // Found on too few staves, or a repeat of the barline before it.
            for (int s = first; s < end; ++s)
                if (barlines[s].NextFree() > j && std::abs(barlines[s][j].left - D) < T)
                    barlines[s].Remove(j);
            // j stays where it is, so the entries now standing at this index are judged as a new
            // candidate.
            A = std::max(A - 1, largest());
            continue;
        }
        if (k < n || D <= 0) {
            bool missing = false;
            for (int s = first; s < end; ++s)
                missing = missing || barlines[s][j].left < D - T;
            if (D != 0 && missing) {
                for (int s = first; s < end; ++s) {
                    TBarlineBlock& block = barlines[s];
                    if (std::abs(block[j].left - D) <= T)
                        continue;
                    // The new entry copies the slot it goes into and replaces only its horizontal
                    // extent, which becomes D to D + u.
                    TBarlineEntry inserted = block[j];
                    inserted.left = static_cast<std::int16_t>(D);
                    inserted.right = static_cast<std::int16_t>(D + u);
                    block.Insert(j, inserted);
                }
                // Inserting can lengthen the longest list, so the loop bound is measured again.
                A = largest();
            } else if (D <= 0) {
                for (int s = first; s < end; ++s)
                    barlines[s].Remove(j);
            }
        }
        ++j;
    }
    // Cuts the lists to the shortest one, so an index valid on one stave is valid on the whole
    // system: lists ending at 6, 5 and 6 all end at 5. The floor of 1 keeps entry 0 out of the
    // free area.
    int smallest = 4095;
    for (int s = first; s < end; ++s)
        smallest = std::min(smallest, barlines[s].NextFree());
    for (int s = first; s < end; ++s)
        barlines[s].SetNextFree(std::max(1, smallest));
    // The staves vote on the kind of each barline with bits 2 and 3 masked out, and each stave
    // keeps its own value of those two bits. Kinds 1, 1 and 2 all become 1; on a tie the smaller
    // value wins, as max_element returns the first maximum.
    for (int k = 1; k < smallest; ++k) {
        std::array<int, 256> bins{};
        for (int s = first; s < end; ++s)
            ++bins[barlines[s][k].kind & 0xf3];
        const int majority = static_cast<int>(std::max_element(bins.begin(), bins.end()) - bins.begin());
        for (int s = first; s < end; ++s)
            barlines[s][k].kind = static_cast<std::uint16_t>((barlines[s][k].kind & 0xcc) | majority);
    }
}

// Splits the table into runs of joined staves: with the flag set on staves 0 and 1 only, the first
// system is 0 to 2. The bound on last + 1 stops a flag on the last stave from leading past the
// table.
void CMeasureGrid::AlignAllSystems(const TSystemTable& table, TBarlineTable& barlines, int unit, int& tolerance) {
    const int count = std::clamp(table.count, 0, kMaxStaves);
    for (int first = 0; first < count;) {
        int last = first;
        while (last + 1 < count && (table.entries[last].systemFlags & kSystemJoinedBelow))
            ++last;
        AlignBarlines(table, barlines, first, last + 1 - first, unit, tolerance);
        first = last + 1;
    }
}

// The systems are split here by the same rule as in AlignAllSystems, so each one cut has been
// aligned as a unit. Counting has to wait for AddOpeningBarlines, which can still insert or remove
// entries.
void CMeasureGrid::BuildMeasureGrid(const TSystemTable& table, TBarlineTable& barlines, int& tolerance) {
    m_systems.clear();
    m_lastCode = 0;
    AlignAllSystems(table, barlines, m_scale.unit, tolerance);
    const int count = std::clamp(table.count, 0, kMaxStaves);
    for (int first = 0; first < count;) {
        int last = first;
        while (last + 1 < count && (table.entries[last].systemFlags & kSystemJoinedBelow))
            ++last;
        BuildSystem(table, barlines, first, last + 1 - first);
        first = last + 1;
    }
    AddOpeningBarlines(table, barlines);
    for (TGridSystem& system : m_systems)
        CountBars(table, barlines, system, m_scale.unit);
}

// Rewrites the lists of one system in three parts: the opening, the boundaries between bars, and
// the closing barline. It relies on the equal list lengths left by AlignBarlines, since E comes
// from the first stave alone.
void CMeasureGrid::BuildSystem(const TSystemTable& table, TBarlineTable& barlines, int first, int n) {
    const int u = m_scale.unit;
    const int end = first + n;
    TGridSystem system;
    system.firstStave = first;
    system.staveCount = n;
    const int E = barlines[first].NextFree();
    auto staveLeft = [&](int s) { return table.entries[s].leftX; };

    // The system's first barline that is not left of the staves.
    int d = 1;
    // One stave whose barline ends more than 2u before its left edge is enough to skip that index
    // for the system. If every index is skipped, d ends at E and no opening is moved.
    for (; d < E; ++d) {
        bool leftOfStaves = false;
        for (int s = first; s < end; ++s)
            leftOfStaves = leftOfStaves || (barlines[s].NextFree() > d && barlines[s][d].right < staveLeft(s) - 2 * u);
        if (!leftOfStaves)
            break;
    }
    for (int s = first; s < end; ++s)
        barlines[s].SetFirstBarline(d);

    int j = d;
    if (E > 1 && d < E && barlines[first][1].left < staveLeft(first) + 4 * u) {
        // The opening barline is moved onto the stave's left edge.
        for (int s = first; s < end; ++s) {
            TBarlineBlock& block = barlines[s];
            if (block.NextFree() < 2 || block.NextFree() <= d)
                continue;
            TBarlineEntry& entry = block[d];
            int w = entry.right - entry.left + 1;
            int left = staveLeft(s);
            // A narrow stroke is widened around the stave edge. With u = 10 and an entry of 100 to
            // 105, w is 6 and g is 7, so it runs from 17 left of the edge to 13 right of it.
            if (w < 2 * u) {
                const int g = (2 * u - w + 1) >> 1;
                w += g;
                left = staveLeft(s) - u - g;
            }
            entry.left = static_cast<std::int16_t>(left);
            entry.right = static_cast<std::int16_t>(staveLeft(s) + w);
            entry.top = block[1].top;
            entry.bottom = block[1].bottom;
        }
        j = d + 1;
    }

    // Barlines just right of the opening belong to it (a bracket's or the opening's second stroke).
    while (j < E) {
        int f = 0;
        int l = 0;
        for (int s = first; s < end; ++s) {
            const TBarlineBlock& block = barlines[s];
            if (block.NextFree() <= j)
                continue;
            const int gap = std::abs(block[j].left - block[j - 1].right);
            f = std::max(f, gap);
            l += gap >= 3 * u;
        }
        // Gaps under 3u on all staves are absorbed; up to 5u is accepted if few staves have the
        // wide gap. With four staves, (4 + 2) >> 2 allows one.
        if (f < 3 * u || (f < 5 * u && l <= (n + 2) >> 2))
            ++j;
        else
            break;
    }

    // w is the slot written next and e the second entry of the pair being read. w never passes e -
    // 1, so the lists can be compacted in place.
    int w = j;
    int e = j + 1;
    const int group = kGroupUnits * u;
    while (e < E) {
        int consumed = -1;
        for (int s = first; s < end; ++s) {
            TBarlineBlock& block = barlines[s];
            const int count = block.NextFree();
            if (count <= e)
                continue;
            // For three close strokes e moves on to the third, so the next test sees all of them.
            // With u = 10 the group limit is 80, and lefts of 500, 530 and 560 make one boundary.
            if (e >= 3 && e + 1 < count && block[e].left - block[e - 1].left < group &&
                block[e + 1].left - block[e].left < group)
                ++e;
            if (count <= e)
                continue;
            int left = block[e - 1].left;
            int right = block[e - 1].right;
            // A combination of strokes not listed below keeps the code of the previous boundary.
            int code = m_lastCode;
            int extra = 0;
            const int k1 = block[e - 1].kind;
            const int k2 = block[e].kind;
            if (e > 2 && block[e - 1].left - block[e - 2].left < group && block[e].left - block[e - 1].left < group) {
                left = block[e - 2].left;
                right = block[e].right;
                if (Thin(block[e - 2].kind) && Thick(k1) && Thin(k2))
                    code = kBarCodeTriple;
                extra = 1;
            } else if (block[e].left - block[e - 1].left < group) {
                right = block[e].right;
                if (Thick(k1) && Thin(k2))
                    code = Dots(k2) ? kBarCodeRepeatStart : kBarCodeDouble;
                else if (Thin(k1) && Thick(k2))
                    code = Dots(k1) ? kBarCodeRepeatEnd : kBarCodeFinal;
                else if (Thick(k1) && Thick(k2))
                    code = Dots(k1) && Dots(k2) ? kBarCodeThickThickBoth
                           : Dots(k1)           ? kBarCodeThickThickEnd
                           : Dots(k2)           ? kBarCodeThickThick
                                                : kBarCodeDouble;
                else if (Thin(k1) && Thin(k2) && block[e].left - block[e - 1].right < u / 2 + 4 * u)
                    code = Dots(k1) && Dots(k2) ? kBarCodeThinThinRepeat : kBarCodeDouble;
                extra = 1;
            } else {
                code = (Thin(k1) || Thick(k1)) ? kBarCodeSingle : kBarCodeOther;
            }
            const TBarlineEntry source = block[e - 1];
            // The first stave with an entry at e decides the system's boundary, its code and how
            // many entries are used up; the other staves only rewrite their own lists.
            if (consumed < 0) {
                consumed = extra;
                system.boundaries.push_back({left - staveLeft(s), right - staveLeft(s), code});
                m_lastCode = code;
            }
            // Only the stave's list gets the widened extent; the system's boundary was stored
            // before. With u = 10, 500 to 506 gives g = 7 and becomes 483 to 513.
            if (right - left < 2 * u) {
                const int g = (2 * u - (right - left) + 1) >> 1;
                left -= u + g;
                right += g;
            }
            TBarlineEntry& target = block[w];
            target.left = static_cast<std::int16_t>(left);
            target.right = static_cast<std::int16_t>(right);
            target.top = source.top;
            target.bottom = source.bottom;
            target.kind = source.kind;
        }
        ++w;
        // A single barline moves e by 1 and a group by 2, so e - 1 lands on the first entry not
        // yet used.
        e += 1 + std::max(0, consumed);
    }

    // The closing barline at the staves' right end.
    int count = w;
    // e equals E only when the last entry was not merged into a group; after a merge e is E + 1
    // and the group itself is the last boundary.
    if (e == E && E > 1) {
        for (int s = first; s < end; ++s) {
            TBarlineBlock& block = barlines[s];
            if (block.NextFree() < E)
                continue;
            TBarlineEntry closing = block[E - 1];
            const int right = table.entries[s].rightX;
            // A barline ending within an eighth of the stave height is centred on the stave's end.
            // At height 80 the limit is 10: 994 to 1000 with the end at 1004 becomes 1001 to 1007.
            if (std::abs(closing.right - right) <= StaveHeight(table.entries[s]) / 8) {
                const int half = (closing.right - closing.left) / 2;
                closing.left = static_cast<std::int16_t>(right - half);
                closing.right = static_cast<std::int16_t>(right + half);
            }
            block[w] = closing;
            if (s == first)
                system.boundaries.push_back(
                    {closing.left - staveLeft(s), closing.right - staveLeft(s),
                     (Thin(closing.kind) || Thick(closing.kind)) ? kBarCodeSingle : kBarCodeOther});
        }
        count = w + 1;
    }
    for (int s = first; s < end; ++s)
        barlines[s].SetNextFree(std::min(count, kBarlineBlockEntries));
    m_systems.push_back(std::move(system));
}

void CMeasureGrid::AddOpeningBarlines(const TSystemTable& table, TBarlineTable& barlines) const {
    const int u = m_scale.unit;
    for (int s = 0; s < std::clamp(table.count, 0, kMaxStaves); ++s) {
        TBarlineBlock& block = barlines[s];
        const int left = table.entries[s].leftX;
        // The opening is copied from the first barline to get its top, bottom and kind, so a stave
        // with an empty list gets none. The first-barline index moves up by one with the entries
        // behind it.
        if (block.NextFree() > 1 && block[1].left > left + m_scale.sixthInch) {
            TBarlineEntry opening = block[1];
            opening.left = static_cast<std::int16_t>(left);
            opening.right = static_cast<std::int16_t>(left + u);
            block.Insert(1, opening);
            block.SetFirstBarline(block.FirstBarline() + 1);
        }
    }
    for (int s = 0; s < std::clamp(table.count, 0, kMaxStaves); ++s) {
        TBarlineBlock& block = barlines[s];
        // When the second entry also starts within 4u of the stave's left edge, the first is
        // dropped so that one opening remains.
        if (block.NextFree() > 2 && block[2].left < table.entries[s].leftX + 4 * u)
            block.Remove(1);
    }
}

// A stave's measures: every boundary right of its opening ends one, and music after the last boundary that
// reaches the stave's right end is one more (a line that ends without a barline).
void CMeasureGrid::CountBars(const TSystemTable& table, const TBarlineTable& barlines, TGridSystem& system, int unit) {
    system.bars.clear();
    for (int s = system.firstStave; s < system.firstStave + system.staveCount; ++s) {
        const TBarlineBlock& block = barlines[s];
        const TStaveEntry& entry = table.entries[s];
        int bars = 0;
        int lastRight = entry.leftX;
        for (int k = 1; k < block.NextFree(); ++k) {
            // Entries this close to the left edge are openings and end no measure.
            if (block[k].left < entry.leftX + 4 * unit)
                continue;
            ++bars;
            lastRight = block[k].right;
        }
        // With height 80 the limit is 20: a last boundary ending at 906 on a stave ending at 1000
        // leaves 94, so one more bar is counted.
        if (entry.rightX - lastRight > StaveHeight(entry) / 4)
            ++bars;
        system.bars.push_back(bars);
    }
}

}  // namespace corv
