#pragma once
// Ties ("tie-"): a curve joining two note heads of one pitch into one sounding note. A tie has no anchors: it
// points at its start note and its end note, which point back at it (the tie sets both sides), and its shape
// is computed from the notes and the lay-out, never dragged. Its pieces ("tie~") run from the start note's bar
// to the end note's; within one line of music they form one arc, and a tie across a line break is drawn as one
// arc on each line.
//
// Record body after the base fields (anchor ids 0): the four curve points (i32 x, i32 y each), start note id,
// end note id (u32 each), below (u8, read as a truth value). A tie that lacks a note is dropped at load.

#include <cstdint>
#include <span>
#include <vector>

#include "spans/CLinkedPairSpan.h"
#include "spans/CSlurChunkData.h"

namespace corv {

class CNoteChunk;
class CPasteAssociations;

// The stretch of a tie on one line of music, for one of its pieces: the summed widths of the tie's pieces
// before and after it on the same line, whether the tie comes into the line from the previous one and where it
// then starts (page units from the left edge of the line's first bar of the tie), and whether it goes on to the
// next line. Every piece of a line draws the same arc.
struct TTieLine {
    std::int32_t before = 0;
    std::int32_t after = 0;
    bool continued = false;
    std::int32_t lead = 0;
    bool continues = false;
};

class CTieChunk : public CArcChunk {
public:
    using CArcChunk::CArcChunk;
    // A tie follows its notes: it has no handles and the editor picks the notes, not the tie.
    bool BoxTakesStartExtension() const override { return false; }
    bool BoxTakesEndExtension() const override { return false; }
    void CreateDragHandles(CDragHandlePool&, std::vector<int>&, CLayoutBox&) override {}
    bool MatchesFilter(int, int, int) const override { return false; }
    // The piece's share of the tie's arc with every piece on one line.
    void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
              std::int32_t space) const override;
    // The piece's share of the arc of its line: a continued tie starts at the line's lead, one that goes on ends
    // at the line's end; elsewhere the insets keep the curve off the heads.
    void DrawOnLine(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags, std::int32_t space,
                    const TTieLine& line) const;
    // The curve drawn for the piece: the four points in page units and staff positions.
    std::array<ArcPoint, 4> CurveOnLine(std::int32_t boxLeft, std::int32_t boxRight, std::int32_t space,
                                        const TTieLine& line) const;
};

class CTieChunkData : public CLinkedPairSpan<CArcChunkData, CNoteChunk> {
public:
    explicit CTieChunkData(TObjectId id);
    // Both notes forget the tie.
    ~CTieChunkData() override;

    CNoteChunk* GetStartNote() const { return GetMember(0); }
    CNoteChunk* GetEndNote() const { return GetMember(1); }
    // The note becomes the start note when there is none, else the end note; it learns the tie.
    void AddNote(CNoteChunk& note) { AddMember(note); }
    // Index 0 the start note, 1 the end note; the old note there forgets the tie, the new one learns it.
    void SetNote(int index, CNoteChunk* note) { SetMember(index, note); }
    // The end that holds the note is cleared and the note forgets the tie.
    void RemoveNote(CNoteChunk& note) { RemoveMember(note); }
    // Whether the note is one of the tie's, or (direction -1 or 0) in the chain of ties ending at the start
    // note, or (direction 0 or 1) in the chain beginning at the end note. A cycle of ties ends the walk.
    bool IsInTieChain(const CNoteChunk& note, int direction) const;
    // Both notes exist and lie at the same pitch word.
    bool NotesAtSamePosition() const;

    bool GetBelow() const { return m_below; }
    void SetBelow(bool below) { m_below = below; }
    // Factors of the staff space by which the curve starts after the start note and ends before the end note.
    double GetStartInset() const { return m_startInset; }
    double GetEndInset() const { return m_endInset; }
    // The bend for a tie of `length` page units at a staff space of `space`: 48 under one space, 128 under
    // four, 768 over sixteen, 512 over eight, else 256; negative below.
    static std::int32_t Curvature(std::int64_t length, std::int32_t space, bool below);
    // Insets from the notes' head sides, controls a third of the length in and bent by the curvature, heights
    // a little more than a step beyond each note.
    void ComputeShape(std::int32_t space);
    // The line stretch of every piece when a new line of music begins before the pieces marked in `newLine`
    // (one flag per piece; the first piece always begins a line of the tie). A continued tie starts half a
    // spacing unit before the content of its line's first bar.
    std::vector<TTieLine> LinesOfPieces(std::span<const bool> newLine) const;
    // A copy on the target staff between the pasted copies of the notes; null without both copies.
    CTieChunkData* PasteTo(CStaff& target, const CPasteAssociations& pasted) const;
    CAnchoredSpanData* PasteLinkedTo(CStaff& target, const CPasteAssociations& pasted) const override {
        return PasteTo(target, pasted);
    }

    // Index 1 is the below flag.
    std::int32_t GetProperty(int index) const override;
    void SetProperty(int index, std::int32_t value) override;
    // The start note's voice, -1 without one.
    int GetVoice() const override;
    bool IsHidden() const override;
    bool UpdateMarked() override;
    // Pieces from the start note's stem to the end note's, then the shape.
    void LayoutPieces() override;
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;
    TKindCode MemberKind() const override;
    // Index 0: the tie that starts at the note; 1: the one that ends there.
    const CLongChunkData* LinkOf(const CNoteChunk& note, int index) const override;
    void Link(CNoteChunk& note, int index, CLongChunkData* span) override;

private:
    bool m_below = true;
    double m_startInset = 1.2;
    double m_endInset = 0.2;
};

}  // namespace corv
