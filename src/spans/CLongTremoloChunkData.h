#pragma once
// Two-note tremolos ("tre-"): beams drawn between the stems of two chords, without joining the stems, for a
// quick alternation of the two. A tremolo has no anchors: it points at its first and second stem, which point
// back at it (the tremolo sets both sides). Its pieces ("tre~") run from the first stem's bar to the second's.
//
// Record body after the base fields (anchor ids 0): first stem id, second stem id (u32 each), beam count (u8).
// A tremolo that lacks a stem is dropped at load.

#include <cstdint>
#include <vector>

#include "spans/CAnchoredSpanData.h"
#include "spans/CLinkedPairSpan.h"

namespace corv {

class CDurationChunk;
class CPasteAssociations;

class CLongTremoloChunk : public CAnchoredSpanPiece {
public:
    using CAnchoredSpanPiece::CAnchoredSpanPiece;
    int GetVoice() const override { return -1; }
    // The tremolo beams from the first tip to the second, stacked towards the notes.
    void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
              std::int32_t space) const override;
    // A fixed band between its two chords; the editor picks the chords, not the tremolo, which has no handles.
    std::pair<std::int32_t, std::int32_t> BoxHeights(std::int32_t) const override { return {0x800F00, 0x801000}; }
    bool BoxTakesStartExtension() const override { return false; }
    bool BoxTakesEndExtension() const override { return false; }
    void CreateDragHandles(CDragHandlePool&, std::vector<int>&, CLayoutBox&) override {}
    bool MatchesFilter(int, int, int) const override { return false; }
};

class CLongTremoloChunkData : public CLinkedPairSpan<CAnchoredSpanData, CDurationChunk> {
public:
    static constexpr int kBeamCountProperty = 2;

    explicit CLongTremoloChunkData(TObjectId id);
    // Both stems forget the tremolo.
    ~CLongTremoloChunkData() override;

    // A tremolo between the two chords on the first one's staff, its id from the part's counter; null when a
    // stem is missing, the two are one, either is in a tremolo already, or the staff is in no part.
    static CLongTremoloChunkData* Create(CDurationChunk& first, CDurationChunk& second);
    // The same as an undoable edit: with an undo history the tremolo is created (COpLongChunkCreate) and takes
    // the two chords (COpLongChunkAssociate) through the recorder, in the caller's transaction; without one it is
    // Create. Null, recording nothing, for chords Create refuses.
    static CLongTremoloChunkData* CreateTremoloSpanWithUndo(COperationRecorder* recorder, CDurationChunk& first,
                                                            CDurationChunk& second);

    CDurationChunk* GetFirstStem() const { return GetMember(0); }
    CDurationChunk* GetSecondStem() const { return GetMember(1); }
    // The stem fills the first slot when it is empty, else the second, and learns the tremolo.
    void AddChunk(CDurationChunk& stem) { AddMember(stem); }
    // The slot holding the stem is cleared and the stem forgets the tremolo.
    void RemoveChunk(CDurationChunk& stem) { RemoveMember(stem); }
    // The second stem for the first, else the first.
    CDurationChunk* GetOtherStem(const CDurationChunk& stem) const;
    std::int32_t GetBeamCount() const { return m_beamCount; }
    void SetBeamCount(std::int32_t count) { m_beamCount = count; }
    // Where the beams meet the stems, set by the lay-out: the lower end of a stem that points down (or has no
    // stem drawn), else the upper end.
    std::int32_t GetTip(int index) const { return m_tips[index == 0 ? 0 : 1]; }
    // A copy on the target staff between the pasted copies of the stems; null without both copies.
    CLongTremoloChunkData* PasteTo(CStaff& target, const CPasteAssociations& pasted) const;
    CAnchoredSpanData* PasteLinkedTo(CStaff& target, const CPasteAssociations& pasted) const override {
        return PasteTo(target, pasted);
    }

    // Index 2 is the beam count.
    std::int32_t GetProperty(int index) const override;
    void SetProperty(int index, std::int32_t value) override;
    // The first stem's voice, else the second's; -1 without stems.
    int GetVoice() const override;
    bool IsHidden() const override;
    bool UpdateMarked() override;
    // Pieces from the first stem's x to the second's, then the tips.
    void LayoutPieces() override;
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;
    TKindCode MemberKind() const override;
    const CLongChunkData* LinkOf(const CDurationChunk& stem, int index) const override;
    void Link(CDurationChunk& stem, int index, CLongChunkData* span) override;

private:
    std::int32_t m_beamCount = 1;
    std::int32_t m_tips[2] = {0, 0};
};

}  // namespace corv
