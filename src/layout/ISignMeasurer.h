#pragma once
// What the line layout needs measured of the signs at a system's start and a line's end: the clef width at the
// start of a row and the width of a key signature, both for a given staff space. The application answers from
// the symbols' own drawing; tests give fixed widths. A line without a measurer reserves no room for signs.

#include <cstdint>

namespace corv {

class CKeySignatureChunk;
class CMeasure;

class ISignMeasurer {
public:
    virtual ~ISignMeasurer() = default;
    // Width of the clef at the start of the measure, 0 when it shows none there.
    virtual std::int32_t ClefWidth(const CMeasure& measure, std::int32_t staffSpace) const = 0;
    // Width of the key signature, with the naturals that cancel the previous key when `cancelling` is set.
    virtual std::int32_t KeyWidth(const CKeySignatureChunk& key, std::int32_t staffSpace, bool cancelling) const = 0;
};

}  // namespace corv
