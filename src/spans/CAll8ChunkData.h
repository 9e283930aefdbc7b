#pragma once
// Octave lines ("al8-"): a stretch of one staff that sounds an octave higher (kind 5, "8va") or lower (kind 6,
// "8vb"), drawn as the word at its start and a dashed line ending in a tick.
//
// Record body after the base fields: kind (u16), voice (i8), base position (i32).

#include <cstdint>

#include "spans/CLineSpanData.h"

namespace corv {

// The word only in the first piece, the dashed line in every piece, the end tick where the line ends.
class CAll8Chunk : public CAnchoredSpanPiece {
public:
    using CAnchoredSpanPiece::CAnchoredSpanPiece;
    void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
              std::int32_t space) const override;
    // A step below and above the line.
    std::pair<std::int32_t, std::int32_t> BoxHeights(std::int32_t) const override { return LineBoxHeights(); }
    // "Ottava alto" and "Ottava basso".
    bool IsFamilyTool(int tool) const override { return tool == 16546 || tool == 16547; }
};

class CAll8ChunkData : public CLineSpanData {
public:
    static constexpr int kOttavaAlta = 5;
    static constexpr int kOttavaBassa = 6;
    static constexpr std::int32_t kAltaBasePosition = 0x8801000;   // 16 steps above the bottom line
    static constexpr std::int32_t kBassaBasePosition = 0x8800000;  // on the bottom line

    // A new line is an ottava alta; SetSubtype makes a bassa.
    explicit CAll8ChunkData(TObjectId id);

    int GetSubtype() const override { return m_kind; }
    // Sets the kind and the height a new line of that kind takes: on the bottom line for a bassa, 16 steps
    // above it otherwise. The member chords sound in the new octave.
    void SetSubtype(int kind);
    void InitSubtype(int subtype) override { SetSubtype(subtype); }
    // "Delete ottava alto" or "Delete ottava baso".
    int GetDeleteUndoName() const override { return m_kind == kOttavaAlta ? 44073 : 44075; }
    // Octaves the notes under the line move by: +1 for an alta, -1 for any other kind.
    int OctaveShift() const { return m_kind == kOttavaAlta ? 1 : -1; }
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    // The kind and the voice; the height is the default of the kind.
    void PastePropertiesFrom(const CLongChunkData& source) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;
    bool MovesMemberKeys() const override { return true; }

private:
    int m_kind = kOttavaAlta;
};

}  // namespace corv
