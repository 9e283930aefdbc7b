#pragma once
// A part's page-template block: four role templates (plain, header, left and right page), the layout kind that
// says which template each page uses, the document's paper and orientation, and one template per recognised or
// imported source page. Owned by value by its part; the page-setup dialogs and the undo operation that replaces
// a part's templates work on copies. Pagination asks it for the template of each new page in turn.

#include <array>
#include <cstdint>
#include <vector>

#include "layout/CPageTemplate.h"

namespace corv {

class CDizReadStream;
class CDizWriteStream;

constexpr int kRoleSlotCount = 4;

// Layout kinds: which template each page index gets.
constexpr std::int32_t kLayoutFromRecognition = 0;  // the source page's own entry
constexpr std::int32_t kLayoutLooseLeaf = 1;
constexpr std::int32_t kLayoutLooseLeafWithHeader = 2;
constexpr std::int32_t kLayoutFacing = 3;
constexpr std::int32_t kLayoutFacingWithHeader = 4;
constexpr std::int32_t kLayoutCenterOnPage = 5;  // the source page's entry centred on the block's paper

class CPageTemplateList {
public:
    // An empty per-page list and the defaults of InitDefaults for the given paper and orientation (the
    // application's "Default page type" and "Default page orientation" preferences).
    explicit CPageTemplateList(std::int32_t paperKind = kPaperUnset, std::int32_t orientation = kOrientationUnset);

    // Layout kind "Loose Leaf", the given paper and orientation, and for Letter, A4 or Legal in portrait or
    // landscape the four standard role templates of that paper; any other pair leaves the slots as they are.
    void InitDefaults(std::int32_t paperKind, std::int32_t orientation);

    // Copies the template into a slot (0..3) and sets the copy's role to the slot.
    void SetTemplate(int slot, const CPageTemplate& pageTemplate);
    const CPageTemplate& GetTemplate(int slot) const;

    // The template for page index p (0-based) by the layout kind. For the kinds that use the per-page list
    // ("From Recognition", "Center on Page") an empty list hands out slot 0.
    CPageTemplate GetTemplateForPage(int pageIndex) const;
    void ResetPageCounter() { m_pageCounter = 0; }
    // The template of the counter's page; the counter moves on.
    CPageTemplate NextPageTemplate();

    // Appends the template named "Recognized page n", n counting from 1.
    void AddRecognizedPage(CPageTemplate pageTemplate);
    // Appends copies of the last entry until `index` is in the list; does nothing on an empty list.
    void EnsureEntry(int index);
    // Add delta to one adjustment of entry `index` (created by EnsureEntry) and answer the list's size; with an
    // empty list (or a negative index) nothing changes and the answer is 0.
    int AdjustTop(int index, std::int32_t delta);
    int AdjustBottom(int index, std::int32_t delta);
    int AdjustLeft(int index, std::int32_t delta);
    int AdjustRight(int index, std::int32_t delta);
    // Appends copies of the other block's per-page entries.
    void AppendList(const CPageTemplateList& other);
    // Scales every entry and slot (CPageTemplate::Scale).
    void ScaleAll(int percent);

    const std::vector<CPageTemplate>& GetPages() const { return m_pages; }
    std::int32_t GetLayoutKind() const { return m_layoutKind; }
    void SetLayoutKind(std::int32_t kind) { m_layoutKind = kind; }
    std::int32_t GetPaperKind() const { return m_paperKind; }
    std::int32_t GetOrientation() const { return m_orientation; }
    void SetPaper(std::int32_t paperKind, std::int32_t orientation);

    // String-table id of a layout kind's name in the page-setup dialog; 0 for other kinds.
    static int LayoutKindTextId(std::int32_t kind);

    // The block inside the part record; the page counter is not stored.
    void Write(CDizWriteStream& out) const;
    // False when the stream ran out or holds an impossible entry count; the block is then unchanged.
    bool Read(CDizReadStream& in);

private:
    int Adjust(int index, std::int32_t delta, std::int32_t TPageMargins::*edge);
    CPageTemplate CenterOnPage(int pageIndex) const;
    const CPageTemplate& PageEntry(int pageIndex) const;

    std::vector<CPageTemplate> m_pages;
    std::array<CPageTemplate, kRoleSlotCount> m_slots;
    std::int32_t m_pageCounter = 0;
    std::int32_t m_layoutKind = kLayoutLooseLeaf;
    std::int32_t m_paperKind;
    std::int32_t m_orientation;
};

}  // namespace corv
