#pragma once
// Trills ("tri-"): the trill sign, an optional accidental and a wavy line over a stretch of one staff; the
// covered notes play as fast alternations with the note above, as the MIDI twin makes them from the value.
//
// Record body after the base fields: voice (i8, read above version 528), value (u16), accidental (u8, read from
// version 520 on), base position (i32, read above version 528).

#include <cstdint>

#include "spans/CLineSpanData.h"

namespace corv {

class CMidiTrill;

// The sign with its accidental only in the first piece; the wavy line in every piece.
class CTrillChunk : public CAnchoredSpanPiece {
public:
    using CAnchoredSpanPiece::CAnchoredSpanPiece;
    // The data's, for an accidental tool used on the piece; false without data.
    bool SetAccidentalWithUndo(COperationRecorder* recorder, int accidental);
    void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
              std::int32_t space) const override;
    // A step below and above the line.
    std::pair<std::int32_t, std::int32_t> BoxHeights(std::int32_t) const override { return LineBoxHeights(); }
    bool IsFamilyTool(int tool) const override { return tool == kTrillTool; }
    // Besides the common rule, the sharp, flat and natural tools act on a trill and show on it.
    bool MatchesFilter(int filter, int tool, int options) const override;

private:
    static constexpr int kTrillTool = 16440;
};

class CTrillChunkData : public CLineSpanData {
public:
    static constexpr std::int32_t kDefaultBasePosition = 0x8801000;
    static constexpr int kDefaultValue = 5;
    // Files up to this version carry no voice and no base position.
    static constexpr std::uint16_t kLastVersionWithoutVoice = 528;
    // Files from this version on carry the accidental.
    static constexpr std::uint16_t kFirstVersionWithAccidental = 520;

    explicit CTrillChunkData(TObjectId id);

    // "Delete trill".
    int GetDeleteUndoName() const override { return 44077; }
    // The permutation level: only the low 6 bits of the stored value count.
    int GetValue() const { return m_value & 0x3F; }
    // Tells the MIDI twin.
    void SetValue(int value);
    // The value as stored, all its bits.
    int GetStoredValue() const { return m_value; }
    // One "Trill properties" edit (COpTrillChangeValue); without a history the value is set at once.
    bool SetValueWithUndo(COperationRecorder* recorder, int value);
    // Accidental of the upper note in the note accidental code (0 none, 0x80 sharp, 0x20 flat, 0x08 natural).
    int GetAccidental() const { return m_accidental; }
    bool HasAccidental() const { return m_accidental != 0; }
    // Tells the MIDI twin.
    void SetAccidental(int accidental);
    // One "Change trill accidental" edit (COpTrillChangeAccdt).
    bool SetAccidentalWithUndo(COperationRecorder* recorder, int accidental);
    // The MIDI twin, when there is one, drops its notes and takes the MIDI notes of every member chord again.
    void RefillMidiTwin() const;
    void RefillMidiPeer() override { RefillMidiTwin(); }
    // The MIDI twin as the note group that plays the trill, null without one. Defined with the MIDI model
    // (CMidiSpanGroups.cpp), the only code that asks.
    CMidiTrill* GetMidiTrill() const;
    // Moves the start anchor just before the vertical event of its bar nearest to it, and the end anchor, when it
    // lies in the same bar, just after that event; nothing when the bar has no event or the nearest one lies more
    // than a head width (9/8 of a staff space) away. No undo: the staff's fix-up after recognition calls it.
    void SnapToEvent();
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    // The voice and the value (its low 6 bits); the accidental and the height stay at their defaults.
    void PastePropertiesFrom(const CLongChunkData& source) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;

private:
    int m_value = kDefaultValue;  // as stored, written back unchanged
    int m_accidental = 0;
};

}  // namespace corv
