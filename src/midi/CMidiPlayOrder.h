#pragma once
// The order in which the iterators play the systems of one MIDI part: one entry per played system, repeats and
// endings unrolled, with each entry's start on the performed time line (the sum of the lengths of the entries
// before it). Built from the part's play order (CMidiPart::BuildRepeatStructure: the run of systems with marked
// measures, else the score's order through repeats) through the systems' score twins; a pure MIDI part has none
// and is walked in stored order.

#include <cstdint>
#include <memory>
#include <vector>

namespace corv {

class CMidiPart;
class CMidiSystem;

class CMidiPlayOrder {
public:
    CMidiPlayOrder() = default;
    explicit CMidiPlayOrder(std::vector<CMidiSystem*> systems);

    // The part's play order mapped onto its MIDI systems; null for a part without a score or whose order maps
    // onto none of its systems.
    static std::unique_ptr<CMidiPlayOrder> FromPart(const CMidiPart& part);

    int GetCount() const { return static_cast<int>(m_systems.size()); }
    // Null outside 0..count - 1.
    CMidiSystem* GetSystem(int entry) const;
    // The start of entry n: 0 for n <= 0, the total for n past the end.
    std::int64_t TimeOfEntry(int entry) const;
    // The last entry that starts at or before the tick: 0 before 0, the last entry at or past the end, -1 for
    // an empty order.
    int EntryAtTime(std::int64_t tick) const;
    // The first entry of the system, else of the nearest played system after it (searching forward) or before
    // it (backward); -1 when none.
    int FindEntryNear(const CMidiSystem* system, bool searchForward) const;

private:
    std::vector<CMidiSystem*> m_systems;  // not owned
    std::vector<std::int64_t> m_starts;   // one more than the entries: the last is the total
};

}  // namespace corv
