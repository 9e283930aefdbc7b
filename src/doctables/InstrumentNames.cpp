/*
 * Finds the name to show for a program or drum key under a numbered naming scheme. The custom
 * schemes ask the names object passed in, while the others go through a table that maps a number
 * to a string id. The drum lookup handles the custom drum scheme itself and hands the rest to the
 * instrument lookup.
 */
#include "doctables/InstrumentNames.h"

#include <cstdio>

#include "base/StringTable.h"
#include "doctables/CCustomInstrumentNames.h"
#include "doctables/TableStrings.h"

namespace corv {
namespace {

struct TNamingScheme {
    int firstNameId;  // 0: the scheme names nothing
    int first;        // the first number with a name
    int count;
};

// Roland GS and Yamaha XG use the General MIDI names; the three drum schemes share the names of keys 35 to 81.
constexpr TNamingScheme kSchemes[kNamingSchemeCount] = {
    {kStrFirstGeneralMidiProgram, 0, 128},
    {kStrFirstMt32Program, 0, 128},
    {kStrFirstGeneralMidiProgram, 0, 128},
    {kStrFirstGeneralMidiProgram, 0, 128},
    {0, 0, 0},
    {0, 0, 128},
    {0, 0, 0},
    {kStrFirstDrumKey, 35, 47},
    {kStrFirstDrumKey, 35, 47},
    {kStrFirstDrumKey, 35, 47},
    {0, 0, 0},
    {0, 0, 128},
};

std::string NumberedName(int n) {
    char text[32];
    // Numbers count from 0 but are shown from 1, so 0 gives " - 1 - ".
    std::snprintf(text, sizeof text, " - %u - ", static_cast<unsigned>(n) + 1);
    return text;
}

}  // namespace

std::string GetInstrumentName(int n, int scheme, const CCustomInstrumentNames* custom) {
    if (scheme == kSchemeCustomInstruments) {
        if (n < 0 || n >= CCustomInstrumentNames::kNameCount)
            return NumberedName(n);
        // Without a names object a number in range gives an empty string, not the numbered text.
        return custom ? custom->GetInstrumentName(n) : std::string();
    }
    if (scheme >= 0 && scheme < kNamingSchemeCount) {
        // The scheme number is the row index, so the table's rows must stay in scheme order.
        const TNamingScheme& s = kSchemes[scheme];
        if (s.firstNameId != 0 && n >= s.first && n < s.first + s.count) {
            // Key 36 in a drum scheme starting at 35 takes the string one after the first drum
            // name.
            const std::string_view name = GetString(s.firstNameId + n - s.first);
            if (!name.empty())
                return std::string(name);
        }
    }
    return NumberedName(n);
}

std::string GetInstrumentOrDrumName(int n, int scheme, const CCustomInstrumentNames* custom) {
    if (scheme == kSchemeCustomDrums) {
        if (n < 0 || n >= CCustomInstrumentNames::kNameCount)
            return NumberedName(n);
        return custom ? custom->GetDrumName(n) : std::string();
    }
    return GetInstrumentName(n, scheme, custom);
}

std::string GetNamingSchemeName(int scheme) {
    if (scheme < 0 || scheme >= kNamingSchemeCount)
        return {};
    return std::string(GetString(kStrFirstSchemeName + scheme));
}

}  // namespace corv
