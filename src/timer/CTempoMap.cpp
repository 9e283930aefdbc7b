/*
 * Maps time to ticks and back along a straight line through an anchor point, with NanosPerTick as
 * its slope.
 */
#include "timer/CTempoMap.h"

#include <cmath>

namespace corv {

void CTempoMap::Anchor(std::int64_t nanoseconds, double tick) {
    m_anchorTime = nanoseconds;
    m_anchorTick = tick;
}

void CTempoMap::SetDivision(std::int32_t division) {
    if (division > 0)
        m_division = division;
}

void CTempoMap::SetTempo(std::int64_t nanoseconds, std::int64_t microsPerQuarter) {
    if (microsPerQuarter <= 0)
        return;
    // The anchor moves to the tick reached under the old tempo before the new one is stored, so
    // the position does not jump.
    Anchor(nanoseconds, TickAt(nanoseconds));
    m_microsPerQuarter = microsPerQuarter;
}

void CTempoMap::SetScale(std::int64_t nanoseconds, int faster, int slower) {
    if (faster <= 0 || slower <= 0)
        return;
    Anchor(nanoseconds, TickAt(nanoseconds));
    m_speed = static_cast<double>(faster) / static_cast<double>(slower);
}

double CTempoMap::NanosPerTick() const {
    // At 500000 microseconds per quarter and a division of 480, a tick lasts about 1041667 ns; at
    // speed 2, half that.
    return static_cast<double>(m_microsPerQuarter) * 1000.0 / static_cast<double>(m_division) / m_speed;
}

double CTempoMap::TickAt(std::int64_t nanoseconds) const {
    return m_anchorTick + static_cast<double>(nanoseconds - m_anchorTime) / NanosPerTick();
}

std::int64_t CTempoMap::TimeOfTick(double tick) const {
    return m_anchorTime + std::llround((tick - m_anchorTick) * NanosPerTick());
}

}  // namespace corv
