#pragma once
// An arpeggio: the wavy line before a chord that tells the player to roll it. It belongs to one vertical event,
// which owns it and saves it after itself, and covers the notes of that event's chords between a highest and a
// lowest staff step. Arpeggios of events at one moment on neighbouring staves can be chained (an upper and a lower
// link) so that one line runs through several staves; only the top arpeggio's highest limit and the bottom one's
// lowest limit apply.
//
// Chains are kept sound both ways: a link the other side does not return, or one that would close a ring, is
// dropped when a file is loaded and refused when linking.
//
// The notes of the chords are read through CoversStep (the staff step of a note head) and GetTopNote and
// GetBottomNote. The undoable forms and their operations are in ArpeggioOperations.cpp.

#include <climits>
#include <cstdint>
#include <vector>

#include "model/CChunk.h"

namespace corv {

class CMidiArpeggio;
class CNoteChunk;
class COperationRecorder;
class CPasteAssociations;
class CVerticalEventChunk;

class CArpeggioChunk : public CChunk {
public:
    static constexpr std::int32_t kNoUpperLimit = INT_MAX;
    static constexpr std::int32_t kNoLowerLimit = 0;
    static constexpr std::uint8_t kArrowStyle = 1;
    // Playback settings 0, 32, ... 128: from "Don't play arpeggio" to "Full duration arpeggio".
    static constexpr std::uint8_t kDefaultPlayback = 32;
    static constexpr int kToolCommand = 16556;

    explicit CArpeggioChunk(TObjectId id);
    // The event forgets it; both neighbours lose their link to it; its MIDI twin loses its symbol.
    ~CArpeggioChunk() override;

    std::uint8_t GetStyle() const { return m_style; }
    void SetStyle(std::uint8_t style) { m_style = style; }
    CArpeggioChunk* GetUpper() const { return m_upper; }
    CArpeggioChunk* GetLower() const { return m_lower; }
    CVerticalEventChunk* GetVerticalEvent() const { return m_event; }
    // Keeps the event and tells it (the event's old arpeggio, if any, is let go but not deleted).
    void SetVerticalEvent(CVerticalEventChunk* event);
    // Forgets the event and tells it it has none; deletes the arpeggio when asked.
    void DetachFromVerticalEvent(bool deleteArpeggio);

    std::int32_t GetHighest() const { return m_highest; }
    std::int32_t GetLowest() const { return m_lowest; }
    void SetPitchRange(std::int32_t highest, std::int32_t lowest);
    // Whether a note head at the staff step lies within the limits that apply to this arpeggio's chain.
    bool CoversStep(std::int32_t step) const;

    std::uint8_t GetPlayback() const { return m_playback; }
    // Sets the playback setting on every arpeggio of the chain (up and down, stopping at one that has it).
    void SetProperty(std::uint8_t playback);
    // This arpeggio's own setting only (the operations that undo SetProperty one arpeggio at a time).
    void SetOwnPlayback(std::uint8_t playback);
    // Tells the change channel of its event's measure that what the arpeggio plays changed (its MIDI twin
    // spreads the chord's notes); nothing outside an event.
    void ReportSoundChanged() const;
    // The MIDI twin, null without one.
    CMidiArpeggio* GetMidiArpeggio() const;
    // The twin takes the notes again that the arpeggio covers now (none without an event); nothing without a
    // twin.
    void RefillMidiArpeggio() const;

    // Undoable forms: each records its operation when the recorder keeps a history, else changes directly.
    bool SetPitchRangeWithUndo(COperationRecorder* recorder, std::int32_t highest, std::int32_t lowest);
    bool SetPropertyWithUndo(COperationRecorder* recorder, std::uint8_t playback);
    // Links `lower` under this arpeggio; refused when either side is linked there already or a ring would close.
    bool ConnectWithUndo(COperationRecorder* recorder, CArpeggioChunk* lower);
    // Takes away the link this arpeggio has with `neighbour` (above or below); false when they are not linked.
    bool DisconnectWithUndo(COperationRecorder* recorder, CArpeggioChunk* neighbour);
    // The vertical events of the chain's arpeggios, from the top down.
    std::vector<CVerticalEventChunk*> GetChainEvents() const;
    // Whether every event of the chain except this arpeggio's own can move to the position
    // (CVerticalEventChunk::CanMoveAloneTo).
    bool ChainAcceptsPosition(std::int32_t position) const;
    // The chain is moved as one: every event of it goes to the position, each taking along the anchors of the
    // markings it begins and ends.
    bool MoveChainWithUndo(COperationRecorder* recorder, std::int32_t position);
    // Deletes the whole chain, in one undo step "Delete arpeggio"; undo gives back every arpeggio and link.
    bool Delete(COperationRecorder* recorder) override;

