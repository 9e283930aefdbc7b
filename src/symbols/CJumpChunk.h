#pragma once
// A jump symbol at a barline (D.C., D.S., segno, coda, fine, "To Coda" and their combinations). Owned by the
// barline whose jump list holds it; saved right after that barline.

#include <cstdint>

#include "model/CChunk.h"

namespace corv {

class CBarlineChunk;

class CJumpChunk : public CChunk {
public:
    enum Type : std::int32_t {
        kDaCapoAlCoda = 1,
        kDalSegnoAlCoda = 2,
        kDaCapoAlFine = 3,
        kDaCapoAlSegno = 4,
        kFine = 5,
        kSegno = 6,
        kDalSegnoAlFine = 7,
        kCoda = 8,
        kToCoda = 9,
        kRepeatLastMeasure = 10,
        kDaCapo = 11,
        kDalSegno = 12
    };
    // Own-staff flag and step 0x800E: fourteen steps above the bottom line.
    static constexpr std::uint32_t kDefaultStaffPosition = 0x8800E00;

    // Only (id): the kind factory would take an (id, type) constructor for its (kind, id) form.
    explicit CJumpChunk(TObjectId id);
    ~CJumpChunk() override;

    CBarlineChunk* GetBarline() const { return m_barline; }
    // Appends the jump to the barline's list and keeps the barline.
    void SetBarline(CBarlineChunk* barline);
    // Stores the barline without joining its list (the barline's own linking does that).
    void SetBarlineRef(CBarlineChunk* barline) { m_barline = barline; }
    // Leaves the barline's list; deletes the jump when asked.
    void Detach(bool deleteJump);

    std::int32_t GetJumpType() const { return m_type; }
    void SetJumpType(std::int32_t type) { m_type = type; }
    std::uint32_t GetStaffPosition() const { return m_staffPosition; }
    std::int32_t GetXOffset() const { return m_xOffset; }
    void SetPosition(std::uint32_t staffPosition, std::int32_t xOffset);

    int GetToolCommand() const override;
    bool MatchesFilter(int filter, int tool, int options) const override;

    // Layout and drawing (BarlineDrawing.cpp): a box around the jump at the barline's x plus its offset (the
    // box's value), none for words or glyphs when the caller skips them. One handle (kind 0) moves the jump.
    void Layout(CLayoutBoxPool& pool, std::int32_t barlineX, std::vector<int>& list, std::int32_t unit, bool skipWords,
                bool skipGlyphs);
    void Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const override;
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;

    // Undoable forms (defined in model/UndoableSetters.cpp). Successive moves of one jump in a transaction
    // merge into one step. Delete records the jump's position and hidden flag, then its deletion.
    bool SetHiddenWithUndo(COperationRecorder* recorder, bool hidden);
    bool SetPositionWithUndo(COperationRecorder* recorder, std::uint32_t staffPosition, std::int32_t xOffset);
    // A jump of this type on `barline`, with this jump's hidden flag, as one step "Insert jump symbol" (nested
    // in an open transaction). Null when the recorder refused it.
    CJumpChunk* CopyToBarlineWithUndo(CBarlineChunk& barline, COperationRecorder* recorder) const;
    bool Delete(COperationRecorder* recorder) override;

    // Stores the barline id in the reference row (paste and readers that fill the rows by hand).
    void SetBarlineReference(TObjectId id);

    void InitReferences() override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;
    void LinkByKind(CScoreObject* object) override;
    CScoreObject* GetOwner() const override;

private:
    CBarlineChunk* m_barline = nullptr;
    std::int32_t m_type = 0;
    std::uint32_t m_staffPosition = kDefaultStaffPosition;
    std::int32_t m_xOffset = 0;
};

}  // namespace corv
