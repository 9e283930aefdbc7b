#pragma once
// What every MIDI iterator answers: a walk of the model's events in time order, forward or backward, with a
// position that names the event (or a jump of the play order) and the next message of it to send.

#include <cstdint>

namespace corv {

class CMidiMeasure;
class CMidiSystem;
class CMidiTrackEvent;

// Empty when measure and event are both null (before start or at the end).
struct TMidiPosition {
    // Set only when there is no event: the measure of the track in the system the position sounds in.
    CMidiMeasure* measure = nullptr;
    // Null at a jump of the play order (a jump marker) and when empty.
    CMidiTrackEvent* event = nullptr;
    // 1 after entering a system or a forward step, -1 after a backward step inside a measure, 0 when cleared.
    int messageIndex = 0;

    bool IsEmpty() const { return !measure && !event; }
};

class IMidiIterator {
public:
    virtual ~IMidiIterator() = default;

    // Positions the walk so that the next step delivers the first position at or after the tick (forward) or
    // the last one before it (backward); a tick of 0 or less rewinds. The mode picks notated (1) or performed
    // (any other value) offsets.
    virtual void Seek(int mode, std::int64_t tick) = 0;
    // The same after taking the direction (forward when set).
    virtual void SeekInDirection(bool forward, int mode, std::int64_t tick) = 0;
    virtual bool Step() = 0;
    virtual CMidiSystem* GetSystem() const = 0;
    // The tick of the position on the iterator's time line; before start the far end against the direction,
    // at the end the far end in the direction.
    virtual std::int32_t GetTime(int mode) const = 0;
    std::int32_t GetTime() const { return GetTime(0); }
    virtual bool IsBeforeStart() const = 0;
    virtual bool IsAtEnd() const = 0;
    bool IsValid() const { return !IsBeforeStart() && !IsAtEnd(); }
    virtual bool IsForward() const = 0;
};

}  // namespace corv
