#pragma once
// The sign measurer the pages use: the widths the measures lay their line-start clef and key signatures out
// with, so that a system's left inset ends where its signs do.

#include "layout/ISignMeasurer.h"

namespace corv {

class CSymbolSignMeasurer : public ISignMeasurer {
public:
    // The one instance the pages share; it keeps no state.
    static const CSymbolSignMeasurer& Instance();

    // The full-size clef in force at the measure's start and the half space the measure keeps after it; 0 when
    // no clef is in force, or when the document shows clefs in the first system only and the clef does not
    // start in this measure.
    std::int32_t ClefWidth(const CMeasure& measure, std::int32_t staffSpace) const override;
    std::int32_t KeyWidth(const CKeySignatureChunk& key, std::int32_t staffSpace, bool cancelling) const override;
};

}  // namespace corv
