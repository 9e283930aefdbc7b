// Stave zones: where the sign passes of a stave may look, bounded by the neighbouring staves.

#include "recognition/notes/StaveZones.h"

#include "recognition/driver/TBarlineTable.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>
#include <cstdint>

namespace corv {

namespace {

// The top and bottom line of `entry` at x. A stave of three lines or fewer has its lines' thickness added at both
// ends when `widenThin` is set, so that a one-line stave still has a height.
struct TLineEnds {
    int top = 0;
    int bottom = 0;
};

TLineEnds LinesAt(const TStaveEntry& entry, int x, bool widenThin) {
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, entry);
    const int n = std::clamp(lines.lineCount, 1, kMaxSampleLines);
    TLineEnds ends{lines.y[0], lines.y[n - 1]};
    if (widenThin && lines.lineCount <= 3) {
        ends.top -= lines.last;  // the sample's line thickness
        ends.bottom += lines.last;
    }
    return ends;
}

bool ValidNeighbour(const TSystemTable& table, int index) {
    return index >= 0 && index < table.count;
}

// The stave above, stepping back over ossia entries; -1 when there is none.
int AboveSkippingOssias(const TSystemTable& table, int index) {
    while (ValidNeighbour(table, index) && table.entries[index].ossia)
        --index;
    return ValidNeighbour(table, index) ? index : -1;
}

std::int16_t Clamp16(int value, int low, int high) {
    return static_cast<std::int16_t>(std::clamp(value, low, high));
}

// Every value inside the page's rows and the x range, and no zone upside down: an inverted zone becomes an
// empty one at its clamped top.
void ClampZone(TRleRect& zone, int imageHeight) {
    zone.top = Clamp16(zone.top, 0, imageHeight);
    zone.bottom = Clamp16(zone.bottom, zone.top, imageHeight);
}

void SetZone(TRleRect& zone, int left, int top, int right, int bottom, int imageHeight) {
    zone.left = static_cast<std::int16_t>(left);
    zone.right = static_cast<std::int16_t>(std::max(left, right));
    zone.top = static_cast<std::int16_t>(std::clamp(top, -32768, 32767));
    zone.bottom = static_cast<std::int16_t>(std::clamp(bottom, -32768, 32767));
    ClampZone(zone, imageHeight);
}

// The zones of the stave between lx and rx, given its line ends there. `half` is what the stave zone reaches
// beyond the lines, `height` the stave's height and `reach` the zone above's and below's height beyond it.
void Zones(const TSystemTable& table, int lx, int rx, const TLineEnds& l, const TLineEnds& r, int half, int height,
           int staveTop, int staveBottom, int imageHeight, TStaveZones& zones, bool skipOssiasAbove) {
    const int mid = (l.top + r.top + l.bottom + r.bottom) / 4;
    int top = staveTop;
    int bottom = staveBottom;
    int aboveTop = mid - half - 2 * height;
    int belowBottom = mid + half + 2 * height;
    if (ValidNeighbour(table, table.above)) {
        const TStaveEntry& up = table.entries[table.above];
        const int pB = (LinesAt(up, lx, false).bottom + LinesAt(up, rx, false).bottom) / 2;
        // At most three quarters of the gap from this stave's top line up to that stave's bottom line.
        const int gap = top + half - pB;
        top = std::max(top, pB + gap / 4);
    }
    const int aboveIndex = skipOssiasAbove ? AboveSkippingOssias(table, table.above) : table.above;
    if (ValidNeighbour(table, aboveIndex)) {
        const TStaveEntry& up = table.entries[aboveIndex];
        const int pB = (LinesAt(up, lx, false).bottom + LinesAt(up, rx, false).bottom) / 2;
        aboveTop = std::max(aboveTop, pB + height / 4);
    }
    if (ValidNeighbour(table, table.below)) {
        const TStaveEntry& down = table.entries[table.below];
        const int nT = (LinesAt(down, lx, false).top + LinesAt(down, rx, false).top) / 2;
        // The same three quarters of the gap downwards, from this stave's bottom line to that stave's top line.
        const int gap = nT - (bottom - half);
        bottom = std::min(bottom, nT - gap / 4);
        belowBottom = std::min(belowBottom, nT - height / 4);
    }
    SetZone(zones.stave, lx, top, rx, bottom, imageHeight);
    SetZone(zones.above, lx, aboveTop, rx, mid - half, imageHeight);
    SetZone(zones.below, lx, mid + half, rx, belowBottom, imageHeight);
}

}  // namespace

int ComputeStaveZones(const TSystemTable& table, int /*unit*/, int imageHeight, TStaveZones& zones) {
    const TStaveEntry& entry = table.entries[std::clamp(table.cursor, 0, kMaxStaves - 1)];
    const int lx = entry.leftX;
    const int rx = entry.rightX;
    const TLineEnds l = LinesAt(entry, lx, false);
    const TLineEnds r = LinesAt(entry, rx, false);
    const int height = (l.bottom + r.bottom - l.top - r.top) / 2;
    const int half = height >> 1;
    Zones(table, lx, rx, l, r, half, height, std::min(l.top, r.top) - half, std::max(l.bottom, r.bottom) + half,
          imageHeight, zones, false);
    return 1;
}

int ComputeSegmentZones(int a, const TSystemTable& table, const TBarlineBlock& block, int unit, int imageHeight,
                        TStaveZones& zones) {
    const int next = block.NextFree();
    // Segment a ends at barline a (or at the stave's right end when a is the next free index) and begins at
    // barline a - 1; both must be entries of the block.
    if (a < 1 || a > next || a >= kBarlineBlockEntries)
        return 0;
    const TStaveEntry& entry = table.entries[std::clamp(table.cursor, 0, kMaxStaves - 1)];
    const int spacing = entry.spacing;
    int lx = 0;
    if (a == block.FirstBarline()) {
        lx = entry.leftX + unit;
    } else {
        const int b = block[a - 1].right;
        if (std::abs(entry.rightX - b) <= spacing)
            return 0;
        lx = std::max(b + unit, zones.lead.right + unit);
    }
    const int rx = a == next ? entry.rightX - unit : block[a].left - unit;
    const TLineEnds l = LinesAt(entry, lx, true);
    const TLineEnds r = LinesAt(entry, rx, true);
    const int height = (r.bottom - r.top + l.bottom - l.top) / 2;
    const int half = height >> 1;
    const int mid = (l.top + r.top + l.bottom + r.bottom) / 4;
    Zones(table, lx, rx, l, r, half, height, mid - height, mid + height, imageHeight, zones, true);
    return 1;
}

}  // namespace corv
