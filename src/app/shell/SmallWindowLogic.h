#pragma once
// What two small windows compute without a window: the text of the System Report shown after a recognition, and
// the colour dialogs' shared list of custom colours.

#include <array>
#include <climits>
#include <cstdint>
#include <string>

namespace corv {

// The recognition statistics the System Report shows; the score view fills it.
struct TRecognitionSummary {
    int systems = 0;
    int pages = 0;
    int largestParts = 0;
    int largestCount = 0;
    int largestPage = 0;
    int smallestParts = INT_MAX;  // stays so when no system was found
    int smallestCount = 0;
    int smallestPage = 0;
};

// Three lines, each ending in CR LF.
std::string BuildRecognitionReport(const TRecognitionSummary& summary);

// The 16 custom colours every colour dialog of a run shares (0x00BBGGRR values; 0xFFFFFFFF is an empty entry).
class CCustomColours {
public:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    CCustomColours();
    // Nothing when the colour is there already; else the first empty entry, or the first entry when full.
    void Remember(std::uint32_t colour);
    // A custom colour the user defined in place of an entry (0..15).
    void Define(int index, std::uint32_t colour) { m_colours.at(static_cast<std::size_t>(index)) = colour; }
    const std::array<std::uint32_t, 16>& Colours() const { return m_colours; }

private:
    std::array<std::uint32_t, 16> m_colours;
};

}  // namespace corv
