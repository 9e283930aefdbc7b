/*
 * Keeps the running time of one staff as exact fractions while its events arrive in order.
 * BeginEvent opens a column, AdvanceDuration enters each duration in it, and the next BeginEvent
 * moves on by the shortest one. StartMeasure adds whole measures and lays alternative endings over
 * the same start time.
 */
#include "interchange/niff/CNiffStaffState.h"

namespace corv {

TNiffRational CNiffStaffState::Duration(int code, int dots, bool rest, TNiffRational meter) {
    TNiffRational value;
    if (code == 1)
        value = TNiffRational{2 * meter.num, meter.den};
    else if (code == 2 && rest)
        value = meter;
    else if (code >= 2 && code <= 40)
        value = TNiffRational{1, std::int64_t{1} << (code - 2)};
    else
        value = TNiffRational{0, 1};
    const std::int64_t undotted = value.num;
    // Each dot adds half of the previous addition: 1/4 becomes 3/8, then 7/16.
    for (int d = 0; d < dots && d < 8; ++d) {
        value.den *= 2;
        value.num = value.num * 2 + undotted;
    }
    return value.Reduced();
}

std::vector<std::uint8_t> CNiffStaffState::BarlineLineTypes(int kind) {
    switch (kind) {
        case 2:
            return {1, 1};  // double: thin, thin
        case 3:
            return {1, 2};  // final: thin, thick
        case 4:
        case 7:
        case 8:
            return {2, 1};
        case 5:
            return {1, 2};
        case 6:
            return {1, 2, 1};
        default:
            return {1};
    }
}

void CNiffStaffState::TakeShortest() {
    if (!m_shortest || m_last < *m_shortest)
        m_shortest = m_last;
}

void CNiffStaffState::AdvanceDuration(TNiffRational duration) {
    // The first duration has no predecessor; taking the zero left by BeginEvent would make the
    // shortest zero.
    if (m_firstInColumn)
        m_firstInColumn = false;
    else
        TakeShortest();
    m_current = duration;
    // An event at the measure's end takes no time.
    if (SameValue(m_eventTime, m_meter))
        m_current = TNiffRational{0, 1};
    m_last = m_current;
}

void CNiffStaffState::BeginEvent(std::int32_t bar) {
    // Counts the column's final duration and guarantees m_shortest holds a value for the addition
    // below.
    TakeShortest();
    if (bar != 0) {
        m_eventTime = TNiffRational{(std::int64_t{bar} - m_barNumber) * m_meter.num, m_meter.den};
    } else {
        m_eventTime = m_eventTime + *m_shortest;
        if (m_eventTime > m_meter)
            m_eventTime = m_meter;
    }
    m_shortest.reset();
    m_current = m_last = TNiffRational{0, 1};
    m_firstInColumn = true;
}

void CNiffStaffState::StartMeasure(std::int32_t bar, int ending, bool endingStops) {
    // Needs the old bar number, so it precedes the assignment.
    m_measureTime = m_measureTime + TNiffRational{(std::int64_t{bar} - m_barNumber) * m_meter.num, m_meter.den};
    m_barNumber = bar;
    m_eventTime = TNiffRational{0, 1};
    if (ending && !endingStops) {
        m_endingStart = m_measureTime;
        m_endingEnd = TNiffRational{0, 1};
    } else if (ending && endingStops) {
        // Keeps the furthest end, so a shorter later ending cannot pull time back.
        if (m_endingEnd < m_measureTime)
            m_endingEnd = m_measureTime;
        m_measureTime = m_endingStart;
    } else if (endingStops) {
        if (m_measureTime < m_endingEnd)
            m_measureTime = m_endingEnd;
        m_endingEnd = TNiffRational{0, 1};
    }
}

void CNiffStaffState::ScaleLastDuration(std::int64_t actual, std::int64_t normal) {
    // Must run before the next duration or event consumes m_last; 3 in the time of 2 turns 1/8
    // into 1/12. m_current stays unscaled.
    if (actual > 0 && normal > 0)
        m_last = m_last * TNiffRational{normal, actual};
}

}  // namespace corv
