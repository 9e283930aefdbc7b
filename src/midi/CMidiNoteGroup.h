#pragma once
// The base of the performance note groups: a set of MIDI notes (the members) that one performance mark of the
// score acts on, and the distinct measures those notes lie in. Whenever one of those measures regenerates, the
// group changes its members' performed starts, lengths and velocities there (Generate); notated values stay.
//
// Membership and measure registration are kept mutual: CMidiNote::AddGroup and AddNote, CMidiMeasure::AddGroup
// and AddMeasure each call the other side once and stop when the link already stands, so whichever side starts,
// both end up linked. A group made from a score symbol is linked to that symbol (the sync link) and owned by the
// MIDI model root (CMidi::AdoptNoteGroup).

#include <cstdint>
#include <vector>

#include "midi/CMidiObject.h"

namespace corv {

class CMidiMeasure;
class CMidiNote;

class CMidiNoteGroup : public CMidiObject {
public:
    // Kind codes: the order in which a regenerating measure runs its groups (lowest first).
    static constexpr int kArpeggioKind = 11;

    CMidiNoteGroup(int kind, std::int32_t id) : CMidiObject(id), m_kind(kind) {}
    // Lets every member go and leaves every measure.
    ~CMidiNoteGroup() override;
    CMidiNoteGroup(const CMidiNoteGroup&) = delete;
    CMidiNoteGroup& operator=(const CMidiNoteGroup&) = delete;

    int GetKind() const { return m_kind; }
    const std::vector<CMidiNote*>& GetMembers() const { return m_members; }
    const std::vector<CMidiMeasure*>& GetMeasures() const { return m_measures; }

    // The measures of the members in member order, a missing measure and one equal to the one before skipped.
    virtual void CollectMeasures(std::vector<CMidiMeasure*>& measures) const;
    // Leaves the measures no member lies in any more and joins those of the collected measures.
    virtual void RegisterWithMeasures();
    // Adds a note that lies in a measure, keeping the members in cross-measure event order; the note's measure
    // gets the group when no member lay there before. False when the note was a member or has no measure.
    virtual bool AddNote(CMidiNote* note);
    // Takes the note out of the members; the measure it lies in loses the group when no member is left there.
    virtual bool RemoveNote(CMidiNote* note);
    void RemoveAllNotes();
    // Changes the members that lie in the measure; the base changes nothing.
    virtual void Generate(CMidiMeasure& /*measure*/) {}
    // Queues the members' measures for regeneration.
    virtual void MarkMeasuresPending();
    // One of the group's measures changed: the base queues that measure again.
    virtual void OnMeasureChanged(CMidiMeasure* measure);
    // The time of the first member; 0 without members.
    virtual std::int32_t GetStartTime() const;

    // Joins (leaves) the measure; false when it was joined (not joined) already. Mutual with the measure's
    // AddGroup and RemoveGroup.
    bool AddMeasure(CMidiMeasure* measure);
    bool RemoveMeasure(CMidiMeasure* measure);
    void UnregisterStaleMeasures();
    bool HasMemberInMeasure(const CMidiMeasure* measure) const;

private:
    void SortMeasures();

    int m_kind = 0;
    std::vector<CMidiNote*> m_members;      // not owned
    std::vector<CMidiMeasure*> m_measures;  // not owned
};

// The order of a measure's group list: by kind, then by start time.
bool MidiNoteGroupPrecedes(const CMidiNoteGroup* a, const CMidiNoteGroup* b);

}  // namespace corv
