#pragma once
// A rest ("rest"): the silence of one voice in one vertical event. A duration chunk with one field of its own,
// the pitch word of its reference line; it answers the chord-only questions with nothing.
//
// Owned by its vertical event.

#include <cstdint>

#include "symbols/CDurationChunk.h"

namespace corv {

class CRestChunk : public CDurationChunk {
public:
    // The middle line of the own staff.
    static constexpr std::int32_t kDefaultPosition = 0x88004;

    CRestChunk(TObjectId id, int code, int dots);
    // A quarter rest, for the kind factory (whose loads then read the code).
    explicit CRestChunk(TObjectId id) : CRestChunk(id, kQuarter, 0) {}

    // Pitch word: staff step in bits 0..15, one staff flag (0x80000 own, 0x10000 below, 0x200000 above).
    std::int32_t GetBasePitch() const { return m_position; }
    // Stores it; the vertical event then resolves its collisions.
    void SetBasePitch(std::int32_t position);
    // Undoable form (DurationUndoableSetters.cpp); successive moves of one rest in one edit merge.
    bool SetBasePitchWithUndo(COperationRecorder* recorder, std::int32_t position);
    // Moves the rest by `steps` staff steps (its staff stays).
    bool ShiftWithUndo(COperationRecorder* recorder, std::int32_t steps, int staves) override;
    // Moves the rest by `steps` staff steps.
    void Shift(std::int32_t steps);
    // Quarter head widths of the glyph of a code: 2 for a code outside 1..9.
    static std::int32_t GetCodeWidthUnits(int code);

    bool CanHoldNotes() const override { return false; }
    CLongChunkData* GetTremoloData() const override { return nullptr; }
    bool IsTremoloStart() const override { return false; }
    CDurationChunk* GetTiedStem(int) const override { return nullptr; }
    // A rest is never beamed.
    bool SetBeam(CLongChunkData*) override { return false; }
    CLongChunkData* GetBeam() const override { return nullptr; }
    bool IsFirstInBeam() const override { return false; }
    std::int32_t GetTopPosition() const override { return m_position; }
    std::int32_t GetBottomPosition() const override { return m_position; }
    // The glyph's extent for its code, in staff positions; the staff flag moves along.
    std::int32_t GetTopY(bool toStemEnd) const override;
    std::int32_t GetBottomY(bool toStemEnd) const override;
    bool IsOnStaffAbove() const override;
    bool IsOnStaffBelow() const override;
    bool IsOnOwnStaff() const override;
    std::int32_t GetWidthUnits() const override;
    std::int32_t GetAccidentalSpace() const override { return 0; }
    void UnhighlightAll() override { Unhighlight(); }
    // Drawing and boxes (ChordDrawing.cpp). The rest box spans the glyph from the event's x moved by the shift;
    // a fermata adds a box above or below (the chord's flags). On a tablature staff the box covers the staff
    // beside the event and the rest is a note value, shown as the "Print note values" preference says. The
    // handle (kind kRestHandleKind) moves the rest to the dragged step.
    static constexpr std::int32_t kRestHandleKind = 6;
    void BuildLayoutBoxes(CLayoutBoxPool& pool, std::int32_t space, std::int32_t offset, std::vector<int>& list,
                          int eventBox) override;
    void Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const override;
    bool MatchesFilter(int filter, int tool, int options) const override;
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    // The step of the dot row: one above the place for codes below 7, three above for shorter rests.
    std::int32_t GetDotRow() const;

    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

private:
    std::int32_t m_position = kDefaultPosition;
};

}  // namespace corv
