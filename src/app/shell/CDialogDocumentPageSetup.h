#pragma once
// The values and rules of the Document Page Setup dialog, apart from its widget: a copy of a part's page-template
// set (layout kind, paper, orientation and the layouts of the centred, front, left and right page) edited with
// the layouts of the user's page-layout library ("pages.cvp"), which it loads at the start and saves on OK and
// Apply. The widget shows the lists and calls the handlers; the caller copies the set in before and out after.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/PageLayoutLibrary.h"
#include "layout/CPageTemplateList.h"

namespace corv {

class CDialogDocumentPageSetup {
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    static constexpr int kResultApply = 20900;
    // The item of the layout-kind list that only separates the recognised kinds from the others.
    static constexpr std::int32_t kSeparator = -1;

    // The page-layout editor on `layout` (paper, orientation, size and name set); true on OK.
    using TLayoutEditor = std::function<bool(CPageTemplate& layout)>;
    // Asks `question`; true for OK.
    using TConfirm = std::function<bool(const std::string& question)>;

    // `libraryPath`: "pages.cvp"; `metricUnits` picks how custom paper sizes are described; the default paper
    // and orientation (the application's preferences) stand in for a set whose own are unset.
    CDialogDocumentPageSetup(std::filesystem::path libraryPath, bool metricUnits, std::int32_t defaultPaper,
                             std::int32_t defaultOrientation);

    CPageTemplateList& Set() { return m_set; }
    const CPageTemplateList& Set() const { return m_set; }
    void SetPartCount(int parts) { m_partCount = parts; }
    bool ShowsAllPartsBox() const { return m_partCount > 1; }
    bool& AllParts() { return m_allParts; }

    // The start: loads the library, fills the lists and selects the set's values and layouts.
    void InitDialog();

    // The lists as shown: layout kinds (codes, kSeparator between), papers and orientations (codes).
    const std::vector<std::int32_t>& LayoutKinds() const { return m_kinds; }
    std::vector<std::int32_t> Papers() const;
    std::vector<std::int32_t> Orientations() const;
    static std::string LayoutKindText(std::int32_t kind);
    static std::string PaperText(std::int32_t paper);
    static std::string OrientationText(std::int32_t orientation);
    std::string LibraryCaption() const;

    std::int32_t LayoutKind() const { return m_kind; }
    std::int32_t Paper() const { return m_paper; }
    std::int32_t Orientation() const { return m_orientation; }
    void SelectLayoutKind(std::int32_t kind);  // the separator selects the first kind
    void SelectPaper(std::int32_t paper);
    void SelectOrientation(std::int32_t orientation);

    // The library's layouts of the chosen paper and orientation, by description, in library order: the list and
    // the items of the four page boxes.
    const std::vector<std::string>& Items() const { return m_items; }
    // Page boxes by slot (0 centre, 1 front, 2 left, 3 right): shown or hidden, and the chosen item (-1 none).
    bool SlotShown(int slot) const;
    int SlotSelection(int slot) const { return m_slotSelection[static_cast<std::size_t>(slot)]; }
    void SelectSlotItem(int slot, int item);
    // Paper, orientation, the list and its buttons are usable only for the loose-leaf and facing kinds.
    bool LibraryEnabled() const;

    int LibrarySelection() const { return m_librarySelection; }
    void SelectLibraryItem(int item);
    // The standard layouts (the first four of a standard paper) can't be changed or removed.
    bool CanEditOrRemove() const;
    // The library file counts its layouts in one byte.
    bool CanAdd() const;

    // Add, Edit and Remove; the lists are filled again.
    void Add(const TLayoutEditor& editor);
    void Edit(const TLayoutEditor& editor);
    void Remove(const TConfirm& confirm);

    // OK and Apply: the chosen layouts, kind, paper and orientation into the set, then the library saved. False
    // when the save failed (`error` says why; the old file stays).
    bool OnOk(std::string* error = nullptr);
    bool OnApply(std::string* error = nullptr) { return OnOk(error); }
    // For a part with recognised pages: "Center on Page" chosen and OK run, without a window.
    bool CenterOnPage(std::string* error = nullptr);

    const std::vector<CPageTemplate>& Library() const { return m_library; }
    // Where an unreadable library file was kept aside by the last save, else empty.
    const std::filesystem::path& KeptAside() const { return m_keptAside; }

private:
    void FillLists();
    int FindInLibrary(const std::string& description) const;

    std::filesystem::path m_libraryPath;
    bool m_metric;
    std::int32_t m_defaultPaper;
    std::int32_t m_defaultOrientation;
    CPageTemplateList m_set;
    int m_partCount = 1;
    bool m_allParts = false;
    std::vector<CPageTemplate> m_library;
    ELibraryFile m_libraryFile = ELibraryFile::Missing;
    std::filesystem::path m_keptAside;
    std::vector<std::int32_t> m_kinds;
    std::int32_t m_kind = kLayoutLooseLeaf;
    std::int32_t m_paper = kPaperLetter;
    std::int32_t m_orientation = kPortrait;
    std::vector<std::string> m_items;
    std::array<int, kRoleSlotCount> m_slotSelection{-1, -1, -1, -1};
    int m_librarySelection = -1;
};

}  // namespace corv
