#pragma once
// Where the play position stands on the clock: a straight line from one anchor (a clock time and the tick
// played then) at the tempo in force, scaled by the tempo slider. Every tempo change, scale change and jump
// sets a new anchor at the moment it happens, so earlier ticks keep the times they were played at.

#include <cstdint>

namespace corv {

class CTempoMap {
public:
    static constexpr std::int64_t kDefaultMicrosPerQuarter = 500000;
    static constexpr std::int32_t kDefaultDivision = 120;

    // The play position is `tick` at clock time `nanoseconds`.
    void Anchor(std::int64_t nanoseconds, double tick);
    void SetDivision(std::int32_t division);
    // Takes effect at the clock time given (the tick reached then stays the anchor).
    void SetTempo(std::int64_t nanoseconds, std::int64_t microsPerQuarter);
    // Percentages: faster speeds up, slower slows down; both 100 is the written tempo.
    void SetScale(std::int64_t nanoseconds, int faster, int slower);

    double TickAt(std::int64_t nanoseconds) const;
    // The clock time the tick is reached (ticks before the anchor answer times before it).
    std::int64_t TimeOfTick(double tick) const;
    std::int64_t MicrosPerQuarter() const { return m_microsPerQuarter; }
    std::int32_t Division() const { return m_division; }

private:
    double NanosPerTick() const;

    std::int64_t m_anchorTime = 0;
    double m_anchorTick = 0;
    std::int64_t m_microsPerQuarter = kDefaultMicrosPerQuarter;
    std::int32_t m_division = kDefaultDivision;
    double m_speed = 1.0;
};

}  // namespace corv
