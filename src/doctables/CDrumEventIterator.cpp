/*
 * Finds the hits of one pattern bar by scanning the style's whole event list, so they needn't be
 * grouped by bar.
 */
#include "doctables/CDrumEventIterator.h"

#include <algorithm>

namespace corv {

void CDrumEventIterator::Start(int bar) {
    const long long bars = std::max(m_style.GetMeasuresPerPattern(), 1);
    long long offset = (static_cast<long long>(bar) - m_style.GetFirstMeasure()) % bars;
    // The remainder keeps the sign: bar 0 with first measure 3 and 4 pattern bars gives -3, then
    // 1.
    if (offset < 0)
        offset += bars;
    m_patternBar = static_cast<int>(offset);
    m_cursor = 0;
    m_started = true;
}

const CDrumEvent* CDrumEventIterator::Next() {
    const std::vector<CDrumEvent>& events = m_style.GetEvents();
    while (m_started && m_cursor < events.size()) {
        const CDrumEvent& event = events[m_cursor++];
        if (event.patternMeasure == m_patternBar)
            return &event;
    }
    return nullptr;
}

}  // namespace corv
