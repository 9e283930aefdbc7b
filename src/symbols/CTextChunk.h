#pragma once
// A block of free text ("text") at a position of a measure and a vertical staff position: one or more lines drawn
// with one of the document's text styles. The score view edits it in place line by line.
//
// Owned by its measure.

#include <cstdint>
#include <vector>

#include "doctables/tagETextStyle.h"

#include "model/CTextData.h"
#include "symbols/CMeasureSimplePosChunk.h"

namespace corv {

class CDeviceContext;

class CTextChunk : public CMeasureSimplePosChunk {
public:
    static constexpr int kToolCommand = 16529;
    // Own staff, sixteen steps above the bottom line.
    static constexpr std::uint32_t kTextStaffPosition = 0x8801000;

    explicit CTextChunk(TObjectId id);

    const CTextData& GetTextData() const { return m_text; }
    void SetTextData(const CTextData& text) { m_text = text; }
    // With a recorder that keeps a history: "Change text"; otherwise the data is set directly
    // (UndoableSetters.cpp).
    bool SetTextDataWithUndo(COperationRecorder* recorder, const CTextData& text);
    // A copy of the data with the new style, when the style differs.
    bool SetStyleWithUndo(COperationRecorder* recorder, int style);
    // Style 0 when the text uses `style` (a text style is being removed).
    bool ResetStyleIfUsed(COperationRecorder* recorder, int style);

    // Page units at zoom 100; -1 until measured.
    std::int32_t GetMeasuredWidth() const { return m_measuredWidth; }
    std::int32_t GetMeasuredHeight() const { return m_measuredHeight; }
    void SetMeasuredSize(std::int32_t width, std::int32_t height) {
        m_measuredWidth = width, m_measuredHeight = height;
    }
    // Set while the in-place editor shows the text.
    bool IsBeingEdited() const { return m_beingEdited; }
    void SetBeingEdited(bool edited) { m_beingEdited = edited; }

    int GetToolCommand() const override { return kToolCommand; }
    bool MatchesFilter(int filter, int tool, int options) const override;

    // Layout and drawing (PointSymbolDrawing.cpp). Measure stores the text's size at zoom 100 in its style
    // (style 0 when the index names none); the box runs from the chunk's x over the measured width and from the
    // staff position down over the measured height. Nothing is drawn while the editor shows the text.
    void Measure(CDeviceContext& device, const std::vector<tagETextStyle>& styles);
    void BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list,
                          int flags) override;
    void Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const override;
    // "Delete text": the text and the staff position are recorded, then the deletion.
    bool Delete(COperationRecorder* recorder) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

private:
    CTextData m_text;
    std::int32_t m_measuredWidth = -1;
    std::int32_t m_measuredHeight = -1;
    bool m_beingEdited = false;
};

}  // namespace corv
