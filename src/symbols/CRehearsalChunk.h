#pragma once
// A rehearsal mark ("fing"): a rehearsal number 0..9 in a box above the staff. Owned by its measure.

#include "symbols/CSimpleMeasureChunk.h"

namespace corv {

class CRehearsalChunk : public CSimpleMeasureChunk {
public:
    static constexpr std::int32_t kMaxNumber = 9;
    // 16536 + number.
    static constexpr int kFirstToolCommand = 16536;

    explicit CRehearsalChunk(TObjectId id);

    // Clamped to 0..9.
    void SetNumber(std::int32_t number) override;
    int GetToolCommand() const override { return kFirstToolCommand + GetSymbolNumber(); }
    bool MatchesFilter(int filter, int tool, int options) const override;
    std::int32_t GetStepsAbove() const override { return 3; }
    // The width stays 3.
    void RecalcWidth() override {}
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;
};

}  // namespace corv
