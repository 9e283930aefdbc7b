#pragma once
// Tuplets ("tup-"): the notes and rests of one voice (or all four) between two anchors play in the ratio
// actual : normal to their written values (3 : 2 in a triplet), shown as a bracket or arc with a label. Every
// covered duration chunk keeps the tuplet in its list and scales its length by it.
//
// Record body after the base fields: voice (i8, read above version 523), normal count (u16), actual count (u16),
// label (string: from version 583 on with its code byte and written as UTF-8, before that Windows-1252 without
// one), begin and end height (i32 each, read from version 514 on).

#include <cstdint>
#include <string>
#include <vector>

#include "spans/CAnchoredSpanData.h"
#include "symbols/ITuplet.h"

namespace corv {

class CBeamChunkData;

// How a document draws its tuplets: the bracket angle (0 flat, 1 beamed, 2 round, 3 none), whether the label
// sits inside the bracket line, and whether the staff is a tablature staff (half hooks, shorter extension).
struct TTupletStyle {
    static constexpr int kFlat = 0;
    static constexpr int kBeamed = 1;
    static constexpr int kRound = 2;
    static constexpr int kNone = 3;
    int angle = kFlat;
    bool labelInside = true;
    bool tablature = false;
};

class CTupletChunk : public CAnchoredSpanPiece {
public:
    using CAnchoredSpanPiece::CAnchoredSpanPiece;
    // Draws with the default style: a flat bracket with the label inside.
    void Draw(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags,
              std::int32_t space) const override;
    // The piece's share of the bracket (or arc) from the begin height to the end height, level at the begin
    // height when the style's angle is flat or none.
    void DrawStyled(CScorePainter& painter, std::int32_t boxLeft, std::int32_t boxRight, int flags, std::int32_t space,
                    const TTupletStyle& style) const;
    // Two steps below the lower and above the higher bracket end; the box starts at the start anchor and
    // reaches the end extension past the end anchor.
    std::pair<std::int32_t, std::int32_t> BoxHeights(std::int32_t space) const override;
    bool BoxTakesStartExtension() const override { return false; }
    // The begin handle (kind 1) at the box's left edge at the begin height, the end handle (kind 2) at its right
    // edge at the end height drawn. A drag sets the heights (both, for the level bracket drawn) and moves the
    // anchor of its end.
    static constexpr std::int32_t kBeginHandle = 1;
    static constexpr std::int32_t kEndHandle = 2;
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    // The tuplet tools, duplet to custom group and septuplet.
    bool IsFamilyTool(int tool) const override { return (tool >= 16498 && tool <= 16503) || tool == 16561; }

private:
    // The end height the default style draws: a level bracket at the begin height.
    std::int32_t DrawnEndHeight() const;
};

class CTupletChunkData : public CAnchoredSpanData, public ITuplet {
public:
    static constexpr std::int32_t kDefaultHeight = 0x8801000;
    static constexpr std::int32_t kMiddleLine = 0x8800400;
    // Files up to this version carry no voice.
    static constexpr std::uint16_t kLastVersionWithoutVoice = 523;
    // Files from this version on carry the two heights.
    static constexpr std::uint16_t kFirstVersionWithHeights = 514;

    explicit CTupletChunkData(TObjectId id);
    // Every member leaves the tuplet.
    ~CTupletChunkData() override;

    std::int32_t GetActualCount() const override { return m_actual; }
    std::int32_t GetNormalCount() const override { return m_normal; }
    const std::string& GetLabel() const { return m_label; }
    // Stores the ratio and the label (UTF-8). Counts are taken as given; members never divide by a count of 0.
    void SetData(std::int32_t actual, std::int32_t normal, const std::string& label);
    // The undoable forms run in the caller's edit (COpTupletSetData, COpTupletParam).
    bool SetDataWithUndo(COperationRecorder* recorder, std::int32_t actual, std::int32_t normal, std::string label);
    bool SetPositionWithUndo(COperationRecorder* recorder, int index, std::int32_t height);
    // The ratio of a tuplet of `count` notes (2 : 3, 3 : 2, 4 : 3, 5 : 4, 6 : 4, 7 : 4, 8 : 12, 9 : 12, 10 : 12)
    // with the count as its label; any other count changes nothing and answers false.
    bool SetDataForCount(int count);
    // The bracket's staff position at its begin (index 0) and end (1); other indexes read 0 and write nothing.
    std::int32_t GetPosition(int index) const;
    void SetPosition(int index, std::int32_t height);
    int GetVoice() const override { return m_voice; }
    void SetVoice(int voice) override { m_voice = voice; }
    // The bracket reaches 1.5 times 9/8 of a staff space (9/16 on a tablature staff) past the end anchor.
    std::int32_t GetEndExtension(std::int32_t space) const override { return EndExtension(space, false); }
    static std::int32_t EndExtension(std::int32_t space, bool tablature);
    // "Delete tuplet".
    int GetDeleteUndoName() const override { return 44082; }
    // The palette tool of the ratio: 16498 duplet ... 16502 sextuplet, 16561 septuplet, else 16503 custom.
    int GetToolCommand() const;

