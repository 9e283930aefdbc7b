#pragma once
// Event times of a score being opened, worked out measure by measure in the measures' own after-load steps, and
// the staves' chains along their measures made in the same steps.

#include <cstddef>
#include <vector>

namespace corv {

class CDynaSymbolChunk;
class CKeySignatureChunk;
class CMeasure;
class CStaff;
class CSystemManager;

// One measure's step of its staff's chains while a score opens (CStaff.cpp): the measure refreshes its pedal
// marks' copies on the grouped staves of its system, is listed by the key signature in force (or links its own
// after it) and takes the dynamics in force at its start and end. Returns the key signature in force after it;
// `dynamic` becomes the dynamic in force after it. The measure's events take their dynamic in its own step.
CKeySignatureChunk* ChainLoadedMeasure(CMeasure& measure, CKeySignatureChunk* key, CDynaSymbolChunk*& dynamic);

// While one is open on a thread, a part's after-load step leaves its measures' event times to the measures:
// each measure works out its own in its after-load step, which runs in the order the file holds the measures,
// system after system, while its chunks are in the processor's caches. A part's walk over every measure ahead
// of that read a long score from memory once more, and ran before the staves had joined their tuplets' notes,
// so those notes counted at their written length. The measures are still worked out in the part's own order
// (system by system, top to bottom): a measure's rhythm check reads the lengths and flags of those before it.
//
// The staves' chains (pedal copies, key signatures in force, dynamics in force) are made the same way: a staff's
// after-load step hands its chains over, and before a measure works out its times every staff of its part is
// chained through the measure's system, while that system's measures are in the caches. A staff's own walk over
// every measure ahead of that read the whole staff from memory once more. What a step writes stays in its own
// system (pedal copies go to the grouped staves' measures in the same system) or links along the staff, so
// every measure still finds the chains of its own system and the systems before it complete.
class CLoadedEventTimes {
public:
    CLoadedEventTimes();
    ~CLoadedEventTimes();
    CLoadedEventTimes(const CLoadedEventTimes&) = delete;
    CLoadedEventTimes& operator=(const CLoadedEventTimes&) = delete;

    // The one open on this thread, if any.
    static CLoadedEventTimes* Active();

    // From the part's after-load step: the grid is complete and its time signatures chained.
    void Defer(CSystemManager& manager);
    // From a staff's after-load step: its chains are made measure by measure (ChainLoadedMeasure) as the
    // measures' steps reach their systems.
    void DeferStaff(CStaff& staff);
    // From a measure's after-load step: every staff of its part chained through its system; then its times, and
    // first those of every measure before it in the part's order that has none yet. A measure the part has
    // passed already is left as it is.
    void Reach(const CMeasure& measure);
    // Every staff chained to its end now: a measure whose chunks must be sorted relinks along its whole staff.
    void FinishStaves();
    // The measures no after-load step reached (a grid made up for a damaged file), for the parts still
    // listed in `managers`; each in the part's order. The staves of those parts are chained to their ends.
    void Finish(const std::vector<CSystemManager*>& managers);

private:
    struct TCursor {
        CSystemManager* manager = nullptr;
        std::size_t system = 0;
        std::size_t slot = 0;
    };
    // Works out every measure from the cursor up to (not including) system `system`, slot `slot`.
    static void RunTo(TCursor& cursor, std::size_t system, std::size_t slot);

    struct TStaffChain {
        CStaff* staff = nullptr;
        const CSystemManager* manager = nullptr;
        std::size_t next = 0;  // the staff's measure slot (its system's index) chained next
        CKeySignatureChunk* key = nullptr;
        CDynaSymbolChunk* dynamic = nullptr;
    };
    // Chains the staff's measures up to (not including) slot `end`.
    static void ChainTo(TStaffChain& chain, std::size_t end);
    // Chains the staff to its end and closes its key signatures' chain.
    static void EndChain(TStaffChain& chain);

    std::vector<TCursor> m_parts;
    std::vector<TStaffChain> m_staves;
    CLoadedEventTimes* m_outer = nullptr;
};

}  // namespace corv
