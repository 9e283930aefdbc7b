/*
 * Measures the clef and key signatures at a line's start: the clef's width is combined with a gap
 * and bounded, while the key signature gives its own width.
 */
#include "layout/CSymbolSignMeasurer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "model/CMeasure.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"

namespace corv {

const CSymbolSignMeasurer& CSymbolSignMeasurer::Instance() {
    // Created on the first call and shared from then on; C++ makes this initialisation safe across
    // threads.
    static const CSymbolSignMeasurer measurer;
    return measurer;
}

std::int32_t CSymbolSignMeasurer::ClefWidth(const CMeasure& measure, std::int32_t staffSpace) const {
    const CClefChunk* clef = measure.GetClefAt(0);
    if (!clef)
        return 0;
    const IPropertiesOwner* properties = measure.GetDocumentProperties();
    if (properties && properties->GetPrefInt(kPropClefsFirstSystemOnly) == 1 && clef->GetMeasure() != &measure)
        return 0;
    // The half space is rounded down, so a staff space of 9 adds 4. The sum is taken in 64 bits
    // and bounded, so it can neither wrap nor be negative.
    const std::int64_t width = std::int64_t{CClefChunk::GetWidth(staffSpace, false)} + staffSpace / 2;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 0, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t CSymbolSignMeasurer::KeyWidth(const CKeySignatureChunk& key, std::int32_t staffSpace,
                                           bool cancelling) const {
    return key.GetWidth(staffSpace, cancelling);
}

}  // namespace corv
