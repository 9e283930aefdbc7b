/*
 * Walks the element tree of a score once and reports the first value or count that passes a limit.
 * CheckMusicXmlLimits goes through the root's children, counts parts and measures, and hands each
 * part to the recursive ScanElement, which tests single values against kBounds and the level and
 * clef numbers. Both share a TScan: its error, once set, stops the walk, and its staves carries
 * the size of the current part back for the totals. Numbers are read by XmlInteger, which does not
 * fail on odd text but answers what digits it finds.
 */
#include "interchange/musicxml/MusicXmlLimits.h"

#include "interchange/musicxml/CCVXmlDocument.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace corv {

// Skips white space, takes one sign, then reads digits up to the first other character: " -12.5"
// gives -12, "3+2" gives 3 and "abc" gives 0.
std::int64_t XmlInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Low enough that value * 10 + 9 still fits in 64 bits. A longer run of digits stays at this
    // limit, so a huge number remains huge and fails the checks instead of wrapping to a small
    // one.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10 - 10;
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    return negative ? -value : value;
}

int XmlIntText(const CCVXmlElement& element) {
    // Clamped before the cast, so a number past 32 bits becomes the nearest int instead of losing
    // its high bits.
    return static_cast<int>(std::clamp<std::int64_t>(XmlInteger(element.Text()), INT32_MIN, INT32_MAX));
}

namespace {

// An element whose integer text must lie within min..max, and what the message calls it.
struct TBound {
    const char* element;
    const char* parent;  // null: any parent
    std::int64_t min;
    std::int64_t max;
    const char* what;
};

// Both ends are inclusive. Zero lies inside every range, so an element with empty or non-numeric
// text passes. Where min is the lowest 32-bit value, ordinary negative numbers pass too.
constexpr TBound kBounds[] = {
    {"staves", nullptr, 0, TMusicXmlLimits::kMaxStavesPerPart, "staves in a part"},
    {"staff", nullptr, std::numeric_limits<std::int32_t>::min(), TMusicXmlLimits::kMaxStavesPerPart, "staff number"},
    {"voice", nullptr, -TMusicXmlLimits::kMaxVoice, TMusicXmlLimits::kMaxVoice, "voice number"},
    {"divisions", nullptr, std::numeric_limits<std::int32_t>::min(), TMusicXmlLimits::kMaxDivisions,
     "divisions per quarter note"},
    {"beats", nullptr, 0, TMusicXmlLimits::kMaxBeats, "beats in a time signature"},
    {"beat-type", nullptr, 0, TMusicXmlLimits::kMaxBeatType, "beat type of a time signature"},
    {"duration", nullptr, 0, TMusicXmlLimits::kMaxDuration, "duration"},
    {"octave", nullptr, TMusicXmlLimits::kMinOctave, TMusicXmlLimits::kMaxOctave, "octave"},
    {"display-octave", nullptr, TMusicXmlLimits::kMinOctave, TMusicXmlLimits::kMaxOctave, "octave"},
    {"staff-lines", nullptr, 0, TMusicXmlLimits::kMaxStaffLines, "staff lines"},
    {"actual-notes", nullptr, 0, 0xFFFF, "tuplet notes"},
    {"normal-notes", nullptr, 0, 0xFFFF, "tuplet notes"},
};

// Elements whose "number" attribute is a number level.
constexpr const char* kNumbered[] = {"tuplet", "slur", "wedge", "beam"};

// State carried through one walk of the tree; `staves` is set back to 1 before each part.
struct TScan {
    std::string error;
    int staves = 1;  // of the part being scanned
};

void Fail(TScan& scan, const std::string& what, std::int64_t value) {
    // Keeps the first reason; later failures do not replace it.
    if (scan.error.empty())
        scan.error = "the file asks for " + std::to_string(value) + " as " + what + ", past what the import takes";
}

void ScanElement(const CCVXmlElement& element, TScan& scan) {
    const std::string& name = element.GetName();
    for (const TBound& bound : kBounds) {
        if (name != bound.element)
            continue;
        const std::int64_t value = XmlInteger(element.Text());
        if (value < bound.min || value > bound.max)
            Fail(scan, bound.what, value);
        // A staff number counts like a declared total, so a part that declares 2 staves but uses
        // staff 3 counts as 3.
        if (name == "staves" || name == "staff")
            scan.staves = static_cast<int>(std::max<std::int64_t>(scan.staves, value));
    }
    for (const char* numbered : kNumbered) {
        std::string number;
        if (name == numbered && element.GetAttribute("number", number)) {
            const std::int64_t value = XmlInteger(number);
            // Levels are limited on both sides, -16 to 16; an element without the attribute is not
            // checked.
            if (value > TMusicXmlLimits::kMaxNumberLevel || value < -TMusicXmlLimits::kMaxNumberLevel)
                Fail(scan, std::string(numbered) + " number", value);
        }
    }
    std::string number;
    if (name == "clef" && element.GetAttribute("number", number)) {
        const std::int64_t value = XmlInteger(number);
        if (value > TMusicXmlLimits::kMaxStavesPerPart)
            Fail(scan, "staff number", value);
        // A clef can name a staff that no "staff" or "staves" element mentions, so it also raises
        // the part's count. The max keeps a zero or negative number from lowering it.
        scan.staves = static_cast<int>(std::max<std::int64_t>(scan.staves, value));
    }
    // Goes depth first and stops at the first error, at each level of the recursion.
    for (const CCVXmlElement* child = element.GetFirstChild(); child && scan.error.empty();
         child = child->GetNextSibling())
        ScanElement(*child, scan);
}

}  // namespace

std::string CheckMusicXmlLimits(const CCVXmlElement& root) {
    TScan scan;
    int parts = 0;
    int staves = 0;
    int staffMeasures = 0;
    for (const CCVXmlElement* child = root.GetFirstChild(); child && scan.error.empty();
         child = child->GetNextSibling()) {
        if (child->GetName() == "part-list") {
            int declared = 0;
            // Counts direct children only; each comparison adds 0 or 1.
            for (const CCVXmlElement* item = child->GetFirstChild(); item; item = item->GetNextSibling())
                declared += item->GetName() == "score-part";
            if (declared > TMusicXmlLimits::kMaxParts)
                Fail(scan, "parts", declared);
            ScanElement(*child, scan);
            continue;
        }
        if (child->GetName() != "part")
            continue;
        if (++parts > TMusicXmlLimits::kMaxParts)
            Fail(scan, "parts", parts);
        int measures = 0;
        for (const CCVXmlElement* item = child->GetFirstChild(); item; item = item->GetNextSibling())
            measures += item->GetName() == "measure";
        if (measures > TMusicXmlLimits::kMaxMeasures)
            Fail(scan, "measures in a part", measures);
        // A part that names no staff has one. This also drops whatever scanning the part list or
        // the part before left here.
        scan.staves = 1;
        ScanElement(*child, scan);
        staves += scan.staves;
        if (staves > TMusicXmlLimits::kMaxStaves)
            Fail(scan, "staves over all parts", staves);
        // Holds the measure count of the longest part so far. The product takes every staff at
        // that length: 2 staves of 100 measures and 1 staff of 300 count as 3 x 300 = 900. With
        // 20000 measures, 20 staves just reach the limit of 400000 and 21 are refused.
        staffMeasures = std::max(staffMeasures, measures);
        if (static_cast<std::int64_t>(staffMeasures) * staves > TMusicXmlLimits::kMaxStaffMeasures)
            Fail(scan, "staff measures (staves x measures)", static_cast<std::int64_t>(staffMeasures) * staves);
    }
    return scan.error;
}

}  // namespace corv
