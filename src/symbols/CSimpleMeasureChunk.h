#pragma once
// The base of the measure-position symbols that carry a symbol number (the dynamic's kind, the tempo word, the
// rehearsal number, the pedal kind) and lay out as one box of a width in layout units: breath marks, dynamics,
// expressions, rehearsal marks, tempo words and pedal marks.
//
// Owned by its measure.

#include <cstdint>
#include <string>
#include <vector>

#include "symbols/CMeasureSimplePosChunk.h"

namespace corv {

class CSimpleMeasureChunk : public CMeasureSimplePosChunk {
public:
    CSimpleMeasureChunk(TKindCode kind, TObjectId id, std::uint32_t staffPosition, std::int32_t symbolNumber);

    std::int32_t GetSymbolNumber() const { return m_symbolNumber; }
    // Each kind keeps the number in its range and sets what follows from it (width, default values).
    virtual void SetNumber(std::int32_t number) {
        m_symbolNumber = number;
        RecalcWidth();
    }
    std::int32_t GetWidth() const { return m_width; }
    // Staff steps the layout box reaches above and below the staff position.
    virtual std::int32_t GetStepsAbove() const { return 1; }
    virtual std::int32_t GetStepsBelow() const { return 1; }
    // Sets the width from what the symbol shows.
    virtual void RecalcWidth() = 0;

    bool IsSimpleMeasureChunk() const override { return true; }
    // One box (PointSymbolDrawing.cpp): from half a staff space before the chunk's x to its width in staff spaces
    // after it, and from GetStepsBelow steps under its staff position to GetStepsAbove steps over it.
    void BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list,
                          int flags) override;
    // "Delete symbol". With a history, one group: the symbol's text, its kind's own values (RecordValuesWithUndo),
    // its hidden flag (cleared) and its staff position are recorded at their current values, then
    // COpSimpleMeasureChunkDel, whose undo re-creates a bare symbol that the recorded values then restore.
    // Without one the symbol goes at once.
    bool Delete(COperationRecorder* recorder) override;
    void AfterLoad() override { RecalcWidth(); }
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    bool DeleteSymbol(COperationRecorder* recorder, std::int32_t undoName);
    // Records the kind's own values (a dynamic's volume, a tempo word's tempo) again as they are.
    virtual bool RecordValuesWithUndo(COperationRecorder*) { return true; }
    void SetWidth(std::int32_t width) { m_width = width; }
    // The width of a text: its characters (UTF-8 sequences), one unit each.
    static std::int32_t TextWidth(const std::string& text);
    void SetSymbolNumber(std::int32_t number) { m_symbolNumber = number; }

private:
    std::int32_t m_width = 2;
    std::int32_t m_symbolNumber;
};

}  // namespace corv
