#pragma once
// The closing event of a duration event: it lies at its owner's end and answers its owner's messages with the
// index negated, so a note's end event yields the note-off. Its offsets may run past its measure's length
// when the owner runs past the bar line.

#include <cstdint>

#include "midi/CMidiTrackEvent.h"

namespace corv {

class CMidiDurationEvent;

class CMidiDurationEndEvent : public CMidiTrackEvent {
public:
    CMidiDurationEndEvent(std::int32_t id, CMidiDurationEvent* owner, int status);
    ~CMidiDurationEndEvent() override;

    CMidiDurationEvent* GetOwner() const { return m_owner; }
    void SetOwner(CMidiDurationEvent* owner) { m_owner = owner; }

    int GetMessageCount() const override;
    std::uint32_t GetStatus(int index) const override;
    std::uint32_t GetMessage(int index) const override;
    bool IsIncluded(int mode) const override;
    bool WriteToFile(CMidiFileBuffer& buffer, int mode) const override;

private:
    CMidiDurationEvent* m_owner = nullptr;  // not owned
};

}  // namespace corv
