#pragma once
// A guitar chord symbol ("guch"): a chord name with an optional fret diagram, written above a staff at a position
// of a measure. How much is shown is the document's setting unless the symbol's display mode overrides it.
//
// Owned by its measure.

#include <cstdint>
#include <string>

#include "symbols/CGuitarChordData.h"
#include "symbols/CMeasureSimplePosChunk.h"

namespace corv {

class CGuitarChordChunk : public CMeasureSimplePosChunk {
public:
    static constexpr int kToolCommand = 16531;
    // Files from this version on store the display mode.
    static constexpr std::uint16_t kDisplayModeVersion = 515;
    // Display modes stored in the symbol: 0 the document's setting, else the mode + 1.
    static constexpr std::uint8_t kUseDocumentMode = 0;

    explicit CGuitarChordChunk(TObjectId id);

    const CGuitarChordData& GetChord() const { return m_chord; }
    std::uint8_t GetDisplayMode() const { return m_displayMode; }
    void SetChord(const CGuitarChordData& chord, std::uint8_t displayMode) {
        m_chord = chord;
        m_displayMode = displayMode;
    }
    // "Change guitar chord" when a history is kept: record and mode together (UndoableSetters.cpp).
    bool SetChordWithUndo(COperationRecorder* recorder, const CGuitarChordData& chord, std::uint8_t displayMode);

    // Root letter and accidentals, the kind text normalised, the second and third texts, and "/" with the bass.
    std::string GetChordName(bool longKindNames) const;
    // "maj", "ma", "M" and "min", "mi", "m" in the long or the short form; any other text unchanged.
    static std::string NormalizeChordKind(std::string_view kind, bool longKindNames);

    std::int32_t GetStepsAbove() const { return 2; }
    std::int32_t GetStepsBelow() const { return 0; }
    int GetToolCommand() const override { return kToolCommand; }
    bool MatchesFilter(int filter, int tool, int options) const override;

    // Layout and drawing (PointSymbolDrawing.cpp). The box covers the diagram and the name as the display mode
    // shows them; its value is the x the diagram is centred on. One handle (kind 7) moves the symbol.
    static constexpr int kHandleKind = 7;
    // The display mode in force: the symbol's own, else the document's (0 name and diagram, 1 diagram, 2 name).
    int GetShownMode() const;
    void BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t x, std::int32_t space, std::vector<int>& list,
                          int flags) override;
    void Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const override;
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    // "Delete guitar chord".
    bool Delete(COperationRecorder* recorder) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

private:
    CGuitarChordData m_chord;
    std::uint8_t m_displayMode = kUseDocumentMode;
};

}  // namespace corv
