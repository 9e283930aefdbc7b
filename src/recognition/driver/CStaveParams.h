#pragma once
// The parameters a symbol recogniser carries while it works on one stave: the stave's entry and height, the
// running means of the note-head widths and of the beam thickness that later candidates are measured against,
// and the page localizer's transfer buffers. One sits in every stave's stem table; a few localizers hold their
// own. Plain record: whoever holds one owns it; the entry, the bitmap descriptor and the buffers are borrowed.

#include "recognition/driver/TRleRect.h"

#include <array>
#include <cstdint>
#include <vector>

namespace corv {

struct TRleBitmapDesc;
struct TStaveEntry;

// The page localizer's scratch buffers, indexes 0 .. 10; 4 and 5 serve as profiles of one value per pixel.
using TTransferBuffers = std::array<std::vector<std::int16_t>, 11>;

struct CStaveParams {
    // Fills the record for a stave: `headWidth` seeds the filled-head mean, `openHeadWidth` the open-head mean;
    // `heavyBeams` is the recognition option that makes beams a third heavier. Throws CLocExc_BadStaveParamsCut
    // (after the other fields are filled) when the entry is missing or has fewer than two line samples.
    void Setup(const TStaveEntry* entry, const TRleBitmapDesc* image, int headWidth, int openHeadWidth,
               bool heavyBeams);
    // Everything back to zero but the stave height and the line slope.
    void Reset();

    // Running means, rounded half up; each returns the new mean.
    int AddFilledHeadWidth(int width);
    int AddOpenHeadWidth(int width);
    // Weighs `value` by 4 - grade (a beam line of one stroke weighs 3); a weight of 0 or less changes nothing and
    // is returned.
    int AddWeighted(int value, int grade);
    void SeedWeighted(int value);

    // Clamps left and right to 0 .. width - 1 and top and bottom to 0 .. height - 1 of the page; returns `rect`.
    TRect32& ClampRect(TRect32& rect) const;
    // Transfer buffer i. Throws CLocExc_BadStaveParamsTrBuf without buffers and CLocExc_BadStaveParamsTrBufNum
    // for an index outside 0 .. 10.
    std::vector<std::int16_t>& GetTransferBuffer(int i) const;

    // The stave's top line at x (its bottom line is this plus the stave height).
    double TopLineAt(int x) const;

    int setUp = 0;
    const TStaveEntry* entry = nullptr;
    const TRleBitmapDesc* image = nullptr;
    int staveHeight = 0;  // pixels from the top line to the bottom line
    int filledHeadWidth = 0;
    int filledHeadCount = 0;
    int filledHeadSum = 0;
    int openHeadWidth = 0;
    int openHeadCount = 0;
    int openHeadSum = 0;
    int beamThickness = 0;
    int weightSum = 0;
    int weightedSum = 0;
    TTransferBuffers* transferBuffers = nullptr;
    double lineSlope = 0;  // dy / dx of the top line between the first and the last sample
};

}  // namespace corv
