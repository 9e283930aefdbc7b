#pragma once
// The notes of one vertical event grouped by pitch, as two staves' events are compared by their pitch classes
// (CStaffTupletMatcher): one group per distinct pitch, ascending, each holding its notes with the shorter values
// first and, on equal values, fewer dots first.

#include <cstdint>
#include <vector>

namespace corv {

class CNoteBaseChunk;
class CVerticalEventChunk;

// One distinct pitch of a vertical event: the notes of that pitch (a tablature note's is its string's open
// pitch plus its fret).
struct PitchGroup {
    std::vector<CNoteBaseChunk*> notes;
    std::int32_t pitch = 0;
};

// The pitches of one vertical event, ascending, and the event of the other staff it was paired with.
struct PitchGroupList {
    CVerticalEventChunk* event = nullptr;
    PitchGroupList* partner = nullptr;
    std::vector<PitchGroup> groups;

    // The note joins the group of its pitch, or a new group appended for it.
    void AddNote(CNoteBaseChunk& note);
    void Sort();
};

using TMeasurePitchGroups = std::vector<PitchGroupList>;

}  // namespace corv
