#include "app/shell/SmallWindowLogic.h"

#include <algorithm>
#include <cstdio>

namespace corv {

namespace {

std::string Line(const char* oneSystem, const char* several, int parts, int count, int page) {
    char text[160];
    if (count == 1)
        std::snprintf(text, sizeof text, oneSystem, parts, page);
    else
        std::snprintf(text, sizeof text, several, parts, count);
    return text;
}

}  // namespace

std::string BuildRecognitionReport(const TRecognitionSummary& summary) {
    char first[160];
    std::snprintf(first, sizeof first, "Number of Systems Found = %i  system(s) found on %i pages\r\n", summary.systems,
                  summary.pages);
    return first +
           Line("Largest System Found = %i part(s) found in 1 system on Page %i\r\n",
                "Largest System Found = %i part(s) found in %i systems\r\n", summary.largestParts, summary.largestCount,
                summary.largestPage) +
           Line("Smallest System Found = %i part(s) found in 1 system on Page %i\r\n",
                "Smallest System Found = %i part(s) found in %i systems\r\n", summary.smallestParts,
                summary.smallestCount, summary.smallestPage);
}

CCustomColours::CCustomColours() {
    m_colours.fill(kEmpty);
    const std::uint32_t pale[] = {0xF0FFFF, 0xFFF0F0, 0xFFF0FF, 0xF0FFF0, 0xFFFFF0, 0xF0F0FF, 0xF0F0F0};
    std::copy(std::begin(pale), std::end(pale), m_colours.begin());
}

void CCustomColours::Remember(std::uint32_t colour) {
    if (std::find(m_colours.begin(), m_colours.end(), colour) != m_colours.end())
        return;
    const auto empty = std::find(m_colours.begin(), m_colours.end(), kEmpty);
    *(empty != m_colours.end() ? empty : m_colours.begin()) = colour;
}

}  // namespace corv
