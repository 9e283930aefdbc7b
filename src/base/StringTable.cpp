/*
 * Finds program texts by id with a binary search over a table compiled from Strings.def. Rows out
 * of order there would make lookups miss, which StringTableIsSorted detects.
 */
#include "base/StringTable.h"

#include <algorithm>
#include <iterator>

namespace corv {
namespace {

struct TStringEntry {
    int id;
    std::string_view text;
};

constexpr TStringEntry kStrings[] = {
#define CORV_STRING(id, text) {id, text},
#include "base/Strings.def"
#undef CORV_STRING
};

}  // namespace

std::string_view GetString(int id) {
    const auto* it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                      [](const TStringEntry& e, int wanted) { return e.id < wanted; });
    return (it != std::end(kStrings) && it->id == id) ? it->text : std::string_view{};
}

bool StringTableIsSorted() {
    // The test is >= so that repeats count too: ids 5, 7, 7 answer false.
    return std::adjacent_find(std::begin(kStrings), std::end(kStrings),
                              [](const TStringEntry& a, const TStringEntry& b) { return a.id >= b.id; }) ==
           std::end(kStrings);
}

}  // namespace corv