    // The covered duration chunks, in staff order.
    const std::vector<CDurationChunk*>& GetMembers() const { return m_members; }
    void AddMember(CDurationChunk& chunk) override;
    void RemoveMember(CDurationChunk& chunk) override;
    // Every member leaves; then every occupant of the vertical events between the anchors (of the tuplet's
    // voice slot, or all four) joins. Nothing without a start anchor or when both anchors are one chunk; up to
    // the staff's end without an end anchor.
    void Reassociate();
    // Members are not saved: the tuplet holds what lies between its anchors. When a symbol of a measure it lies
    // in comes, goes or moves, or its voice changes, the members are collected again, so that a rest or chord
    // put between the anchors joins at once and one taken away or moved out leaves, and undo finds them as the
    // edit left them.
    void RefreshCoveredNotes() override { Reassociate(); }
    bool KeepsCoveredNotes() const override { return true; }
    void RefreshAfterVoiceChange() override { Reassociate(); }
    // Sets both heights clear of the members: above the middle line three steps above the highest extreme and
    // at least six above the top line, else six steps below the lowest extreme and at least nine below the bottom
    // line. A tuplet without members keeps its heights.
    void PlaceBracket();

    // Fits the tuplet to the beams of its first and last member: it takes the voice of its outermost member on
    // the bracket's side, is widened to a whole beam it nearly covers, and gives up a last (first) member that
    // starts (ends) another beam; then the bracket is placed. The anchors move without undo. Nothing without
    // members.
    void FitToBeams();
    // Whether the members of kind "stem" all lie in one beam that the tuplet covers from its first stem to its
    // last (with `skipRests`, rests before the first and after the last stem are passed over); the beam goes to
    // `beam` when given.
    bool CoversOneBeam(bool skipRests, CBeamChunkData** beam = nullptr) const;

    void RebuildPieces() override;
    void CollectMembers(std::vector<CScoreObject*>& list) const override;
    CChunk* GetFirstMember() const override;
    CChunk* GetLastMember() const override;
    // The member after (before) the chunk; null past either end or for a chunk that is no member.
    CDurationChunk* GetNextMember(const CChunk& member) const;
    CDurationChunk* GetPreviousMember(const CChunk& member) const;
    // A letter and a digit per member, in order: the note-value code as a capital letter (A a breve ... E an
    // eighth), a small one for a rest, then the dots; three plain eighths read "E0E0E0".
    std::string GetRhythmSignature() const;
    void CopyPropertiesFrom(const CLongChunkData& other) override;
    // The counts, the label and the voice; the bracket heights are placed afresh.
    void PastePropertiesFrom(const CLongChunkData& source) override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;

protected:
    CAnchoredSpanPiece* MakePiece(TObjectId id) override;

private:
    void DropMembers();
    // Moves an anchor next to the member's vertical event: `offset` places after it (1) or before it (-1).
    void MoveAnchorBy(CLongChunkEnd* anchor, const CDurationChunk& member, std::int32_t offset);

    std::int32_t m_actual = 3;
    std::int32_t m_normal = 2;
    std::string m_label = "3";
    int m_voice = -1;
    std::int32_t m_heights[2] = {kDefaultHeight, kDefaultHeight};
    std::vector<CDurationChunk*> m_members;  // not owned
};

// The label for a ratio: the count for 2:3, 3:2, 4:3, 5:4, 6:4 and 7:4, else "actual:normal".
std::string TupletRatioText(std::int32_t normal, std::int32_t actual);

}  // namespace corv
