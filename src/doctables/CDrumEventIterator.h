#pragma once
// A walk over the drum hits of one bar of a piece: the hits of the style's pattern bar that the piece's bar
// falls on, in file order. The style must outlive the walk and keep its events while it runs.

#include <cstddef>

#include "doctables/CDrumData.h"

namespace corv {

class CDrumEventIterator {
public:
    explicit CDrumEventIterator(const CDrumData& style) : m_style(style) {}

    // Positions the walk on bar `bar` of the piece (from 0): pattern bar (bar - first bar of the style's range)
    // modulo the bars of the pattern.
    void Start(int bar);
    // The next hit of that pattern bar; null at the end, and before the first Start.
    const CDrumEvent* Next();

private:
    const CDrumData& m_style;
    std::size_t m_cursor = 0;
    int m_patternBar = 0;
    bool m_started = false;
};

}  // namespace corv
