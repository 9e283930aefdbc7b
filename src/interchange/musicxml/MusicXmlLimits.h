#pragma once
// What a MusicXML file may ask the import to build, checked over the whole element tree before anything is
// added to the score: a file past a limit is refused whole, with a message naming the limit. The limits lie far
// beyond written music and keep every position, tick and index the reader computes inside 32 bits.

#include <cstdint>
#include <string>

namespace corv {

class CCVXmlElement;

struct TMusicXmlLimits {
    static constexpr int kMaxParts = 64;
    static constexpr int kMaxStavesPerPart = 100;
    static constexpr int kMaxStaves = 200;            // over all parts
    static constexpr int kMaxMeasures = 20000;        // per part
    static constexpr int kMaxStaffMeasures = 400000;  // staves x measures: every one a measure object
    static constexpr int kMaxVoice = 100;
    static constexpr int kMaxNumberLevel = 16;  // tuplet, slur, wedge and beam numbers, as MusicXML's own
    static constexpr int kMaxDivisions = 1 << 20;
    static constexpr int kMaxBeats = 255;
    static constexpr int kMaxBeatType = 1024;
    static constexpr std::int64_t kMaxDuration = 1 << 26;  // 64 whole notes at the largest divisions
    static constexpr int kMinOctave = 0;
    static constexpr int kMaxOctave = 9;
    static constexpr int kMaxStaffLines = 10;
};

// The integer a text holds, white space around it allowed; 0 when it holds none, and clamped to the 64-bit
// range. Decimals read as their integer part ("2.5" is 2).
std::int64_t XmlInteger(const std::string& text);
// The integer of an element's text, clamped to 32 bits.
int XmlIntText(const CCVXmlElement& element);

// The reason the tree of a partwise score passes a limit; empty when it stays within all of them.
std::string CheckMusicXmlLimits(const CCVXmlElement& root);

}  // namespace corv
