#pragma once
// Event times of a score being opened, worked out measure by measure in the measures' own after-load steps.

#include <vector>

namespace corv {

class CMeasure;
class CSystemManager;

// While one is open on a thread, a part's after-load step leaves its measures' event times to the measures:
// each measure works out its own in its after-load step, which runs in the order the file holds the measures,
// system after system, while its chunks are in the processor's caches. A part's walk over every measure ahead
// of that read a long score from memory once more, and ran before the staves had joined their tuplets' notes,
// so those notes counted at their written length. The measures are still worked out in the part's own order
// (system by system, top to bottom): a measure's rhythm check reads the lengths and flags of those before it.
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
    // From a measure's after-load step: its times, and first those of every measure before it in the part's
    // order that has none yet. A measure the part has passed already is left as it is.
    void Reach(const CMeasure& measure);
    // The measures no after-load step reached (a grid made up for a damaged file), for the parts still
    // listed in `managers`; each in the part's order.
    void Finish(const std::vector<CSystemManager*>& managers);

private:
    struct TCursor {
        CSystemManager* manager = nullptr;
        std::size_t system = 0;
        std::size_t slot = 0;
    };
    // Works out every measure from the cursor up to (not including) system `system`, slot `slot`.
    static void RunTo(TCursor& cursor, std::size_t system, std::size_t slot);

    std::vector<TCursor> m_parts;
    CLoadedEventTimes* m_outer = nullptr;
};

}  // namespace corv
