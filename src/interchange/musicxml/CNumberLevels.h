#pragma once
// The "number" attribute values 1..6 of overlapping spanning markings of one kind in a MusicXML file: a marking
// takes the first free level when it starts and gives it back when it stops.

#include <array>
#include <cstdint>

namespace corv {

class CNumberLevels {
public:
    static constexpr int kLevels = 6;

    // The level (1..6) now held by `id`; 0, storing nothing, when all six are taken.
    int Acquire(std::uint32_t id);
    // The level held by `id`, 0 when none.
    int Find(std::uint32_t id) const;
    // Frees the level held by `id` and answers it; 0 when none.
    int Release(std::uint32_t id);

private:
    std::array<std::uint32_t, kLevels> m_slots{};
    std::array<bool, kLevels> m_taken{};
};

}  // namespace corv
