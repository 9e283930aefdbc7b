#pragma once
// The base of the symbols written at one position of a measure and at one vertical staff position: metronome
// marks, tempo words, dynamics, breath marks, expressions, rehearsal marks, pedal marks, texts and guitar chords.
// The staff position is a pitch word shifted left by 8 plus a fraction, with the staff flag in its high bits.
//
// Owned by its measure.

#include <cstdint>

#include "model/CMeasureChunk.h"

namespace corv {

class CMeasureSimplePosChunk : public CMeasureChunk {
public:
    // Staff flags of the staff-position word.
    static constexpr std::uint32_t kOwnStaff = 0x8000000;
    static constexpr std::uint32_t kStaffFlagMask = 0x2F000000;
    // Own staff, twelve steps above the bottom line.
    static constexpr std::uint32_t kDefaultStaffPosition = 0x8800C00;
    // Files from this version on store the hidden flag in the base body.
    static constexpr std::uint16_t kHiddenVersion = 582;

    CMeasureSimplePosChunk(TKindCode kind, TObjectId id, std::uint32_t staffPosition);

    std::uint32_t GetPitch() const { return m_staffPosition; }
    void SetPitch(std::uint32_t staffPosition) { m_staffPosition = staffPosition; }
    // Records the change when the recorder keeps a history; otherwise sets it (UndoableSetters.cpp).
    bool SetPitchWithUndo(COperationRecorder* recorder, std::uint32_t staffPosition);

    std::int32_t GetStaffPosition() const override { return static_cast<std::int32_t>(m_staffPosition); }
    bool SetStaffPositionWithUndo(COperationRecorder* recorder, std::int32_t position) override {
        return SetPitchWithUndo(recorder, static_cast<std::uint32_t>(position));
    }
    // In one undo group of `undoName`: the staff position is recorded, then the measure chunk's deletion.
    bool DeleteInGroup(COperationRecorder* recorder, std::int32_t undoName);

    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;
    // A copy with this symbol's record at the position plus the offset, kept within the target bar
    // (MeasureChunkInsertion.cpp).
    CMeasureChunk* Paste(CMeasure& target, COperationRecorder* recorder, CPasteAssociations& associations,
                         std::int32_t offset) const;

private:
    std::uint32_t m_staffPosition;
};

}  // namespace corv
