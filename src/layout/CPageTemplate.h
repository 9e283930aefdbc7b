#pragma once
// One page format: paper size, margins, the adjustments the "Center on Page" layout adds to the margins, paper
// kind, orientation, a name and the role slot it was last stored into. A value type: every laid-out page starts
// from a copy, and a part's template block (CPageTemplateList) holds the ones that are saved.
//
// All lengths are page units (1/360 mm, 9144 per inch).

#include <cstdint>
#include <string>

namespace corv {

class CDizReadStream;
class CDizWriteStream;

constexpr std::int32_t kPageUnitsPerInch = 9144;
constexpr std::int32_t kPageUnitsPerMm = 360;

// Paper kinds.
constexpr std::int32_t kPaperLetter = 0;
constexpr std::int32_t kPaperA4 = 1;
constexpr std::int32_t kPaperLegal = 2;
constexpr std::int32_t kPaperCustom = 3;
constexpr std::int32_t kPaperUnset = 4;
// Orientations.
constexpr std::int32_t kPortrait = 0;
constexpr std::int32_t kLandscape = 1;
constexpr std::int32_t kOrientationUnset = 2;
// Page roles: the slot of the template block a template was stored into, or none.
constexpr std::int32_t kRolePlain = 0;
constexpr std::int32_t kRoleHeader = 1;
constexpr std::int32_t kRoleLeft = 2;
constexpr std::int32_t kRoleRight = 3;
constexpr std::int32_t kRoleNone = 5;

// Rows of the standard template table (Letter, A4 and Legal in both orientations, four roles each).
constexpr int kStandardTemplateCount = 24;

// Files before this version store margins as 16-bit values and no adjustments (in the part's template block).
constexpr int kPageTemplateWideMarginsVersion = 518;
// Files before this version store only the top and bottom adjustments.
constexpr int kPageTemplateSideAdjustmentsVersion = 578;

// Four lengths, one per page edge; used for the margins and for their adjustments.
struct TPageMargins {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    bool operator==(const TPageMargins&) const = default;
};

class CPageTemplate {
public:
    // Letter sized, half-inch margins, no adjustments, paper and orientation unset, no name, no role.
    CPageTemplate();

    // Compares everything but the page role (the name byte for byte).
    bool operator==(const CPageTemplate& other) const;

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    // Sets both lengths as they are, margins untouched (SetWidth and SetHeight centre instead).
    void SetSize(std::int32_t width, std::int32_t height);
    const TPageMargins& GetMargins() const { return m_margins; }
    void SetMargins(const TPageMargins& margins) { m_margins = margins; }
    // Signed amounts added to the margins by ApplyAdjustments.
    const TPageMargins& GetAdjustments() const { return m_adjustments; }
    TPageMargins& Adjustments() { return m_adjustments; }
    std::int32_t GetPaperKind() const { return m_paperKind; }
    std::int32_t GetOrientation() const { return m_orientation; }
    const std::string& GetName() const { return m_name; }  // UTF-8
    void SetName(std::string name) { m_name = std::move(name); }
    std::int32_t GetPageRole() const { return m_pageRole; }
    void SetPageRole(std::int32_t role) { m_pageRole = role; }

    // Letter size, half-inch margins, paper and orientation unset, no role; name and adjustments stay.
    void SetDefaults();
    // Size of a page image: pixels * 9144 / dpi, truncating. False (nothing changed) for a resolution of 0
    // or below, which a damaged image header can carry.
    bool SetSizeFromPixels(int widthPixels, int heightPixels, int dotsPerInch);
    // Size, margins, paper, orientation and default name from a row of the standard table; adjustments and
    // role stay. False (nothing changed) for a row outside 0..23.
    bool SetStandard(int row);
    // Keeps the content width and centres it: both side margins become (w - content width) / 2.
    void SetWidth(std::int32_t width);
    // The same for the height with the top and bottom margins.
    void SetHeight(std::int32_t height);
    // Stores both; orientation 0 or 1 also turns the size to that paper's short and long side.
    void SetPaper(std::int32_t paperKind, std::int32_t orientation);
    void ApplyAdjustments();
    // Lengths, margins and adjustments times percent / 100 (truncating); the paper becomes custom.
    void Scale(int percent);

    // The line that lists the template in the page-setup dialog, e.g. "Default Left (A4, Portrait)".
    // `metricUnits` is the application's display-units preference (millimetres when true).
    std::string GetDescription(bool metricUnits) const;
    // Page size and paper for the current page, e.g. "8.5 x 11.0 in. (Letter, Portrait)".
    std::string GetSizeText(bool metricUnits) const;

    void Write(CDizWriteStream& out) const;
    // Reads a record of the stream's version. `legacyGate` (set by the template block) lets records of files
    // before version 518 be read with 16-bit margins. False when the stream ran out; the template is then
    // unchanged.
    bool Read(CDizReadStream& in, bool legacyGate);
    // The page record of files before version 512: eleven 16-bit values, lengths in pixels. Hands back the
    // resolution. False, with the template unchanged, when the stream ran out or the resolution is 0.
    bool ReadLegacy(CDizReadStream& in, int& resolution);

    // Short and long side of a paper kind (Letter size for every kind but A4 and Legal).
    static std::int32_t ShortSide(std::int32_t paperKind);
    static std::int32_t LongSide(std::int32_t paperKind);

private:
    std::int32_t m_width;
    std::int32_t m_height;
    TPageMargins m_margins;
    TPageMargins m_adjustments;
    std::int32_t m_paperKind;
    std::int32_t m_orientation;
    std::string m_name;
    std::int32_t m_pageRole;
};

}  // namespace corv
