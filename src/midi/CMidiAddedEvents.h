#pragma once
// The events a note group made for its mark (the notes of a trill, the tempo steps of an accelerando), in the
// order the group made them, one measure's events side by side. Every listed event names the group as its
// owner and the group deletes it: each event is deleted from its measure, and for a note, with the notes of
// its tie chain that the same group made. While the list deletes, it is busy and ignores the events' own
// farewells (Forget).
//
// A group regenerates one measure at a time and reuses what it made there before: it opens a run over the
// measure's listed events, takes them one by one for the events it needs (TakeNote, or TakeNext and
// InsertInRun for other kinds), and finishing the run deletes the events it did not take. So regenerating a
// measure twice keeps the events and their ids.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace corv {

class CMidiMeasure;
class CMidiNote;
class CMidiNoteGroup;
class CMidiTrackEvent;

class CMidiAddedEvents {
public:
    // The listed events of one measure during a regeneration: the next to take and the end of the run.
    struct TRun {
        std::size_t next = 0;
        std::size_t end = 0;
    };

    CMidiAddedEvents() = default;
    // Deletes what is still listed.
    ~CMidiAddedEvents() { ClearAll(true); }
    CMidiAddedEvents(const CMidiAddedEvents&) = delete;
    CMidiAddedEvents& operator=(const CMidiAddedEvents&) = delete;

    const std::vector<CMidiTrackEvent*>& GetEvents() const { return m_events; }
    bool IsEmpty() const { return m_events.empty(); }

    // Each deletes the events it names, for notes with the later notes of their tie chains when asked.
    void ClearAll(bool withTieChains);
    void ClearMeasure(const CMidiMeasure* measure, bool withTieChains);
    // The events whose measure is not one of the given ones (or that lie in none).
    void RemoveStale(const std::vector<CMidiMeasure*>& measures, bool withTieChains);
    // The events the predicate picks.
    void ClearWhere(const std::function<bool(const CMidiTrackEvent&)>& doomed, bool withTieChains);
    void EraseRange(std::size_t first, std::size_t last, bool withTieChains);

    // The position of the first listed event of the measure, and the position after its run; both the end of
    // the list when the measure has none.
    std::size_t FirstInMeasure(const CMidiMeasure* measure) const;
    std::size_t EndOfRun(const CMidiMeasure* measure) const;
    // Takes the event off the list without deleting it; nothing while the list deletes.
    void Forget(const CMidiTrackEvent* event);
    // Keeps the list in the performed order across measures (by system, then offset).
    void SortByTime();

    TRun BeginRun(const CMidiMeasure& measure) const;
    // The next event of the run; null once the run is used up.
    CMidiTrackEvent* TakeNext(TRun& run);
    // Lists an event the group made at the end of the run and makes the group its owner.
    void InsertInRun(TRun& run, CMidiTrackEvent* event, CMidiNoteGroup& owner);
    // Deletes the events of the run that were not taken.
    void FinishRun(const TRun& run, bool withTieChains) { EraseRange(run.next, run.end, withTieChains); }
    // A note of the run made a copy of `from` (key, velocities, offsets, voice), or a new copy with a fresh
    // id and `from`'s instrument, owned by the group; its ties and added links are cut. Not yet placed: the
    // group moves it where it plays.
    CMidiNote* TakeNote(TRun& run, const CMidiNote& from, CMidiNoteGroup& owner);
    // Lists a tie continuation the track made while lengthening a member; it already lies in its measure.
    void Adopt(CMidiTrackEvent* event, CMidiNoteGroup& owner);

private:
    // Takes the events off the list with the owned notes of their tie chains and deletes them.
    void Delete(std::vector<CMidiTrackEvent*> doomed, bool withTieChains);

    std::vector<CMidiTrackEvent*> m_events;  // owned, deleted through their measures
    bool m_busy = false;
};

}  // namespace corv
