#pragma once
// Note groups that make events of their own besides changing their members: the event-adding groups (tempo
// steps, styles) and the note-adding groups (the notes of slurs' continuations, glissandi, trills and two-note
// tremolos). Each keeps what it made in a CMidiAddedEvents list, deletes it when it dies, and forgets an
// event deleted elsewhere. The two marker interfaces let callers ask what a group adds.

#include <cstdint>

#include "midi/CMidiAddedEvents.h"
#include "midi/CMidiNoteGroup.h"

namespace corv {

class CMidiEventAddingGroup {
public:
    virtual ~CMidiEventAddingGroup() = default;
};

class CMidiNoteAddingGroup {
public:
    virtual ~CMidiNoteAddingGroup() = default;
};

class CMidiNormalEventAddingGroup : public CMidiNoteGroup, public CMidiEventAddingGroup {
public:
    CMidiNormalEventAddingGroup(int kind, std::int32_t id) : CMidiNoteGroup(kind, id) {}
    ~CMidiNormalEventAddingGroup() override { m_added.ClearAll(true); }

    // Any event the group made.
    void ForgetEvent(const CMidiTrackEvent* event) override { m_added.Forget(event); }
    CMidiAddedEvents& GetAddedEvents() { return m_added; }
    const CMidiAddedEvents& GetAddedEvents() const { return m_added; }

private:
    CMidiAddedEvents m_added;
};

class CMidiNormalNoteAddingGroup : public CMidiNoteGroup, public CMidiNoteAddingGroup {
public:
    CMidiNormalNoteAddingGroup(int kind, std::int32_t id) : CMidiNoteGroup(kind, id) {}
    ~CMidiNormalNoteAddingGroup() override { m_added.ClearAll(true); }

    // Only the notes the group made.
    void ForgetEvent(const CMidiTrackEvent* event) override;
    CMidiAddedEvents& GetAddedEvents() { return m_added; }
    const CMidiAddedEvents& GetAddedEvents() const { return m_added; }

private:
    CMidiAddedEvents m_added;
};

// Forgets the event when it is a note (what the note-adding groups list).
void ForgetAddedNote(CMidiAddedEvents& added, const CMidiTrackEvent* event);

}  // namespace corv
