/*
 * Decides which page template each page of a part gets. Four role slots hold the plain, header,
 * left and right templates, a separate list holds entries for recognised pages, and the layout
 * kind chooses between them in GetTemplateForPage, which hands back copies. Adjust and its
 * wrappers change amounts in the recognised entries, and CenterOnPage adds them when it works out
 * a page. Slots and entries are saved as one block; the running page counter is not.
 */
#include "layout/CPageTemplateList.h"

#include <algorithm>
#include <cassert>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/StringTable.h"

namespace corv {
namespace {

constexpr int kStrRecognizedPage = 90604;
constexpr int kLayoutKindTextIds[] = {46000, 46001, 46002, 46003, 46004, 46032};

// Standard-table rows for (paper kind, orientation): slot 0 (centred), 1 (header page), 2 (left), 3 (right).
constexpr int kStandardRows[2][3][kRoleSlotCount] = {
    {{5, 4, 6, 7}, {1, 0, 2, 3}, {9, 8, 10, 11}},            // portrait: Letter, A4, Legal
    {{17, 16, 18, 19}, {13, 12, 14, 15}, {21, 20, 22, 23}},  // landscape
};

// The smallest template record any version stores: two lengths, four 16-bit margins, paper, orientation, an
// empty string without code byte, role. Bounds the entry count a damaged block may claim.
constexpr int kSmallestTemplateRecord = 4 + 4 + 4 * 2 + 1 + 1 + 2 + 1;

// A bad slot stops a build with asserts; without them it falls to the nearest valid slot, so 7
// becomes 3.
int SlotIndex(int slot) {
    assert(slot >= 0 && slot < kRoleSlotCount && "role slots are 0..3");
    return std::clamp(slot, 0, kRoleSlotCount - 1);
}

}  // namespace

CPageTemplateList::CPageTemplateList(std::int32_t paperKind, std::int32_t orientation)
    : m_paperKind(paperKind), m_orientation(orientation) {
    InitDefaults(paperKind, orientation);
}

void CPageTemplateList::InitDefaults(std::int32_t paperKind, std::int32_t orientation) {
    m_layoutKind = kLayoutLooseLeaf;
    m_paperKind = paperKind;
    m_orientation = orientation;
    const bool standardPaper = paperKind == kPaperLetter || paperKind == kPaperA4 || paperKind == kPaperLegal;
    const bool standardOrientation = orientation == kPortrait || orientation == kLandscape;
    // Other values would index outside kStandardRows. They are still recorded above, but the slots
    // keep their present templates.
    if (!standardPaper || !standardOrientation)
        return;
    for (int slot = 0; slot < kRoleSlotCount; ++slot)
        m_slots[slot].SetStandard(kStandardRows[orientation][paperKind][slot]);
}

void CPageTemplateList::SetTemplate(int slot, const CPageTemplate& pageTemplate) {
    CPageTemplate& target = m_slots[SlotIndex(slot)];
    target = pageTemplate;
    // The copy brought the source's role along; the slot number, which equals the role constant,
    // replaces it.
    target.SetPageRole(SlotIndex(slot));
}

const CPageTemplate& CPageTemplateList::GetTemplate(int slot) const {
    return m_slots[SlotIndex(slot)];
}

const CPageTemplate& CPageTemplateList::PageEntry(int pageIndex) const {
    // The list must not be empty, since the upper bound would then be -1; callers check first.
    // With three entries, page 5 gets entry 2, the last one.
    const int last = static_cast<int>(m_pages.size()) - 1;
    return m_pages[static_cast<std::size_t>(std::clamp(pageIndex, 0, last))];
}

CPageTemplate CPageTemplateList::CenterOnPage(int pageIndex) const {
    CPageTemplate page = PageEntry(pageIndex);
    // Size first, paper second: SetWidth and SetHeight centre the recognised content area on the new paper.
    const std::int32_t shortSide = CPageTemplate::ShortSide(m_paperKind);
    const std::int32_t longSide = CPageTemplate::LongSide(m_paperKind);
    if (m_orientation == kLandscape) {
        page.SetHeight(shortSide);
        page.SetWidth(longSide);
    } else {
        page.SetWidth(shortSide);
        page.SetHeight(longSide);
    }
    // SetPaper leaves lengths and margins as they are by now. The adjustments go last because
    // centring would overwrite them: a left margin of 3510 with an adjustment of 360 ends as 3870.
    page.SetPaper(m_paperKind, m_orientation);
    page.ApplyAdjustments();
    return page;
}

CPageTemplate CPageTemplateList::GetTemplateForPage(int pageIndex) const {
    // Page indexes start at 0. Facing layouts put page 0 on the left; with a header page in front
    // the sides swap, so page 1 is left and page 2 right. The two kinds that use recognised
    // entries fall back to the plain slot when there are none.
    const bool even = pageIndex % 2 == 0;
    switch (m_layoutKind) {
        case kLayoutFromRecognition:
            return m_pages.empty() ? m_slots[kRolePlain] : PageEntry(pageIndex);
        case kLayoutLooseLeaf:
            return m_slots[kRolePlain];
        case kLayoutLooseLeafWithHeader:
            return m_slots[pageIndex == 0 ? kRoleHeader : kRolePlain];
        case kLayoutFacing:
            return m_slots[even ? kRoleLeft : kRoleRight];
        case kLayoutFacingWithHeader:
            if (pageIndex == 0)
                return m_slots[kRoleHeader];
            return m_slots[even ? kRoleRight : kRoleLeft];
        case kLayoutCenterOnPage:
            return m_pages.empty() ? m_slots[kRolePlain] : CenterOnPage(pageIndex);
        default:
            return CPageTemplate();
    }
}

CPageTemplate CPageTemplateList::NextPageTemplate() {
    // The counter moves on with each call, so calls must follow page order; GetTemplateForPage
    // looks without advancing.
    return GetTemplateForPage(m_pageCounter++);
}

void CPageTemplateList::AddRecognizedPage(CPageTemplate pageTemplate) {
    std::string name(GetString(kStrRecognizedPage));
    const auto at = name.find("%i");
    // The number is one-based, taken before the entry is added. A string without the placeholder
    // is used as it is.
    if (at != std::string::npos)
        name.replace(at, 2, std::to_string(m_pages.size() + 1));
    pageTemplate.SetName(std::move(name));
    m_pages.push_back(std::move(pageTemplate));
}

void CPageTemplateList::EnsureEntry(int index) {
    if (m_pages.empty())
        return;
    // New entries copy the last one, adjustments included: with 2 entries, index 4 adds 3 copies.
    while (static_cast<int>(m_pages.size()) <= index)
        m_pages.push_back(m_pages.back());
}

int CPageTemplateList::Adjust(int index, std::int32_t delta, std::int32_t TPageMargins::*edge) {
    // Returns 0 when nothing was changed, otherwise the entry count, which may have grown to index
    // + 1.
    if (m_pages.empty() || index < 0)
        return 0;
    EnsureEntry(index);
    std::int32_t& adjustment = m_pages[static_cast<std::size_t>(index)].Adjustments().*edge;
    adjustment = static_cast<std::int32_t>(static_cast<std::int64_t>(adjustment) + delta);
    return static_cast<int>(m_pages.size());
}

int CPageTemplateList::AdjustTop(int index, std::int32_t delta) {
    return Adjust(index, delta, &TPageMargins::top);
}
int CPageTemplateList::AdjustBottom(int index, std::int32_t delta) {
    return Adjust(index, delta, &TPageMargins::bottom);
}
int CPageTemplateList::AdjustLeft(int index, std::int32_t delta) {
    return Adjust(index, delta, &TPageMargins::left);
}
int CPageTemplateList::AdjustRight(int index, std::int32_t delta) {
    return Adjust(index, delta, &TPageMargins::right);
}

void CPageTemplateList::AppendList(const CPageTemplateList& other) {
    // A copy first: the other block may be this one.
    const std::vector<CPageTemplate> entries = other.m_pages;
    // Only the recognised entries are taken over, with the names they already carry; slots, layout
    // kind and paper stay.
    m_pages.insert(m_pages.end(), entries.begin(), entries.end());
}

void CPageTemplateList::ScaleAll(int percent) {
    for (CPageTemplate& page : m_pages)
        page.Scale(percent);
    for (CPageTemplate& slot : m_slots)
        slot.Scale(percent);
}

// The slots are not rebuilt, unlike in InitDefaults; the stored pair takes effect in CenterOnPage.
void CPageTemplateList::SetPaper(std::int32_t paperKind, std::int32_t orientation) {
    m_paperKind = paperKind;
    m_orientation = orientation;
}

int CPageTemplateList::LayoutKindTextId(std::int32_t kind) {
    return kind >= 0 && kind < static_cast<std::int32_t>(std::size(kLayoutKindTextIds)) ? kLayoutKindTextIds[kind] : 0;
}

void CPageTemplateList::Write(CDizWriteStream& out) const {
    out.WriteBE(static_cast<std::uint32_t>(m_layoutKind), 2);
    out.WriteBE(static_cast<std::uint32_t>(m_paperKind), 2);
    out.WriteBE(static_cast<std::uint32_t>(m_orientation), 2);
    for (const CPageTemplate& slot : m_slots)
        slot.Write(out);
    out.WriteBE(static_cast<std::uint32_t>(m_pages.size()), 4);
    for (const CPageTemplate& page : m_pages)
        page.Write(out);
}

bool CPageTemplateList::Read(CDizReadStream& in) {
    CPageTemplateList read = *this;
    read.m_layoutKind = static_cast<std::int32_t>(in.ReadBE(2));
    read.m_paperKind = static_cast<std::int32_t>(in.ReadBE(2));
    read.m_orientation = static_cast<std::int32_t>(in.ReadBE(2));
    // The slots' own results are not looked at, because the damage checks below cover them while
    // this object is still untouched.
    for (CPageTemplate& slot : read.m_slots)
        slot.Read(in, true);
    const std::uint32_t count = in.ReadBE(4);
    // A count no stream of this size can hold is damage; refusing it keeps a corrupted count from asking for
    // gigabytes of templates.
    const auto left = static_cast<std::uint32_t>(in.Size() - in.Position());
    if (in.IsDamaged() || count > left / kSmallestTemplateRecord) {
        // Marking the stream lets code that checks only the stream see the failure too. With 100
        // bytes left, a count above 4 is refused.
        in.MarkDamaged();
        return false;
    }
    // Entries start as default templates, so adjustments that older records lack are 0.
    read.m_pages.assign(count, CPageTemplate());
    for (CPageTemplate& page : read.m_pages)
        page.Read(in, true);
    if (in.IsDamaged())
        return false;
    *this = std::move(read);
    return true;
}

}  // namespace corv
