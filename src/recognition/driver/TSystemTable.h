#pragma once
// The page's lasting description of its staves: up to 36 accepted staves in page order, each with a few sample
// columns that hold the y of every line at that x. The page recognizer owns one per page; every later stage
// asks it where the lines are.

#include <array>
#include <cstdint>

namespace corv {

constexpr int kMaxStaves = 36;
constexpr int kMaxSamples = 9;
constexpr int kMaxSampleLines = 12;

// The lines of a stave at one x. Also the result of the interpolation (TStaveLines).
struct TStaveSample {
    std::int32_t x = 0;
    std::int32_t lineCount = 0;
    std::array<std::int32_t, kMaxSampleLines> y{};  // top first
    std::int32_t last = 0;                          // carried into the interpolation result unchanged
};
using TStaveLines = TStaveSample;

// System flags (value 0).
constexpr int kSystemMarkAtLeft = 2;
constexpr int kSystemJoinedBelow = 4;
constexpr int kSystemJoinedAbove = 8;

// Ossia flags of an entry (`ossiaFlags`): an ossia stave, and a stave that has an ossia above it.
constexpr int kOssiaStave = 4;
constexpr int kHasOssia = 8;

// Links of a stave to its neighbours (pair flags, stroke links and curve links): joined to the stave below, to
// the stave above.
constexpr int kLinkBelow = 0x04;
constexpr int kLinkAbove = 0x08;

struct TStaveEntry {
    std::int32_t systemFlags = 0;
    std::int32_t pairFlags = 0;
    std::int32_t barlineFlags = 0;
    std::int32_t strokeLinks = 0;
    std::int32_t leftConnection = 0;
    std::array<std::int32_t, 2> curveLinks{};
    std::int32_t typicalBlack = 0;
    std::int32_t spacing = 0;  // line spacing, pixels
    std::int32_t drift = 0;    // y of the top line at the last sample minus at the first
    std::int32_t leftX = 0;
    std::int32_t rightX = 0;
    std::array<std::int32_t, 3> barlineAlignment{};  // left offset, right offset, mode
    std::array<std::int32_t, 2> rightEndClear{};
    std::array<std::int32_t, 2> heavyStroke{};  // x bounds of a heavy vertical stroke at the right end
    std::int32_t sampleCount = 0;               // n, at most 9
    std::int32_t splitFlags = 0;
    std::int32_t ossiaFlags = 0;                      // kOssiaStave, kHasOssia
    std::int32_t partialStave = 0;                    // 1 on an ossia stave, whose lines run over a few bars only
    std::int32_t ossia = 0;                           // 1 on an entry the ossia pass inserted; stave walks step over it
    std::array<TStaveSample, kMaxSamples> samples{};  // sample 1 is samples[0], at the left x
};

struct TSystemTable {
    std::int32_t count = 0;
    std::int32_t above = -1;  // index of the stave above the current one, -1 when none
    std::int32_t cursor = 0;  // index of the current entry
    std::int32_t below = -1;
    std::int32_t skew = 0;  // average horizontal run per pixel of vertical drift; 0 when straight
    std::array<TStaveEntry, kMaxStaves> entries{};

    TStaveEntry& Current() { return entries[cursor]; }
};

// The lines of `entry` at result.x (set by the caller). Outside the entry's x range a copy of the first or the
// last sample and 0; inside, linear between the two samples around x (truncating toward zero) and 1.
int InterpolateStaveLines(TStaveLines& result, const TStaveEntry& entry);
int InterpolateCurrentStaveLines(TStaveLines& result, const TSystemTable& table);

}  // namespace corv
