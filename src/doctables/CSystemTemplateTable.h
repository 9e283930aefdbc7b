#pragma once
// The staff-system templates a new score is built from (solo part, piano, choir, ...): per template the staves
// of a system with their spacing, the systems per page and measures per system, in portrait and landscape, and
// the template score file. Read from the text file "SysTempl.dat"; the new-document dialog embeds one table and
// the new-score builder finds templates by name.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corv {

class CDataFolders;

struct TStaffTemplate {
    std::int32_t lineSpacingPortrait = 0;
    std::int32_t lineSpacingLandscape = 0;
    std::int32_t staffNumber = 0;       // the staff's position value handed to the layout
    std::int32_t distancePortrait = 0;  // to the next staff; for the last staff, to the next system
    std::int32_t distanceLandscape = 0;
    std::int32_t flags = 0;   // bits 0 to 15 from the six-character hexadecimal token
    std::int32_t value1 = 0;  // carried to the score builder
    std::int32_t value2 = 0;
};

struct TSystemTemplate {
    static constexpr int kMaxStaves = 32;

    std::string name;       // one word, e.g. "IDR_ST_SYSTEM_PIANO"
    std::string scoreFile;  // file name in the program's "Templates" folder
    std::int32_t systemsPortrait = 0;
    std::int32_t systemsLandscape = 0;
    std::int32_t staffCount = 0;  // 0..32
    std::int32_t measuresPerSystem = 0;
    bool tablature = false;   // token "T"
    bool percussion = false;  // token "P"
    std::array<TStaffTemplate, kMaxStaves> staves{};
};

// What the new-document dialog and the score builder take from a template for one paper orientation.
struct TSystemTemplateLayout {
    static constexpr int kMaxStaves = 100;
    struct TStaff {
        std::uint8_t lineSpacing = 100;
        std::uint8_t staffNumber = 0;
        std::uint16_t distance = 200;
        std::uint16_t flags = 0;
        std::int32_t value1 = 1;
        std::int32_t value2 = 0;
    };
    std::int16_t systemsPerPage = 0;
    std::int16_t staffCount = 0;
    std::int16_t measuresPerSystem = 0;
    std::array<TStaff, kMaxStaves> staves{};
};

class CSystemTemplateTable {
public:
    static constexpr int kMaxTemplates = 20;
    static constexpr const char* kFileName = "SysTempl.dat";

    CSystemTemplateTable() = default;
    // Reads "SysTempl.dat" from the data folders (the user's copy first); empty when it can't be read.
    explicit CSystemTemplateTable(const CDataFolders& folders);

    bool Load(const std::filesystem::path& path);
    // Reads the text form. At most 20 templates are taken. False, with the table unchanged, when a number is
    // not a number, a template has more than 32 staves (or fewer than 0), or the text ends inside a template.
    bool ReadText(std::string_view text);

    int GetCount() const { return m_count; }
    const TSystemTemplate& GetAt(int index) const;
    // Index of the template with exactly this name, or -1.
    int FindByName(std::string_view name) const;

private:
    int m_count = 0;
    std::array<TSystemTemplate, kMaxTemplates> m_templates{};
};

// Bits 0 to 15 from a token of exactly six characters: positions 5, 4, 3 and 2 are the hexadecimal digits of
// bits 0-3, 4-7, 8-11 and 12-15 (anything else counts as 0); positions 0 and 1 are not read. 0 for any other
// length.
std::uint16_t ParseHexFlagWord(std::string_view token);

// The layout of template `index` with its landscape values for a landscape page, its portrait values otherwise
// (the orientation decides how many systems fit a page); staves beyond the template's keep the defaults. False
// (layout all defaults) for a bad index.
bool GetSystemTemplateLayout(TSystemTemplateLayout& layout, const CSystemTemplateTable& table, int index,
                             bool landscape);

}  // namespace corv
