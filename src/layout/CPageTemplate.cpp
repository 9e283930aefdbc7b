/*
 * Holds the geometry of one page format in whole page units and converts it to and from pixels,
 * standard table rows, display text and stream records. SetSize, SetPaper and SetStandard write
 * lengths outright, while SetWidth and SetHeight go through CentreContent, which recomputes two
 * margins so that the content length survives. Adjustments stay apart from the margins until
 * ApplyAdjustments adds them. Both readers leave the object as it was when they fail.
 */
#include "layout/CPageTemplate.h"

#include <cstdio>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/StringTable.h"
#include "platform/CodePage.h"

namespace corv {
namespace {

constexpr std::int32_t kLetterShort = 77724;   // 8.5 in
constexpr std::int32_t kLetterLong = 100584;   // 11 in
constexpr std::int32_t kA4Short = 75600;       // 210 mm
constexpr std::int32_t kA4Long = 106920;       // 297 mm
constexpr std::int32_t kLegalLong = 128016;    // 14 in
constexpr std::int32_t kDefaultMargin = 4572;  // 0.5 in

constexpr int kStrPortrait = 46005;
constexpr int kStrLandscape = 46006;
// Default names of the standard rows: header page, centred, left, right.
constexpr int kStrDefaultNames[] = {90600, 90601, 90602, 90603};

// The margins come in the order top, bottom, left, right, and defaultName is an index into
// kStrDefaultNames, not a string id. The template list picks rows by position through
// kStandardRows, so the rows can't be reordered without changing that table too.
struct TStandardTemplate {
    std::int32_t width, height, top, bottom, left, right, paperKind, orientation, defaultName;
};

// 2.5 in (22860) leaves the header page room for the title; 6858 is 0.75 in; 13716 (1.5 in) is the binding
// margin, on the inner side of A4 and Letter facing pages and on the outer side of Legal ones.
constexpr TStandardTemplate kStandardTemplates[kStandardTemplateCount] = {
    {75600, 106920, 22860, 6858, 6858, 6858, 1, 0, 0}, {75600, 106920, 6858, 6858, 6858, 6858, 1, 0, 1},
    {75600, 106920, 6858, 6858, 6858, 13716, 1, 0, 2}, {75600, 106920, 6858, 6858, 13716, 6858, 1, 0, 3},
    {77724, 100584, 22860, 6858, 6858, 6858, 0, 0, 0}, {77724, 100584, 6858, 6858, 6858, 6858, 0, 0, 1},
    {77724, 100584, 6858, 6858, 6858, 13716, 0, 0, 2}, {77724, 100584, 6858, 6858, 13716, 6858, 0, 0, 3},
    {77724, 128016, 22860, 6858, 6858, 6858, 2, 0, 0}, {77724, 128016, 6858, 6858, 6858, 6858, 2, 0, 1},
    {77724, 128016, 6858, 6858, 13716, 6858, 2, 0, 2}, {77724, 128016, 6858, 6858, 6858, 13716, 2, 0, 3},
    {106920, 75600, 22860, 6858, 6858, 6858, 1, 1, 0}, {106920, 75600, 6858, 6858, 6858, 6858, 1, 1, 1},
    {106920, 75600, 6858, 6858, 6858, 13716, 1, 1, 2}, {106920, 75600, 6858, 6858, 13716, 6858, 1, 1, 3},
    {100584, 77724, 22860, 6858, 6858, 6858, 0, 1, 0}, {100584, 77724, 6858, 6858, 6858, 6858, 0, 1, 1},
    {100584, 77724, 6858, 6858, 6858, 13716, 0, 1, 2}, {100584, 77724, 6858, 6858, 13716, 6858, 0, 1, 3},
    {128016, 77724, 22860, 6858, 6858, 6858, 2, 1, 0}, {128016, 77724, 6858, 6858, 6858, 6858, 2, 1, 1},
    {128016, 77724, 6858, 6858, 13716, 6858, 2, 1, 2}, {128016, 77724, 6858, 6858, 6858, 13716, 2, 1, 3},
};

// Signed values are written as their 32-bit pattern, so the cast brings negative margins and
// adjustments back.
std::int32_t ReadInt32(CDizReadStream& in) {
    return static_cast<std::int32_t>(in.ReadBE(4));
}

std::string FormatSize(const char* format, double width, double height) {
    char text[64];
    std::snprintf(text, sizeof text, format, width, height);
    return text;
}

// The closing bracket is part of the result in every case, so callers must not add their own; an
// unset or unknown orientation yields the bracket alone.
std::string OrientationText(std::int32_t orientation) {
    if (orientation == kLandscape)
        return std::string(GetString(kStrLandscape)) + ")";
    if (orientation == kPortrait)
        return std::string(GetString(kStrPortrait)) + ")";
    return ")";
}

// Lengths come from files, so sums are taken in 64 bits and wrap back into 32 as the stored fields would,
// instead of overflowing.
std::int32_t Wrap(std::int64_t value) {
    return static_cast<std::int32_t>(value);
}

// Keeps the content length (length minus both margins) and centres it in the new length.
void CentreContent(std::int32_t& length, std::int32_t& marginA, std::int32_t& marginB, std::int32_t newLength) {
    // A length of 77724 with margins of 4572 has 68580 of content; in a new length of 75600 both
    // margins become 3510. Unequal margins come out equal, and content longer than the new length
    // makes them negative.
    const std::int64_t content = static_cast<std::int64_t>(length) - marginA - marginB;
    marginA = marginB = Wrap((newLength - content) / 2);
    length = newLength;
}

}  // namespace

CPageTemplate::CPageTemplate()
    : m_width(kLetterShort),
      m_height(kLetterLong),
      m_margins{kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin},
      m_paperKind(kPaperUnset),
      m_orientation(kOrientationUnset),
      m_pageRole(kRoleNone) {}

// Storing a template in a slot rewrites its role, so comparing roles would tell a stored copy from
// its source.
bool CPageTemplate::operator==(const CPageTemplate& other) const {
    return m_width == other.m_width && m_height == other.m_height && m_margins == other.m_margins &&
           m_adjustments == other.m_adjustments && m_paperKind == other.m_paperKind &&
           m_orientation == other.m_orientation && m_name == other.m_name;
}

void CPageTemplate::SetSize(std::int32_t width, std::int32_t height) {
    m_width = width;
    m_height = height;
}

void CPageTemplate::SetDefaults() {
    m_width = kLetterShort;
    m_height = kLetterLong;
    m_margins = {kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin};
    m_paperKind = kPaperUnset;
    m_orientation = kOrientationUnset;
    m_pageRole = kRoleNone;
}

bool CPageTemplate::SetSizeFromPixels(int widthPixels, int heightPixels, int dotsPerInch) {
    if (dotsPerInch <= 0)
        return false;
    // The product is taken in 64 bits because pixel counts above 234851 would overflow 32. For
    // example, 2550 pixels at 300 dots per inch give 77724, which is 8.5 inches.
    m_width = static_cast<std::int32_t>(static_cast<std::int64_t>(widthPixels) * kPageUnitsPerInch / dotsPerInch);
    m_height = static_cast<std::int32_t>(static_cast<std::int64_t>(heightPixels) * kPageUnitsPerInch / dotsPerInch);
    return true;
}

bool CPageTemplate::SetStandard(int row) {
    if (row < 0 || row >= kStandardTemplateCount)
        return false;
    const TStandardTemplate& t = kStandardTemplates[row];
    m_width = t.width;
    m_height = t.height;
    m_margins = {t.top, t.bottom, t.left, t.right};
    m_paperKind = t.paperKind;
    m_orientation = t.orientation;
    m_name = std::string(GetString(kStrDefaultNames[t.defaultName]));
    return true;
}

// The paper kind stays as it was, so a caller moving to another paper must set that too, after the
// lengths.
void CPageTemplate::SetWidth(std::int32_t width) {
    CentreContent(m_width, m_margins.left, m_margins.right, width);
}

void CPageTemplate::SetHeight(std::int32_t height) {
    CentreContent(m_height, m_margins.top, m_margins.bottom, height);
}

std::int32_t CPageTemplate::ShortSide(std::int32_t paperKind) {
    // Legal has the same short side as Letter and differs only in the long one.
    return paperKind == kPaperA4 ? kA4Short : kLetterShort;
}

std::int32_t CPageTemplate::LongSide(std::int32_t paperKind) {
    if (paperKind == kPaperA4)
        return kA4Long;
    return paperKind == kPaperLegal ? kLegalLong : kLetterLong;
}

// Margins are not touched, so the content area takes up the whole change in size. With the
// orientation unset the old lengths remain; a custom kind with a known orientation gets Letter
// lengths.
void CPageTemplate::SetPaper(std::int32_t paperKind, std::int32_t orientation) {
    m_paperKind = paperKind;
    m_orientation = orientation;
    if (orientation == kPortrait)
        SetSize(ShortSide(paperKind), LongSide(paperKind));
    else if (orientation == kLandscape)
        SetSize(LongSide(paperKind), ShortSide(paperKind));
}

// The adjustments are added but not cleared, so a second call adds them again. Call it after
// SetWidth and SetHeight, which overwrite the margins.
void CPageTemplate::ApplyAdjustments() {
    m_margins.top = Wrap(static_cast<std::int64_t>(m_margins.top) + m_adjustments.top);
    m_margins.bottom = Wrap(static_cast<std::int64_t>(m_margins.bottom) + m_adjustments.bottom);
    m_margins.left = Wrap(static_cast<std::int64_t>(m_margins.left) + m_adjustments.left);
    m_margins.right = Wrap(static_cast<std::int64_t>(m_margins.right) + m_adjustments.right);
}

void CPageTemplate::Scale(int percent) {
    // In 64 bits: a large page scaled by a large percentage must not wrap before the division.
    const auto scale = [percent](std::int32_t& value) {
        // Each value is truncated on its own: 4572 at 33 percent becomes 1508, so scaling down and
        // back up need not restore the original.
        value = Wrap(static_cast<std::int64_t>(value) * percent / 100);
    };
    for (std::int32_t* value :
         {&m_width, &m_height, &m_margins.top, &m_margins.bottom, &m_margins.left, &m_margins.right, &m_adjustments.top,
          &m_adjustments.bottom, &m_adjustments.left, &m_adjustments.right})
        scale(*value);
    m_paperKind = kPaperCustom;
}

std::string CPageTemplate::GetDescription(bool metricUnits) const {
    std::string text = m_name;
    switch (m_paperKind) {
        case kPaperA4:
            text += " (A4";
            break;
        case kPaperLetter:
            text += " (Letter";
            break;
        case kPaperLegal:
            text += " (Legal";
            break;
        case kPaperCustom:
            // A page of 77724 by 100584 reads 215 x 279 mm here but 215.9 x 279.4 mm in
            // GetSizeText; in inches both give 8.5 x 11.0.
            text += " (";
            // Whole millimetres, truncated; inches to one decimal of the exact size.
            text += metricUnits ? std::to_string(m_width / kPageUnitsPerMm) + " x " +
                                      std::to_string(m_height / kPageUnitsPerMm) + " mm"
                                : FormatSize("%.1f x %.1f in.", m_width / double(kPageUnitsPerInch),
                                             m_height / double(kPageUnitsPerInch));
            break;
        default:
            break;
    }
    // The comma is added only when OrientationText has a word to put after it, so an A4 page
    // without orientation ends in "(A4)".
    if (m_orientation == kLandscape || m_orientation == kPortrait)
        text += ", ";
    return text + OrientationText(m_orientation);
}

std::string CPageTemplate::GetSizeText(bool metricUnits) const {
    std::string text =
        metricUnits
            ? FormatSize("%.1f x %.1f mm", m_width / double(kPageUnitsPerMm), m_height / double(kPageUnitsPerMm))
            : FormatSize("%.1f x %.1f in.", m_width / double(kPageUnitsPerInch), m_height / double(kPageUnitsPerInch));
    std::string paper;
    switch (m_paperKind) {
        case kPaperA4:
            paper = " (A4, ";
            break;
        case kPaperLetter:
            paper = " (Letter, ";
            break;
        case kPaperLegal:
            paper = " (Legal, ";
            break;
        default:
            paper = " (";
            break;
    }
    paper += OrientationText(m_orientation);
    // Custom and unset papers open the bracket without a name. If there is no orientation either,
    // the bracket is empty and the size stands alone.
    return paper == " ()" ? text : text + paper;
}

void CPageTemplate::Write(CDizWriteStream& out) const {
    // Field order and widths are the file format and must match Read. Margins are written in 32
    // bits and all four adjustments follow, so the record reads back in full only when the
    // stream's version is at least kPageTemplateSideAdjustmentsVersion.
    out.WriteBE(static_cast<std::uint32_t>(m_width), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_height), 4);
    for (std::int32_t margin : {m_margins.top, m_margins.bottom, m_margins.left, m_margins.right})
        out.WriteBE(static_cast<std::uint32_t>(margin), 4);
    out.WriteBE(static_cast<std::uint32_t>(m_paperKind), 1);
    out.WriteBE(static_cast<std::uint32_t>(m_orientation), 1);
    out.WriteString(m_name, kTextCodeUtf8);
    out.WriteBE(static_cast<std::uint32_t>(m_pageRole), 1);
    for (std::int32_t adjustment : {m_adjustments.top, m_adjustments.bottom, m_adjustments.left, m_adjustments.right})
        out.WriteBE(static_cast<std::uint32_t>(adjustment), 4);
}

