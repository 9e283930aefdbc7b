#pragma once
// The musical time the NIFF export keeps for one staff of a part: the meter, the duration of the last stem or
// rest, the shortest duration of the current column of events, the time of the current event in its measure
// and of the measure in the part, and the start and end times of alternative endings, so that every ending
// starts at one time and the music after them at the end of the longest.

#include <cstdint>
#include <optional>
#include <vector>

#include "interchange/niff/NiffRational.h"

namespace corv {

class CNiffStaffState {
public:
    // The duration of a stem or rest of note-value code (1 breve, 2 whole, 3 half, 4 quarter, ... 9 one 128th)
    // with its dots: a breve is two measures of the meter, a whole rest fills the measure.
    static TNiffRational Duration(int code, int dots, bool rest, TNiffRational meter);
    // The line types of the barline chunks of a barline kind (1 thin, 2 thick): a final barline is thin-thick, a
    // double barline thin-thin; kinds outside 1..8 as a single thin line.
    static std::vector<std::uint8_t> BarlineLineTypes(int kind);

    void Reset() { *this = CNiffStaffState(); }
    // A stem or rest of `duration` in the current column.
    void AdvanceDuration(TNiffRational duration);
    // A new column of events: with `bar` not 0 (a barline) at the start of that bar, else after the shortest
    // duration of the column before, never past the meter.
    void BeginEvent(std::int32_t bar);
    // A new measure at a barline of bar number `bar`; `ending` the alternative ending that starts there (0 none)
    // and `endingStops` whether one stops there.
    void StartMeasure(std::int32_t bar, int ending, bool endingStops);
    // Tuplets shorten the time the last stem advances: last duration x normal / actual.
    void ScaleLastDuration(std::int64_t actual, std::int64_t normal);

    void SetMeter(TNiffRational meter) { m_meter = meter; }
    TNiffRational Meter() const { return m_meter; }
    TNiffRational CurrentDuration() const { return m_current; }
    TNiffRational LastDuration() const { return m_last; }
    TNiffRational EventTime() const { return m_eventTime; }
    TNiffRational MeasureTime() const { return m_measureTime; }
    std::int32_t BarNumber() const { return m_barNumber; }

private:
    void TakeShortest();

    TNiffRational m_meter{4, 4};
    TNiffRational m_current{0, 1};
    TNiffRational m_last{0, 1};
    std::optional<TNiffRational> m_shortest;
    TNiffRational m_eventTime{0, 1};
    TNiffRational m_measureTime{0, 1};
    std::int32_t m_barNumber = 0;
    TNiffRational m_endingStart{0, 1};
    TNiffRational m_endingEnd{0, 1};
    bool m_firstInColumn = true;
};

}  // namespace corv
