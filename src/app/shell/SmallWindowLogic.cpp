/*
 * Builds the recognition report by filling numbers into string-table texts, and keeps a fixed
 * array of 16 colours in which a new colour takes a free entry first. The two parts share no
 * state. The report depends only on the totals passed in and the table's texts, while the colours
 * live in their object.
 */
#include "app/shell/SmallWindowLogic.h"

#include "base/StringTable.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace corv {

namespace {

constexpr int kStrSystemsFound = 63032;
constexpr int kStrLargestOnPage = 63033;
constexpr int kStrLargestInSystems = 63034;
constexpr int kStrSmallestOnPage = 63035;
constexpr int kStrSmallestInSystems = 63036;

// The table's text with each "%i" replaced by the next value, in order.
std::string Format(int id, std::initializer_list<int> values) {
    const std::string_view text = GetString(id);
    std::string out;
    auto value = values.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Once the values run out, a further "%i" is copied as it stands; surplus values are
        // dropped.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'i' && value != values.end()) {
            out += std::to_string(*value++);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string BuildRecognitionReport(const TRecogTotals& totals) {
    std::string report = Format(kStrSystemsFound, {totals.systems, totals.pagesEnded});
    if (totals.systems <= 0)
        return report;
    report += totals.largestCount == 1 ? Format(kStrLargestOnPage, {totals.largestStaves, totals.largestPage})
                                       : Format(kStrLargestInSystems, {totals.largestStaves, totals.largestCount});
    report += totals.smallestCount == 1 ? Format(kStrSmallestOnPage, {totals.smallestStaves, totals.smallestPage})
                                        : Format(kStrSmallestInSystems, {totals.smallestStaves, totals.smallestCount});
    return report;
}

CCustomColours::CCustomColours() {
    // The fill has to precede the copy, which then overwrites entries 0 to 6 and leaves 7 to 15
    // empty.
    m_colours.fill(kEmpty);
    const std::uint32_t pale[] = {0xF0FFFF, 0xFFF0F0, 0xFFF0FF, 0xF0FFF0, 0xFFFFF0, 0xF0F0FF, 0xF0F0F0};
    std::copy(std::begin(pale), std::end(pale), m_colours.begin());
}

void CCustomColours::Remember(std::uint32_t colour) {
    if (std::find(m_colours.begin(), m_colours.end(), colour) != m_colours.end())
        return;
    // With no empty entry left, each new colour overwrites entry 0, so the one remembered just
    // before it is lost.
    const auto empty = std::find(m_colours.begin(), m_colours.end(), kEmpty);
    *(empty != m_colours.end() ? empty : m_colours.begin()) = colour;
}

}  // namespace corv
