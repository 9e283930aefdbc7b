#pragma once
// A channel event with a length: besides its start it owns a separate end event that stands in the measure's
// list at start + duration and yields the closing message (the note-off of a note). While the event is in a
// measure and its duration is 0 or more it has exactly one end event; otherwise none.

#include <cstdint>
#include <memory>
#include <string>

#include "midi/CMidiEvent.h"

namespace corv {

class CMidiDurationEndEvent;
class CMidiParam;
class COperationRecorder;

class CMidiDurationEvent : public CMidiEvent {
public:
    CMidiDurationEvent(std::int32_t id, int status, int endStatus) : CMidiEvent(id, status), m_endStatus(endStatus) {}
    ~CMidiDurationEvent() override;

    bool HasDuration() const override { return true; }
    int GetEndStatus() const { return m_endStatus; }
    CMidiDurationEndEvent* GetEndEvent() const { return m_endEvent; }
    CMidiTrackEvent* GetEndEventOf() const override;

    std::int32_t GetDuration() const { return m_duration; }
    std::int32_t GetNotatedDuration() const { return m_notatedDuration; }
    std::int32_t GetModeDuration(int mode) const;
    bool SetDuration(std::int32_t duration);
    bool SetNotatedDuration(std::int32_t duration);
    void SetDurations(std::int32_t duration, std::int32_t notatedDuration);
    bool SetOffset(std::int32_t offset) override;
    bool SetNotatedOffset(std::int32_t offset) override;

    // Restores the end-event rule after a change of measure, duration or links.
    virtual void UpdateEndEvent();
    // Takes the end event over: it names this event as owner, lies at this event's end and joins this event's
    // measure behind it.
    void AttachEndEvent(CMidiDurationEndEvent* end);
    // Detaches and deletes the end event.
    void RemoveEndEvent();
    // Forgets the end event without touching it (it has been handed to another event).
    void ForgetEndEvent() { m_endEvent = nullptr; }
    CMidiDurationEndEvent* CreateEndEvent();
    // The file bytes of the end event (a note's note-off); false for kinds without them.
    virtual bool WriteEndToFile(CMidiFileBuffer& /*buffer*/, int /*mode*/) const { return false; }

    // Column 3: the duration in the mode as measures, beats and ticks of the event's system.
    std::string GetColumnText(int column, int mode) const override;

protected:
    void OnAttached() override { UpdateEndEvent(); }
    void OnDetached() override { UpdateEndEvent(); }
    // Puts the end event at this event's end and re-places it in the measure.
    void PlaceEndEvent();
    void StoreDuration(std::int32_t duration) { m_duration = duration; }

private:
    friend class CMidiDurationEndEvent;

    int m_endStatus = 0;
    CMidiDurationEndEvent* m_endEvent = nullptr;
    std::int32_t m_duration = 0;
    std::int32_t m_notatedDuration = 0;
};

}  // namespace corv