bool CPageTemplate::Read(CDizReadStream& in, bool legacyGate) {
    // Reading into a copy keeps a short stream from leaving this template half filled. Adjustments
    // that an older record lacks keep the values they have here.
    CPageTemplate read = *this;
    read.m_width = ReadInt32(in);
    read.m_height = ReadInt32(in);
    // Both conditions matter: without the gate even an old stream is read with 32-bit margins and
    // at least two adjustments.
    const bool narrow = legacyGate && in.GetVersion() < kPageTemplateWideMarginsVersion;
    for (std::int32_t* margin :
         {&read.m_margins.top, &read.m_margins.bottom, &read.m_margins.left, &read.m_margins.right})
        *margin = narrow ? static_cast<std::int32_t>(in.ReadBE(2)) : ReadInt32(in);
    read.m_paperKind = static_cast<std::int32_t>(in.ReadBE(1));
    read.m_orientation = static_cast<std::int32_t>(in.ReadBE(1));
    read.m_name = in.ReadString(kTextCodeUtf8);
    read.m_pageRole = static_cast<std::int32_t>(in.ReadBE(1));
    // A narrow record ends at the role; a wide one goes on with two adjustments before version 578
    // and four from then on.
    if (!narrow) {
        read.m_adjustments.top = ReadInt32(in);
        read.m_adjustments.bottom = ReadInt32(in);
        if (in.GetVersion() >= kPageTemplateSideAdjustmentsVersion) {
            read.m_adjustments.left = ReadInt32(in);
            read.m_adjustments.right = ReadInt32(in);
        }
    }
    if (in.IsDamaged())
        return false;
    *this = std::move(read);
    return true;
}

bool CPageTemplate::ReadLegacy(CDizReadStream& in, int& resolution) {
    std::uint32_t values[11];
    // Values 0, 2 and 4 go unused below but must still be read, so that the stream ends up just
    // past the record.
    for (std::uint32_t& value : values)
        value = in.ReadBE(2);
    const std::uint32_t dotsPerInch = values[3];
    // A resolution of 0 can only come from a damaged file; the page can't be sized from it.
    if (in.IsDamaged() || dotsPerInch == 0)
        return false;
    const auto length = [dotsPerInch](std::uint32_t pixels) {
        // The largest product of a 16-bit length is 65535 * 9144 = 599252040, so 32 bits are
        // enough before and after the division.
        return static_cast<std::int32_t>(pixels * static_cast<std::uint32_t>(kPageUnitsPerInch) / dotsPerInch);
    };
    // Fields change only from here on, after the last way to fail. Paper kind, name, adjustments
    // and role are not set and stay as they were.
    m_orientation = static_cast<std::int32_t>(values[1]);
    m_width = length(values[5]);
    m_height = length(values[6]);
    m_margins = {length(values[7]), length(values[8]), length(values[9]), length(values[10])};
    resolution = static_cast<int>(dotsPerInch);
    return true;
}

}  // namespace corv
