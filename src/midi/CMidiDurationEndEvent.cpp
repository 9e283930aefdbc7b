/*
 * Marks where a duration event ends and leaves messages, inclusion and file output to that owner.
 * Its offsets are computed once, at construction; without an owner it yields no messages and is
 * not included.
 */
#include "midi/CMidiDurationEndEvent.h"

#include "midi/CMidiDurationEvent.h"

namespace corv {

CMidiDurationEndEvent::CMidiDurationEndEvent(std::int32_t id, CMidiDurationEvent* owner, int status)
    : CMidiTrackEvent(id, status), m_owner(owner) {
    if (owner)
        SetOffsets(owner->GetOffset() + owner->GetDuration(), owner->GetNotatedOffset() + owner->GetNotatedDuration());
}

CMidiDurationEndEvent::~CMidiDurationEndEvent() {
    // The link is cleared only while it still names this event, so another end event set there
    // stays linked.
    if (m_owner && m_owner->m_endEvent == this)
        m_owner->m_endEvent = nullptr;
    m_owner = nullptr;
}

int CMidiDurationEndEvent::GetMessageCount() const {
    return m_owner ? m_owner->GetMessageCount() : 0;
}

std::uint32_t CMidiDurationEndEvent::GetStatus(int index) const {
    return m_owner ? m_owner->GetStatus(-index) : CMidiTrackEvent::GetStatus(index);
}

std::uint32_t CMidiDurationEndEvent::GetMessage(int index) const {
    // The negated index tells the owner which side is asked for: 1 here becomes -1 there.
    return m_owner ? m_owner->GetMessage(-index) : CMidiTrackEvent::GetMessage(index);
}

bool CMidiDurationEndEvent::IsIncluded(int mode) const {
    return m_owner && m_owner->IsIncluded(mode);
}

bool CMidiDurationEndEvent::WriteToFile(CMidiFileBuffer& buffer, int mode) const {
    return m_owner && m_owner->WriteEndToFile(buffer, mode);
}

}  // namespace corv
