#pragma once
// What two small windows compute without a window: the text of the System Report shown after a recognition, and
// the colour dialogs' shared list of custom colours.

#include "recognition/driver/CScoreBuilder.h"

#include <array>
#include <cstdint>
#include <string>

namespace corv {

// The System Report's text for what a recognition run found: the systems and pages, then the largest and the
// smallest system (with its page when only one system has that size), each line ending in CR LF. A run that
// found no system gets the first line only: there is no size to tell.
std::string BuildRecognitionReport(const TRecogTotals& totals);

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
