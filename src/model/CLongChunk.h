#pragma once
// A visible piece of a spanning marking: one per system the marking crosses, placed in that system's measure
// of the marking's staff. Pieces are rebuilt from the data object whenever needed and never saved; together
// their lengths let each piece draw its share of one continuous shape.
//
// Owned by its measure; the family's data object keeps the list of its pieces.

#include <cstdint>

#include "model/CMeasureChunk.h"

namespace corv {

class CLongChunkData;

class CLongChunk : public CMeasureChunk {
public:
    // Position inside the measure of every piece.
    static constexpr std::int32_t kPiecePosition = 0x7FFF;

    CLongChunk(TKindCode kind, TObjectId id);

    // Page units, set by the family's layout: the piece's two ends, and the summed lengths (right x - left x)
    // of the pieces before and after it.
    std::int32_t GetLeftX() const { return m_leftX; }
    std::int32_t GetRightX() const { return m_rightX; }
    void SetExtent(std::int32_t leftX, std::int32_t rightX) {
        m_leftX = leftX;
        m_rightX = rightX;
    }
    void SetLengths(std::int32_t before, std::int32_t after) {
        m_lengthBefore = before;
        m_lengthAfter = after;
    }
    // For a staff space of `unit`: the length before, less the start extension when the marking does not start
    // here; the length after, plus the end extension when it does not end here; the extensions where the
    // marking starts or ends in this piece, else 0.
    std::int32_t GetLengthBefore(std::int32_t unit) const;
    std::int32_t GetLengthAfter(std::int32_t unit) const;
    std::int32_t GetStartExtension(std::int32_t unit) const;
    std::int32_t GetEndExtension(std::int32_t unit) const;

    virtual CLongChunkData* GetData() const = 0;
    virtual bool StartsHere() const = 0;
    virtual bool EndsHere() const = 0;
    // Vertical position of the drag handles: the base pitch in most families, 0 in slurs and beams.
    virtual std::int32_t GetHandleY() const = 0;
    // The object the extensions are asked of: the data object again.
    virtual const CLongChunkData* GetExtentData() const = 0;

    // Pieces are never loaded or saved.
    void Load(CDizReadStream&) override {}
    void Save(CDizWriteStream&, bool) override {}
    bool IsHidden() const override;
    void SetHidden(bool hidden) override;
    bool IsSpanPiece() const override { return true; }
    // A piece is made from its marking and cannot come back on its own: it takes the whole marking along
    // (CLongChunkData::DeleteWithUndo). False without a marking.
    bool Delete(COperationRecorder* recorder) override;

private:
    std::int32_t m_leftX = 0;
    std::int32_t m_rightX = 0;
    std::int32_t m_lengthBefore = 0;
    std::int32_t m_lengthAfter = 0;
};

}  // namespace corv
