#pragma once
// What an exact undo of a MIDI edit must give back besides times and values: where each event stands among the
// events of its measure that compare equal in event order (a measure inserts after equals, so an event put back
// would otherwise land behind its old neighbours), and the notes of each tie chain (a chain cut short and
// lengthened again would otherwise continue in notes under new ids, and a note that a file held whole across a
// bar line would come back split at it).
//
// An operation that re-places events records the layout of the measures it touches before it executes; its
// inverse restores that layout once it has put the events back.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace corv {

class CMidi;
class CMidiMeasure;
class CMidiNote;
class CMidiTrackEvent;

class CMidiEventLayout {
public:
    // Records the measure's order and the continuation ids of every chain whose head lies in it; a measure
    // recorded twice keeps its first record.
    void Capture(const CMidiMeasure& measure);
    // Records every measure of the model.
    void CaptureAll(const CMidi& midi);
    // Records the measures the event lies in and, for a note, those of its whole tie chain; with `to` at or
    // after `from`, also those of the event's track that the ticks from .. to reach (where a move or a new
    // length takes it, whose other events it may pass).
    void CaptureAround(const CMidiTrackEvent& event, std::int64_t from = 0, std::int64_t to = -1);
    bool IsEmpty() const { return m_orders.empty(); }

    // Brings every recorded event back to its recorded measure and offsets (a move by ticks misses an event
    // that lay past its bar's end, as events do after their bars were shortened). Then gives every recorded
    // chain whose first note the model holds its recorded notes: continuations beyond the
    // recorded ones go (a note read whole across bar lines comes back whole), and with as many as recorded
    // they take the recorded ids and durations. Then every recorded measure that holds the same events takes
    // its recorded order, where that order is one the measure may keep (events in event order). Anything else
    // is left as it stands.
    void Restore(CMidi& midi) const;

private:
    // An event's key: its id, or for a note's end event the negated id of its note.
    using TKey = std::int64_t;
    using TMeasureKey = std::pair<std::int32_t, std::int32_t>;  // track id, measure id

    // A note and the notes tied after it: their ids after the first, and the performed and notated duration
    // of each, the first's first.
    struct TChain {
        std::vector<std::int32_t> ids;
        std::vector<std::pair<std::int32_t, std::int32_t>> durations;
    };

    static void RestoreChain(CMidiNote& head, const TChain& chain);
    // The model's measures that the layout records, by their keys.
    std::map<TMeasureKey, CMidiMeasure*> FindRecordedMeasures(const CMidi& midi) const;

    // One event of a measure's list and where it lay.
    struct TEntry {
        TKey key = 0;
        std::int32_t offset = 0;
        std::int32_t notatedOffset = 0;
    };

    // Brings every recorded event the measure's track holds elsewhere, or at other offsets, back.
    static void Place(CMidiMeasure& measure, const std::vector<TEntry>& entries);

    std::map<TMeasureKey, std::vector<TEntry>> m_orders;
    std::map<std::int32_t, TChain> m_chains;  // by the id of the chain's first note
};

// The layouts one operation keeps: the one before its last execution, for its inverse to restore, and the one
// it is to leave, which is its inverse's wanted layout or, for the caller's operation, the layout its first
// execution left (its redos then give the chain notes they make again the ids of the first time).
class CMidiLayoutKeeper {
public:
    using TLayout = std::shared_ptr<const CMidiEventLayout>;

    explicit CMidiLayoutKeeper(TLayout wanted = nullptr) : m_wanted(std::move(wanted)) {}

    // Before an execution: records the measures around the event (and those the ticks from .. to reach), or
    // every measure without an event.
    void Before(const CMidi& midi, const CMidiTrackEvent* event, std::int64_t from = 0, std::int64_t to = -1);
    // After a successful execution: restores the wanted layout, or records the one the first execution left
    // around the event (every measure without one).
    void After(CMidi& midi, const CMidiTrackEvent* event);
    // The layout before the last execution, for the inverse.
    const TLayout& GetBefore() const { return m_before; }
    // Whether After gives the model a layout it was given or recorded earlier.
    bool HasWanted() const { return m_wanted != nullptr; }

private:
    TLayout m_wanted;
    TLayout m_before;
    TLayout m_pending;  // recorded by Before, kept by After
};

}  // namespace corv
