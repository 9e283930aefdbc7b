/*
 * Hands out the lowest free of six levels and finds it again by id; a slot counts only while its
 * taken flag is set, because Release leaves the old id behind.
 */
#include "interchange/musicxml/CNumberLevels.h"

namespace corv {

// Does not look for an id already held: a second call with it takes a second level.
int CNumberLevels::Acquire(std::uint32_t id) {
    for (int i = 0; i < kLevels; ++i) {
        if (!m_taken[static_cast<std::size_t>(i)]) {
            m_taken[static_cast<std::size_t>(i)] = true;
            m_slots[static_cast<std::size_t>(i)] = id;
            return i + 1;
        }
    }
    return 0;
}

int CNumberLevels::Find(std::uint32_t id) const {
    for (int i = 0; i < kLevels; ++i) {
        if (m_taken[static_cast<std::size_t>(i)] && m_slots[static_cast<std::size_t>(i)] == id)
            return i + 1;
    }
    return 0;
}

int CNumberLevels::Release(std::uint32_t id) {
    const int level = Find(id);
    if (level > 0)
        m_taken[static_cast<std::size_t>(level - 1)] = false;
    return level;
}

}  // namespace corv
