#pragma once
// Glissandi ("gli-"): a straight line from one note head to another, possibly in a later bar. A glissando has
// no anchors: it points at its start note and its end note, which point back at it (the glissando sets both
// sides). Its pieces ("gli~") run from the start note's bar to the end note's, each drawing its share of the
// one line clipped to its bar.
//
// Record body after the base fields (anchor ids 0): start note id, end note id (u32 each). No version gates.
// A glissando that lacks a note is dropped at load.

#include <cstdint>
#include <vector>

#include "spans/CAnchoredSpanData.h"
#include "spans/CLinkedPairSpan.h"

namespace corv {

class CMidiGlissando;
class CNoteChunk;
class CPasteAssociations;

class CGlissChunk : public CAnchoredSpanPiece {
public:
    using CAnchoredSpanPiece::CAnchoredSpanPiece;
    int GetVoice() const override { return -1; }
    // The line from a step below the start note to a step below the end note, in the current colour.
    void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
              std::int32_t space) const override;
    // Sixteen to seventeen steps above the bottom line, from note to note; no handles, no tool of its own.
    std::pair<std::int32_t, std::int32_t> BoxHeights(std::int32_t) const override { return {0x801000, 0x801100}; }
    bool BoxTakesStartExtension() const override { return false; }
    bool BoxTakesEndExtension() const override { return false; }
    void CreateDragHandles(CDragHandlePool&, std::vector<int>&, CLayoutBox&) override {}
};

class CGlissChunkData : public CLinkedPairSpan<CAnchoredSpanData, CNoteChunk> {
public:
    explicit CGlissChunkData(TObjectId id);
    // Both notes forget the glissando.
    ~CGlissChunkData() override;

    CNoteChunk* GetStartNote() const { return GetMember(0); }
    CNoteChunk* GetEndNote() const { return GetMember(1); }
    // The note becomes the end note when a start note is set, else the start note; it learns the glissando.
    void AddNote(CNoteChunk& note) { AddMember(note); }
    // The end that holds the note is cleared and the note forgets the glissando.
    void RemoveNote(CNoteChunk& note) { RemoveMember(note); }
    // Staff-space factors of where the line starts right of the start stem and ends left of the end stem:
    // 0.3 or 1.3 by the notes' head sides, set by the lay-out.
    double GetStartFactor() const { return m_startFactor; }
    double GetEndFactor() const { return m_endFactor; }
    // A copy on the target staff between the pasted copies of the notes; null without both copies.
    CGlissChunkData* PasteTo(CStaff& target, const CPasteAssociations& pasted) const;
    CAnchoredSpanData* PasteLinkedTo(CStaff& target, const CPasteAssociations& pasted) const override {
        return PasteTo(target, pasted);
    }

    // The MIDI twin as the note group that plays the glissando, null without one. Defined with the MIDI model
    // (CMidiSpanGroups.cpp), the only code that asks.
    CMidiGlissando* GetMidiGlissando() const;

    // The selected notes are marked; the glissando counts as marked only with both notes marked.
    bool UpdateMarked() override;
    // Pieces from the start note's stem to the end note's, then the two factors.
    void LayoutPieces() override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;
    TKindCode MemberKind() const override;
    // Index 0: the glissando that starts at the note; 1: the one that ends there.
    const CLongChunkData* LinkOf(const CNoteChunk& note, int index) const override;
    void Link(CNoteChunk& note, int index, CLongChunkData* span) override;

private:
    double m_startFactor = 1.3;
    double m_endFactor = 0.3;
};

}  // namespace corv
