/*
 * Derives a stave's height, slope and first beam thickness from its line samples, then lets
 * measured symbols pull the running means away from those first guesses. Setup enters each guess
 * as one measurement, so later additions average against it. Reset drops the guesses along with
 * the borrowed pointers, so the next addition sets its mean alone. Setup leaves the transfer
 * buffers untouched; the holder must attach them before asking for one.
 */
#include "recognition/driver/CStaveParams.h"

#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"

#include <algorithm>

namespace corv {

namespace {

// Must equal the array size of TTransferBuffers, since it is the only bound checked before
// indexing.
constexpr int kTransferBuffers = 11;

// Adding half the count rounds to nearest: 21 over 2 gives 22 / 2 = 11. The count must not be 0.
int RoundedMean(int sum, int count) {
    return (sum + count / 2) / count;
}

}  // namespace

void CStaveParams::Setup(const TStaveEntry* staveEntry, const TRleBitmapDesc* page, int headWidth, int openHeadWidth_,
                         bool heavyBeams) {
    setUp = 1;
    entry = staveEntry;
    image = page;
    const int samples = entry ? std::clamp(entry->sampleCount, 0, kMaxSamples) : 0;
    if (samples == 0) {
        staveHeight = 4 * headWidth;
    } else {
        // Staves of three lines or fewer reach beyond their lines by the sample's margin.
        const TStaveSample& middle = entry->samples[samples / 2];
        const int lines = std::clamp(middle.lineCount, 1, kMaxSampleLines);
        const int margin = lines <= 3 ? middle.last : 0;
        staveHeight = (middle.y[lines - 1] + margin) - (middle.y[0] - margin);
    }
    const int n = samples > 0 ? entry->samples[0].lineCount : 0;
    const int sp = entry ? entry->spacing : 0;
    const int e = entry ? entry->typicalBlack : 0;
    const int d = n >= 3 ? std::max(e, (staveHeight + n) / (2 * n)) : std::max(e, 2 * sp / 5);
    const int t = n >= 3 ? (staveHeight + n - 1) / (2 * n - 2) : (sp + 1) / 2;
    // With five lines, height 80 and typicalBlack 3, d is 8 and t is 10, giving (10 + 5 + 2) / 2 =
    // 8; heavy beams make it 10.
    beamThickness = (t + (3 * d + 2) / 5 + 2) / 2;
    if (heavyBeams)
        beamThickness = beamThickness * 13 / 10;
    filledHeadWidth = filledHeadSum = headWidth;
    filledHeadCount = 1;
    openHeadWidth = openHeadSum = openHeadWidth_;
    openHeadCount = 1;
    weightedSum = beamThickness;
    weightSum = 1;
    lineSlope = 0;
    if (samples > 0 && entry->rightX > entry->leftX)
        lineSlope = static_cast<double>(entry->samples[samples - 1].y[0] - entry->samples[0].y[0]) /
                    (entry->rightX - entry->leftX);
    if (!entry || samples < 2)
        throw CLocExc_BadStaveParamsCut();
}

void CStaveParams::Reset() {
    // Saved first because the assignment below wipes every field.
    const int height = staveHeight;
    const double slope = lineSlope;
    *this = CStaveParams{};
    staveHeight = height;
    lineSlope = slope;
}

int CStaveParams::AddFilledHeadWidth(int width) {
    filledHeadSum += width;
    ++filledHeadCount;
    return filledHeadWidth = RoundedMean(filledHeadSum, filledHeadCount);
}

int CStaveParams::AddOpenHeadWidth(int width) {
    openHeadSum += width;
    ++openHeadCount;
    return openHeadWidth = RoundedMean(openHeadSum, openHeadCount);
}

// The seed weighs 1, so real strokes soon outweigh it: seed 8, then value 12 at grade 1, gives (44
// + 2) / 4 = 11.
int CStaveParams::AddWeighted(int value, int grade) {
    const int weight = 4 - grade;
    if (weight <= 0)
        return weight;
    weightSum += weight;
    weightedSum += weight * value;
    return beamThickness = RoundedMean(weightedSum, weightSum);
}

void CStaveParams::SeedWeighted(int value) {
    weightSum = 1;
    beamThickness = weightedSum = value;
}

TRect32& CStaveParams::ClampRect(TRect32& rect) const {
    const int width = image ? image->width : 0;
    const int height = image ? image->height : 0;
    // Without an image both limits are 0 and the rectangle collapses to the origin.
    rect.left = std::clamp(rect.left, 0, std::max(0, width - 1));
    rect.right = std::clamp(rect.right, 0, std::max(0, width - 1));
    rect.top = std::clamp(rect.top, 0, std::max(0, height - 1));
    rect.bottom = std::clamp(rect.bottom, 0, std::max(0, height - 1));
    return rect;
}

std::vector<std::int16_t>& CStaveParams::GetTransferBuffer(int i) const {
    if (!transferBuffers)
        throw CLocExc_BadStaveParamsTrBuf();
    // The unsigned cast turns a negative index into a huge one, so one comparison covers both
    // ends.
    if (static_cast<unsigned>(i) >= kTransferBuffers)
        throw CLocExc_BadStaveParamsTrBufNum(i);
    return (*transferBuffers)[i];
}

double CStaveParams::TopLineAt(int x) const {
    if (!entry)
        return 0;
    return (x - entry->leftX) * lineSlope + entry->samples[0].y[0];
}

}  // namespace corv
