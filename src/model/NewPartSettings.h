#pragma once
// What a new part takes from the new-document settings: the header flags, its name, the system type, the
// number of staves, lines and bars per line, the spacings (tenths of a point) and the clef and key of each staff,
// with the instrument template and bracket flags of each staff beside them. The application fills it from the
// settings of its new-document dialog; the part builds itself from it (CPart::SetUpFromNewScoreSettings).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "doctables/CSystemTemplateTable.h"

namespace corv {

struct TNewPartSettings {
    static constexpr std::size_t kStaffTableSize = 64;
    // The system type of a custom staff system, the last of the 18 system types ("Custom"): every staff takes
    // the clef of entry 1 and no key signature. The new-document list, the new-score builder and the part share
    // this one value.
    static constexpr std::int32_t kCustomSystemType = 17;
    // The system type of a piano: a part of two staves gets the piano pans.
    static constexpr std::int32_t kPianoSystemType = 1;

    bool useTitle = true;
    bool useComposer = true;
    std::string partName;
    std::int32_t systemType = 0;
    bool insertClefs = true;
    std::int32_t stavesPerSystem = 1;
    std::int32_t lines = 1;
    std::int32_t barsPerLine = 1;
    std::int32_t staffSpacing = 0;
    std::int32_t systemSpacing = 0;
    std::int32_t lineSpacing = 0;
    // Clef kind by staff (1 treble by default) and key by staff (negative: flats, positive: sharps).
    std::array<std::int32_t, kStaffTableSize> clefs = [] {
        std::array<std::int32_t, kStaffTableSize> all{};
        all.fill(1);
        return all;
    }();
    std::array<std::int32_t, kStaffTableSize> keys{};
};

// A whole new score: the part's settings (their system type is the staff-system template index), the score's
// title and composer and its default tempo. The shell fills it from the settings of the new-document dialog.
struct TNewScoreSettings {
    TNewPartSettings part;
    std::string title;
    std::string composer;
    std::int32_t tempoBeatUnit = 4;  // note-value code: a quarter
    bool tempoDotted = false;
    std::int32_t beatsPerMinute = 120;
};

// Takes a staff-system template's layout into the part's settings the way the new-document dialog shows a chosen
// system type: staves per system, lines and bars per line, the staff spacing (the first staff's distance), the
// system spacing (the last staff's distance, never below the staff spacing), the line spacing (the first
// staff's) and each of the first 64 staves' clef and key (the layout's two further values).
void TakeSystemTemplateLayout(TNewPartSettings& settings, const TSystemTemplateLayout& layout);

// One row of the staff table beside the settings.
struct TNewStaffEntry {
    std::uint8_t instrumentTemplate = 0;
    std::uint16_t bracketFlags = 0;
};

}  // namespace corv
