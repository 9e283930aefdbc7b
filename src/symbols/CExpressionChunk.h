#pragma once
// A free expression text ("expr") written at a position of a measure; its layout box is as wide as the text is
// long. Owned by its measure.

#include <cstdint>
#include <string>

#include "symbols/CSimpleMeasureChunk.h"

namespace corv {

class CMeasure;
class COperationRecorder;

class CExpressionChunk : public CSimpleMeasureChunk {
public:
    static constexpr int kToolCommand = 16563;

    explicit CExpressionChunk(TObjectId id);
    // A new expression with a new id at the position of the measure, recorded in the caller's undo step; null
    // when the measure refused it.
    static CExpressionChunk* InsertWithUndo(COperationRecorder* recorder, CMeasure& measure, std::int32_t position);

    std::string GetText() const { return m_text; }
    void SetUncommonName(const std::string& text) override;
    std::string GetUncommonName() const override { return m_text; }

    int GetToolCommand() const override { return kToolCommand; }
    bool MatchesFilter(int filter, int tool, int options) const override;
    void RecalcWidth() override { SetWidth(TextWidth(m_text)); }
    // "Delete expression".
    bool Delete(COperationRecorder* recorder) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

private:
    std::string m_text;
};

}  // namespace corv
