/*
 * Holds the state behind a page setup dialog and turns selections into changes of a template set
 * and a layout library. InitDialog has to run first: it loads the library and derives kind, paper
 * and orientation from the set. A change of those three is followed by FillLists, which rebuilds
 * the descriptions in m_items and resets the selections, since these are positions in that list.
 * FindInLibrary leads from a description back to its layout. Library edits stay in memory until
 * OnOk, which writes the chosen layouts into the set and saves the library.
 */
#include "app/shell/CDialogDocumentPageSetup.h"

#include <algorithm>

#include "base/StringTable.h"

namespace corv {
namespace {

constexpr int kStrNewLayout = 46034;
constexpr int kStrRemoveQuestion = 46026;

// The two kinds excluded here take no layout from the library, so FillLists leaves their list
// empty.
bool UsesLibrary(std::int32_t kind) {
    return kind != kLayoutFromRecognition && kind != kLayoutCenterOnPage;
}

}  // namespace

CDialogDocumentPageSetup::CDialogDocumentPageSetup(std::filesystem::path libraryPath, bool metricUnits,
                                                   std::int32_t defaultPaper, std::int32_t defaultOrientation)
    : m_libraryPath(std::move(libraryPath)),
      m_metric(metricUnits),
      m_defaultPaper(defaultPaper),
      m_defaultOrientation(defaultOrientation) {}

std::string CDialogDocumentPageSetup::LayoutKindText(std::int32_t kind) {
    // The separator is no layout kind, so it is answered before a text id is looked up.
    if (kind == kSeparator)
        return "----- Custom Layouts -----";
    return std::string(GetString(CPageTemplateList::LayoutKindTextId(kind)));
}

std::string CDialogDocumentPageSetup::PaperText(std::int32_t paper) {
    switch (paper) {
        case kPaperA4:
            return "A4 (210 x 297 mm)";
        case kPaperLetter:
            return "Letter (8.5 x 11 in.)";
        case kPaperLegal:
            return "Legal (8.5 x 14 in.)";
        default:
            return "Custom";
    }
}

std::string CDialogDocumentPageSetup::OrientationText(std::int32_t orientation) {
    return orientation == kLandscape ? "Landscape" : "Portrait";
}

std::string CDialogDocumentPageSetup::LibraryCaption() const {
    if (m_paper == kPaperCustom)
        return "Available Custom Layouts";
    return "Available " + PaperText(m_paper) + " Layouts";
}

std::vector<std::int32_t> CDialogDocumentPageSetup::Papers() const {
    if (m_kind == kLayoutFromRecognition)
        return {};
    // Centring offers no custom paper; SelectLayoutKind replaces one that is still selected when
    // this kind is chosen.
    if (m_kind == kLayoutCenterOnPage)
        return {kPaperA4, kPaperLetter, kPaperLegal};
    return {kPaperA4, kPaperLetter, kPaperLegal, kPaperCustom};
}

std::vector<std::int32_t> CDialogDocumentPageSetup::Orientations() const {
    if (m_kind == kLayoutFromRecognition)
        return {};
    return {kPortrait, kLandscape};
}

void CDialogDocumentPageSetup::InitDialog() {
    m_kinds.clear();
    // Without pages the list starts at kLayoutLooseLeaf, which then becomes the fallback taken
    // from front().
    if (!m_set.GetPages().empty())
        m_kinds = {kLayoutFromRecognition, kLayoutCenterOnPage, kSeparator};
    for (std::int32_t kind : {kLayoutLooseLeaf, kLayoutLooseLeafWithHeader, kLayoutFacing, kLayoutFacingWithHeader})
        m_kinds.push_back(kind);
    m_kind = std::find(m_kinds.begin(), m_kinds.end(), m_set.GetLayoutKind()) != m_kinds.end() ? m_set.GetLayoutKind()
                                                                                               : m_kinds.front();
    // The range test relies on the paper codes running from kPaperLetter up to kPaperCustom; a
    // value outside counts as unset.
    m_paper = m_set.GetPaperKind() >= kPaperLetter && m_set.GetPaperKind() <= kPaperCustom ? m_set.GetPaperKind()
                                                                                           : m_defaultPaper;
    if (m_kind == kLayoutCenterOnPage && m_paper == kPaperCustom)
        m_paper = m_defaultPaper;
    m_orientation = m_set.GetOrientation() == kPortrait || m_set.GetOrientation() == kLandscape ? m_set.GetOrientation()
                                                                                                : m_defaultOrientation;

    m_libraryFile = LoadPageLayoutLibrary(m_libraryPath, m_library);
    // This needs the loaded library and the final paper and orientation. It also sets the
    // preselection that the loop below overwrites, so it can't move behind that loop.
    FillLists();
    // The set's own layouts, where the list has them; a box whose layout is not listed shows none.
    for (int slot = 0; slot < kRoleSlotCount; ++slot) {
        const std::string description = m_set.GetTemplate(slot).GetDescription(m_metric);
        const auto found = std::find(m_items.begin(), m_items.end(), description);
        m_slotSelection[static_cast<std::size_t>(slot)] =
            found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
    }
}

void CDialogDocumentPageSetup::FillLists() {
    m_items.clear();
    // Old positions mean nothing in a rebuilt list, so they are cleared even when the early return
    // leaves it empty.
    m_librarySelection = -1;
    m_slotSelection.fill(-1);
    if (!UsesLibrary(m_kind))
        return;
    for (const CPageTemplate& layout : m_library) {
        if (layout.GetPaperKind() != m_paper || layout.GetOrientation() != m_orientation)
            continue;
        // Layouts with equal descriptions are one entry.
        const std::string description = layout.GetDescription(m_metric);
        if (std::find(m_items.begin(), m_items.end(), description) == m_items.end())
            m_items.push_back(description);
    }
    // Front, centre, left and right preselect the items at positions 0, 1, 2 and 3 (else the first).
    const int count = static_cast<int>(m_items.size());
    constexpr std::array<int, kRoleSlotCount> kPreselected = {1, 0, 2, 3};  // by slot: centre, front, left, right
    for (int slot = 0; slot < kRoleSlotCount; ++slot) {
        const int position = kPreselected[static_cast<std::size_t>(slot)];
        // With two items the slots get 1, 0, 0 and 0: positions 2 and 3 don't exist and fall back
        // to the first item. An empty list gives -1 throughout.
        m_slotSelection[static_cast<std::size_t>(slot)] = count == 0 ? -1 : position < count ? position : 0;
    }
}

void CDialogDocumentPageSetup::SelectLayoutKind(std::int32_t kind) {
    // The separator is itself an entry of m_kinds, so the search alone would accept it.
    if (kind == kSeparator || std::find(m_kinds.begin(), m_kinds.end(), kind) == m_kinds.end())
        kind = m_kinds.front();
    m_kind = kind;
    // The default paper may be custom too, which centring doesn't offer; Letter is then the last
    // resort.
    if (kind == kLayoutCenterOnPage && m_paper == kPaperCustom)
        m_paper = m_defaultPaper == kPaperCustom ? kPaperLetter : m_defaultPaper;
    FillLists();
}

void CDialogDocumentPageSetup::SelectPaper(std::int32_t paper) {
    // Only papers offered for the current kind are accepted. For kLayoutFromRecognition that list
    // is empty, so the call changes nothing.
    const std::vector<std::int32_t> papers = Papers();
    if (std::find(papers.begin(), papers.end(), paper) == papers.end())
        return;
    m_paper = paper;
    FillLists();
}

void CDialogDocumentPageSetup::SelectOrientation(std::int32_t orientation) {
    if (orientation != kPortrait && orientation != kLandscape)
        return;
    m_orientation = orientation;
    FillLists();
}

// A hidden slot still keeps a selection; OnOk asks this method so that such a choice doesn't reach
// the set.
bool CDialogDocumentPageSetup::SlotShown(int slot) const {
    switch (m_kind) {
        case kLayoutLooseLeaf:
            return slot == kRolePlain;
        case kLayoutLooseLeafWithHeader:
            return slot == kRolePlain || slot == kRoleHeader;
        case kLayoutFacing:
            return slot == kRoleLeft || slot == kRoleRight;
        case kLayoutFacingWithHeader:
            return slot == kRoleHeader || slot == kRoleLeft || slot == kRoleRight;
        default:
            return false;
    }
}

void CDialogDocumentPageSetup::SelectSlotItem(int slot, int item) {
    // Item -1 is valid and means no layout; an item outside the list leaves the old choice in
    // place.
    if (slot < 0 || slot >= kRoleSlotCount || item < -1 || item >= static_cast<int>(m_items.size()))
        return;
    m_slotSelection[static_cast<std::size_t>(slot)] = item;
}

bool CDialogDocumentPageSetup::LibraryEnabled() const {
    return UsesLibrary(m_kind);
}

void CDialogDocumentPageSetup::SelectLibraryItem(int item) {
    // Unlike in SelectSlotItem, a position out of range clears the selection here.
    m_librarySelection = item >= 0 && item < static_cast<int>(m_items.size()) ? item : -1;
}

bool CDialogDocumentPageSetup::CanEditOrRemove() const {
    if (!LibraryEnabled() || m_librarySelection < 0)
        return false;
    // The rule goes by position in the filtered list, so it depends on the order of m_library: on
    // a standard paper, position 4 is the first that can be changed.
    return m_librarySelection >= 4 || m_paper == kPaperCustom;
}

bool CDialogDocumentPageSetup::CanAdd() const {
    return LibraryEnabled() && m_library.size() < kMaxLibraryLayouts;
}

// When several layouts share a description, the first in library order is returned. The texts
// match those in m_items because both are built with m_metric.
int CDialogDocumentPageSetup::FindInLibrary(const std::string& description) const {
    for (std::size_t i = 0; i < m_library.size(); ++i) {
        if (m_library[i].GetDescription(m_metric) == description)
            return static_cast<int>(i);
    }
    return -1;
}

void CDialogDocumentPageSetup::Add(const TLayoutEditor& editor) {
    if (!CanAdd())
        return;
    CPageTemplate layout;
    layout.SetPaper(m_paper, m_orientation);
    layout.SetName(std::string(GetString(kStrNewLayout)));
    if (editor(layout)) {
        m_library.push_back(layout);
        // The dialog follows the paper and orientation the editor returned; otherwise the filter
        // in FillLists could hide the new layout.
        m_paper = layout.GetPaperKind();
        m_orientation = layout.GetOrientation();
    }
    // This runs after a cancelled editor too, so the library selection is dropped and the page
    // boxes return to their preselection in either case.
    FillLists();
}

void CDialogDocumentPageSetup::Edit(const TLayoutEditor& editor) {
    if (!CanEditOrRemove())
        return;
    // CanEditOrRemove has ruled out -1, and SelectLibraryItem and FillLists keep the selection
    // within m_items, so the index is valid.
    const int index = FindInLibrary(m_items[static_cast<std::size_t>(m_librarySelection)]);
    if (index < 0)
        return;
    // The editor works on a copy, so cancelling leaves the library entry as it was.
    CPageTemplate copy = m_library[static_cast<std::size_t>(index)];
    if (editor(copy)) {
        m_paper = copy.GetPaperKind();
        m_orientation = copy.GetOrientation();
        m_library[static_cast<std::size_t>(index)] = copy;
    }
    FillLists();
}

void CDialogDocumentPageSetup::Remove(const TConfirm& confirm) {
    if (!CanEditOrRemove())
        return;
    const std::string description = m_items[static_cast<std::size_t>(m_librarySelection)];
    const int index = FindInLibrary(description);
    if (index >= 0) {
        std::string question(GetString(kStrRemoveQuestion));
        // The description is inserted as plain text, so a percent sign inside a layout's name has
        // no effect. A question without the mark is asked unchanged.
        const std::size_t at = question.find("%s");
        if (at != std::string::npos)
            question.replace(at, 2, description);
        if (confirm(question)) {
            // This has to be a copy: erase_if moves elements of m_library while the predicate is
            // still comparing with it.
            const CPageTemplate removed = m_library[static_cast<std::size_t>(index)];
            std::erase_if(m_library, [&removed](const CPageTemplate& layout) {
                // Adjustments are compared in addition to ==, so a layout that differs only there
                // stays, while each full duplicate goes along with the chosen one.
                return layout == removed && layout.GetAdjustments() == removed.GetAdjustments();
            });
        }
    }
    FillLists();
}

bool CDialogDocumentPageSetup::OnOk(std::string* error) {
    // The chosen layouts of the shown boxes; a description the library lacks stops here.
    bool complete = true;
    for (int slot : {kRoleHeader, kRolePlain, kRoleLeft, kRoleRight}) {
        const int item = m_slotSelection[static_cast<std::size_t>(slot)];
        // A hidden box, or one without a choice, leaves the set's layout for that slot as it was.
        if (!SlotShown(slot) || item < 0)
            continue;
        const int index = FindInLibrary(m_items[static_cast<std::size_t>(item)]);
        if (index < 0) {
            complete = false;
            break;
        }
        m_set.SetTemplate(slot, m_library[static_cast<std::size_t>(index)]);
    }
    if (complete) {
        m_set.SetLayoutKind(m_kind);
        // The recognition kind offers no paper or orientation, so the set keeps its own.
        if (m_kind != kLayoutFromRecognition)
            m_set.SetPaper(m_paper, m_orientation);
    }
    m_keptAside.clear();
    std::error_code ignored;
    // The error code is dropped because the save below reports its own failure.
    std::filesystem::create_directories(m_libraryPath.parent_path(), ignored);
    if (!SavePageLayoutLibrary(m_libraryPath, m_library, m_libraryFile == ELibraryFile::Unreadable, error,
                               &m_keptAside))
        return false;
    // The file now holds this library, so a second save after Apply no longer treats it as
    // unreadable.
    m_libraryFile = ELibraryFile::Read;
    return true;
}

bool CDialogDocumentPageSetup::CenterOnPage(std::string* error) {
    // InitDialog must have run on a set that has pages. Without pages this kind isn't in m_kinds,
    // and SelectLayoutKind would take the first kind instead.
    SelectLayoutKind(kLayoutCenterOnPage);
    return OnOk(error);
}

}  // namespace corv
