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
// The notes of the chords are read through CoversStep (the staff step of a note head); walking the chords of the
// event for their notes (top and bottom note, the MIDI twin's notes) waits for the chord classes.

#include <climits>
#include <cstdint>

#include "model/CChunk.h"

namespace corv {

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
    // The event forgets it; both neighbours lose their link to it.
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
    // Sets the playback setting on every arpeggio of the chain.
    void SetProperty(std::uint8_t playback);

    // Sets the lower (upper) link; with both sides the old neighbour lets go and the new one links back. False,
    // changing nothing, when the link would close a ring.
    bool LinkNext(CArpeggioChunk* lower, bool bothSides);
    bool LinkPrevious(CArpeggioChunk* upper, bool bothSides);
    CArpeggioChunk* GetTop();
    CArpeggioChunk* GetBottom();

    int GetToolCommand() const { return kToolCommand; }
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

    std::uint8_t m_style = 0;
    CArpeggioChunk* m_upper = nullptr;
    CArpeggioChunk* m_lower = nullptr;
    CVerticalEventChunk* m_event = nullptr;
    std::int32_t m_highest = kNoUpperLimit;
    std::int32_t m_lowest = kNoLowerLimit;
    std::uint8_t m_playback = kDefaultPlayback;
};

}  // namespace corv
