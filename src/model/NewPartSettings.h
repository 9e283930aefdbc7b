#pragma once
// What a new part takes from the new-document settings: the header flags, its name, the system type, the
// number of staves, lines and bars per line, the spacings (tenths of a point) and the clef and key of each staff,
// with the instrument template and bracket flags of each staff beside them. The application fills it from the
// settings of its new-document dialog; the part builds itself from it (CPart::SetUpFromNewScoreSettings).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corv {

struct TNewPartSettings {
    static constexpr std::size_t kStaffTableSize = 64;
    // The system type of a custom staff system: every staff takes the clef of entry 1 and no key signature.
    static constexpr std::int32_t kCustomSystemType = 7;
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

// One row of the staff table beside the settings.
struct TNewStaffEntry {
    std::uint8_t instrumentTemplate = 0;
    std::uint16_t bracketFlags = 0;
};

}  // namespace corv
