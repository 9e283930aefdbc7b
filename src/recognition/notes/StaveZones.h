#pragma once
// The three horizontal zones the sign passes of a stave search: the zone above the stave, the stave zone and the
// zone below it, for the stave's whole length or for one stretch between two barlines. A zone keeps clear of the
// neighbouring staves: it reaches at most three quarters of the way across the gap to the stave above or below,
// and never past the page's top or bottom. Plain functions over the page's tables; the caller owns the record.

#include "recognition/driver/TRleRect.h"

namespace corv {

struct TBarlineBlock;
struct TSystemTable;

struct TStaveZones {
    TRleRect lead;  // set by the caller: its right edge is the leftmost x at which a segment may begin
    TRleRect above;
    TRleRect stave;
    TRleRect below;  // the three zones share left and right
};

// The zones of the stave at the table's cursor over its whole length; the table's `above` and `below` name its
// neighbours (-1: none). Returns 1.
int ComputeStaveZones(const TSystemTable& table, int unit, int imageHeight, TStaveZones& zones);

// The zones of segment `a` of the stave at the table's cursor: from the barline before it (or the stave's left
// end for the system's first segment) to barline `a` (or the stave's right end after the last barline). Returns
// 0, writing nothing, when no segment starts at `a`: the barline before it lies within a line spacing of the
// stave's right end, or `a` is not a segment of the block.
int ComputeSegmentZones(int a, const TSystemTable& table, const TBarlineBlock& block, int unit, int imageHeight,
                        TStaveZones& zones);

}  // namespace corv
