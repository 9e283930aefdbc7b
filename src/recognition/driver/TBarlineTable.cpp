/*
 * Keeps a block's barline entries packed from index 1 while one is removed or inserted, and
 * ignores indexes out of range.
 */
#include "recognition/driver/TBarlineTable.h"

#include <algorithm>

namespace corv {

void TBarlineBlock::Remove(int i) {
    const int next = NextFree();
    if (i < 1 || i >= next)
        return;
    // With the next free index at 5, removing 2 moves 3 and 4 down and clears 4.
    std::copy(entries.begin() + i + 1, entries.begin() + next, entries.begin() + i);
    entries[next - 1] = TBarlineEntry{};
    SetNextFree(next - 1);
}

void TBarlineBlock::Insert(int i, const TBarlineEntry& entry) {
    const int next = std::max(1, NextFree());
    if (i < 1 || i > next || i >= kBarlineBlockEntries)
        return;
    // In a full block the last entry is pushed out.
    const int end = std::min(next, kBarlineBlockEntries - 1);
    std::copy_backward(entries.begin() + i, entries.begin() + end, entries.begin() + end + 1);
    entries[i] = entry;
    SetNextFree(end + 1);
}

}  // namespace corv