    // A copy in the target event with a new id, the same style, limits and playback setting, registered under
    // this arpeggio's id; linked to the copies of its neighbours that this paste made already. Null when the
    // target has an arpeggio.
    CArpeggioChunk* PasteInto(CVerticalEventChunk& target, COperationRecorder* recorder,
                              CPasteAssociations& associations) const;

    // Among the highest notes of the chords of the top arpeggio's event, the one with the largest staff step;
    // GetBottomNote the lowest note of the bottom arpeggio's event. Null when no chord has notes.
    CNoteChunk* GetTopNote();
    CNoteChunk* GetBottomNote();

    // Sets the lower (upper) link; with both sides the old neighbour lets go and the new one links back. False,
    // changing nothing, when the link would close a ring.
    bool LinkNext(CArpeggioChunk* lower, bool bothSides);
    bool LinkPrevious(CArpeggioChunk* upper, bool bothSides);
    CArpeggioChunk* GetTop();
    CArpeggioChunk* GetBottom();

    int GetToolCommand() const override { return kToolCommand; }
    bool MatchesFilter(int filter, int tool, int options) const override;

    // Layout and drawing (PointSymbolDrawing.cpp). The room the chain's accidentals take before the chords, in
    // quarter heads: the largest of the event's voices plus 2, or the upper (asked upwards) or lower (asked
    // downwards) chain's when that is at least as large.
    std::int32_t GetChainAccidentalSpace(bool up, bool down) const;
    // The box before the event at x: a head and an eighth wide, moved left by the chain's accidental room, from
    // a step above the highest to a step below the lowest covered step (the covered heads where no limit is set).
    void LayoutBox(CLayoutBoxPool& pool, std::int32_t x, std::int32_t unit, std::vector<int>& list);
    // The chain's line is drawn once, by its bottom arpeggio, from the top arpeggio's box down to its own.
    void Draw(CScorePainter& painter, const CLayoutBox& box, int flags) const override;
    // Handle kind 0 sets the highest step (top of a chain), kind 1 the lowest (bottom of a chain).
    static constexpr int kTopHandleKind = 0;
    static constexpr int kBottomHandleKind = 1;
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) override;
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) override;
    // The links of the chain are selected with it.
    void Select() override;
    void Deselect() override;

    void InitReferences() override;
    void Load(CDizReadStream& in) override;
    void WriteBody(CDizWriteStream& out, bool selectionOnly) override;
    void LinkByKind(CScoreObject* object) override;
    // Drops links the other side does not return and breaks rings.
    void AfterLoad() override;
    // The vertical event that holds it.
    CScoreObject* GetOwner() const override;

private:
    // Whether `other` is this arpeggio or stands above it in its chain.
    bool IsAtOrAbove(const CArpeggioChunk* other) const;
    bool IsAtOrBelow(const CArpeggioChunk* other) const;
    // This arpeggio's event and those of the neighbour it lost and the one it gained report a change.
    void ReportLinkChanged(const CArpeggioChunk* old, const CArpeggioChunk* now) const;

    std::uint8_t m_style = 0;
    CArpeggioChunk* m_upper = nullptr;
    CArpeggioChunk* m_lower = nullptr;
    CVerticalEventChunk* m_event = nullptr;
    std::int32_t m_highest = kNoUpperLimit;
    std::int32_t m_lowest = kNoLowerLimit;
    std::uint8_t m_playback = kDefaultPlayback;
};

// A new arpeggio with the style before the event's chords, under a new id from the recorder's counter (the
// event's own manager without a recorder); null when the event has one already.
CArpeggioChunk* InsertArpeggio(COperationRecorder* recorder, CVerticalEventChunk& event, std::uint8_t style);

}  // namespace corv
