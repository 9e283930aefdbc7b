#pragma once
// The base of the measure-position symbols that carry a symbol number (the dynamic's kind, the tempo word, the
// rehearsal number, the pedal kind) and lay out as one box of a width in layout units: breath marks, dynamics,
// expressions, rehearsal marks, tempo words and pedal marks.
//
// Owned by its measure.

#include <cstdint>
#include <string>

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
    // "Delete symbol": the staff position is recorded, then the deletion.
    bool Delete(COperationRecorder* recorder) override;
    void AfterLoad() override { RecalcWidth(); }
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    void SetWidth(std::int32_t width) { m_width = width; }
    // The width of a text: its characters (UTF-8 sequences), one unit each.
    static std::int32_t TextWidth(const std::string& text);
    void SetSymbolNumber(std::int32_t number) { m_symbolNumber = number; }

private:
    std::int32_t m_width = 2;
    std::int32_t m_symbolNumber;
};

}  // namespace corv
