#pragma once
// A breath mark ("brth"): one glyph above the staff at a position of a measure. Owned by its measure.

#include "symbols/CSimpleMeasureChunk.h"

namespace corv {

class CBreathChunk : public CSimpleMeasureChunk {
public:
    static constexpr int kToolCommand = 16551;

    explicit CBreathChunk(TObjectId id);

    int GetToolCommand() const override { return kToolCommand; }
    bool MatchesFilter(int filter, int tool, int options) const override;
    // The width stays 1.
    void RecalcWidth() override {}
};

}  // namespace corv
