#pragma once
// A search the measures of the score and of the MIDI twin both make over their lists of pointers.

#include <algorithm>
#include <iterator>

namespace corv {

// The first element of [first, last) after `past` (from `first` when `past` is null) that `matches`; null when
// there is none or `past` is not in the range. Over reverse iterators the walk goes backwards.
template <typename TIterator, typename TPast, typename TMatches>
std::iter_value_t<TIterator> FirstMatchPast(TIterator first, TIterator last, const TPast* past, TMatches matches) {
    if (past) {
        first = std::find(first, last, past);
        if (first == last)
            return nullptr;
        ++first;
    }
    const TIterator found = std::find_if(first, last, matches);
    return found != last ? *found : nullptr;
}

}  // namespace corv
