#pragma once
// Sorting the few heads of a chord, voices of an event or accidentals beside them: the same order
// std::stable_sort gives, without the scratch buffer it allocates on every call (chords and events sort again
// after every change, and a load lays out thousands of them).

#include <algorithm>
#include <cstddef>
#include <vector>

namespace corv {

template <class T, class TLess>
void SmallStableSort(std::vector<T>& items, TLess less) {
    constexpr std::size_t kInsertionLimit = 16;
    if (items.size() > kInsertionLimit) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    // Insertion sort: an item moves only past greater ones, so equal items keep their order.
    for (std::size_t i = 1; i < items.size(); ++i) {
        T item = items[i];
        std::size_t j = i;
        for (; j > 0 && less(item, items[j - 1]); --j)
            items[j] = items[j - 1];
        items[j] = item;
    }
}

}  // namespace corv
