#pragma once
// Walks the events of one MIDI track system by system, forward or backward, either in the stored order of the
// part's systems or in a play order through repeats. Entering a system that does not follow the previous one
// in the direction of travel first delivers a jump marker (a position without event), so that a consumer can
// end what sounds across the jump. Empty measures are passed over, except directly after a jump.

#include <cstdint>
#include <memory>

#include "midi/IMidiIterator.h"

namespace corv {

class CMidiPlayOrder;
class CMidiTrack;

class CMidiTrackIterator : public IMidiIterator {
public:
    // Without a play order the systems are walked in stored order; with owns set the iterator deletes it.
    CMidiTrackIterator(bool forward, CMidiTrack* track, const CMidiPlayOrder* playOrder, bool ownsPlayOrder = false);
    ~CMidiTrackIterator() override;
    CMidiTrackIterator(const CMidiTrackIterator&) = delete;
    CMidiTrackIterator& operator=(const CMidiTrackIterator&) = delete;

    void Seek(int mode, std::int64_t tick) override;
    void SeekInDirection(bool forward, int mode, std::int64_t tick) override;
    // Seeks by a tick of the model's own (stored) time line: the system there, and with a play order its
    // first played entry (or the nearest played one in the direction of travel).
    void SeekScoreTime(int mode, std::int64_t tick);
    void SeekScoreTimeInDirection(bool forward, int mode, std::int64_t tick);
    bool Step() override;
    CMidiSystem* GetSystem() const override { return m_system; }
    std::int32_t GetTime(int mode) const override;
    bool IsBeforeStart() const override { return m_beforeStart; }
    bool IsAtEnd() const override { return !m_beforeStart && m_position.IsEmpty(); }
    bool IsForward() const override { return m_forward; }

    // Turning around before the start puts the iterator at its end, and at the end before its start, so that
    // a finished walk restarts from the far end.
    void SetDirection(bool forward);
    // The system played just before the current one in the direction of travel.
    CMidiSystem* GetPreviousSystem() const;

    const TMidiPosition& GetPosition() const { return m_position; }
    CMidiTrack* GetTrack() const { return m_track; }
    const CMidiPlayOrder* GetPlayOrder() const { return m_playOrder; }
    int GetEntryIndex() const { return m_entry; }

private:
    CMidiMeasure* PlayedMeasure() const;
    int EventCount() const;
    // Takes the current system's measure of the track; without one the walk has ended (false).
    bool TakePlayedMeasure();
    bool EnterNextSystem();
    bool EnterPreviousSystem();
    void PositionInSystem(int mode, std::int64_t offset);
    // Before start with no system, as a seek leaves it.
    void Rewind();
    // The start tick of the system a seek found; without one the iterator stays rewound (false).
    bool TakeSystemStart();
    void ClearPosition() { m_position = {}; }
    void SetEventPosition(int messageIndex);

    TMidiPosition m_position;
    CMidiTrack* m_track = nullptr;
    const CMidiPlayOrder* m_playOrder = nullptr;
    std::unique_ptr<const CMidiPlayOrder> m_ownedOrder;
    bool m_jumpPending = false;
    int m_entry = -1;
    CMidiSystem* m_system = nullptr;
    CMidiMeasure* m_played = nullptr;
    int m_cursor = 0;  // index into the played measure's events; the count stands for the end
    bool m_beforeStart = true;
    bool m_forward = true;
    std::int64_t m_startTick = 0;
};

}  // namespace corv
