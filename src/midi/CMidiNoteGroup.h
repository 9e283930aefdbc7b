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
class CMidiTrackEvent;

class CMidiNoteGroup : public CMidiObject {
public:
    // Kind codes: the order in which a regenerating measure runs its groups (lowest first).
    static constexpr int kVelocityAsModKind = 0;
    static constexpr int kAccelerandoKind = 1;
    static constexpr int kFermataKind = 2;
    static constexpr int kCrescendoKind = 3;
    static constexpr int kSforzatoKind = 4;
    static constexpr int kSforzandoKind = 5;
    static constexpr int kSoftAccentKind = 6;
    static constexpr int kAccentKind = 7;
    static constexpr int kStaccatoKind = 8;
    static constexpr int kTenutoKind = 9;
    static constexpr int kSlurKind = 10;
    static constexpr int kArpeggioKind = 11;
    static constexpr int kGlissandoKind = 12;
    static constexpr int kTrillKind = 13;
    static constexpr int kUpperMordentKind = 14;
    static constexpr int kLowerMordentKind = 15;
    static constexpr int kTremoloKind = 16;
    static constexpr int kAltTremoloKind = 17;
    static constexpr int kTurnKind = 18;
    static constexpr int kStylesGroupKind = 19;
    static constexpr int kSwingKind = 20;
    static constexpr int kRandomKind = 21;

    CMidiNoteGroup(int kind, std::int32_t id) : CMidiObject(id), m_kind(kind) {}
    // Lets every member go and leaves every measure.
    ~CMidiNoteGroup() override;
    CMidiNoteGroup(const CMidiNoteGroup&) = delete;
    CMidiNoteGroup& operator=(const CMidiNoteGroup&) = delete;

    int GetKind() const { return m_kind; }
    // Whether the score mark the group plays is still there; the model deletes groups that lost theirs.
    virtual bool HasScoreTwin() const { return GetScoreObject() != nullptr; }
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
    // An event the group made is being deleted elsewhere; the base made none.
    virtual void ForgetEvent(const CMidiTrackEvent* /*event*/) {}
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
