#pragma once
// Which page image each page of a score shows, as the Associate Image Files dialog edits it: one page record per
// score page (`CImgItem` in a `CImgList`), and the dialog's list of image pages the user loaded and has not yet
// given to a page. CAssociateList holds both and the dialog's rules; the widget only shows its texts.

#include <filesystem>
#include <string>
#include <vector>

namespace corv {

class IPdfConversionDialogs;

// One page of the score and its image: the image file, the page within it (from 1) and that file's page count
// (0: no image), and the score page's part and page index.
struct CImgItem {
    std::string path;
    int page = 0;
    int pageCount = 0;
    int part = 0;
    int pageIndex = 0;

    bool HasImage() const { return pageCount > 0 && !path.empty(); }
};

// The page records, in score order.
class CImgList {
public:
    void AddTail(std::string path, int page, int pageCount, int part, int pageIndex);
    void RemoveAll() { m_items.clear(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    CImgItem& GetAt(int index) { return m_items[static_cast<std::size_t>(index)]; }
    const CImgItem& GetAt(int index) const { return m_items[static_cast<std::size_t>(index)]; }

private:
    std::vector<CImgItem> m_items;
};

class CAssociateList {
public:
    // `records` (not owned) is the opener's list; `pdfFolder` where PDF files are converted (empty: the user's
    // cache folder).
    CAssociateList(CImgList& records, int partCount, std::filesystem::path pdfFolder = {},
                   IPdfConversionDialogs* dialogs = nullptr);

    // The page list's first column: "page %d", or "part %d, page %d" when the score has two parts or more.
    std::string RowText(int row) const;
    // An image's text: nothing without one, the file name for a one-page file, else "%s, p. %hd".
    static std::string ImageText(const CImgItem& item);

    // Adds one image entry per page of the file (a PDF converted first); answers the entries added, 0 when the
    // file cannot be read or converted.
    int LoadImageFile(const std::string& path);
    const std::vector<CImgItem>& Images() const { return m_images; }
    // Gives image entry `image` to page row `row` (its part and page index stay), removes the entry and answers
    // the row to select next (the one below, the same when it is the last); -1 and nothing changed when either
    // index is out of range.
    int Associate(int image, int row);
    // Every page record loses its image.
    void Disassociate();
    // The entries are freed (OK and Cancel).
    void FreeImages() { m_images.clear(); }

    const CImgList& Records() const { return m_records; }

private:
    CImgList& m_records;
    int m_partCount;
    std::filesystem::path m_pdfFolder;
    IPdfConversionDialogs* m_pdfDialogs;
    std::vector<CImgItem> m_images;
};

}  // namespace corv
