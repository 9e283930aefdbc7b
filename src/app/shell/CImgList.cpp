/*
 * Keeps the image-to-page assignments of a score while the user edits them. LoadImageFile turns a
 * file into one entry per page in m_images, and Associate moves such an entry into a page record
 * of the opener's list. That list is held by reference, so each change shows there at once, with
 * no separate step to apply or undo it.
 */
#include "app/shell/CImgList.h"

#include "app/shell/RecognitionPageList.h"
#include "imaging/CGear.h"
#include "settings/FolderPaths.h"

#include <cstdio>

namespace corv {

void CImgList::AddTail(std::string path, int page, int pageCount, int part, int pageIndex) {
    m_items.push_back(CImgItem{std::move(path), page, pageCount, part, pageIndex});
}

CAssociateList::CAssociateList(CImgList& records, int partCount, std::filesystem::path pdfFolder,
                               IPdfConversionDialogs* dialogs)
    : m_records(records), m_partCount(partCount), m_pdfFolder(std::move(pdfFolder)), m_pdfDialogs(dialogs) {}

std::string CAssociateList::RowText(int row) const {
    if (row < 0 || row >= m_records.GetCount())
        return {};
    const CImgItem& record = m_records.GetAt(row);
    char text[64];
    if (m_partCount < 2)
        std::snprintf(text, sizeof text, "page %d", record.pageIndex + 1);
    else
        std::snprintf(text, sizeof text, "part %d, page %d", record.part + 1, record.pageIndex + 1);
    return text;
}

std::string CAssociateList::ImageText(const CImgItem& item) {
    if (!item.HasImage())
        return {};
    const std::string name = GetFileNameOfPath(item.path);
    if (item.pageCount == 1)
        return name;
    return name + ", p. " + std::to_string(static_cast<short>(item.page));
}

int CAssociateList::LoadImageFile(const std::string& path) {
    std::string pages = path;
    if (IsPdfPath(path) && !ConvertPdfForPages(path, m_pdfFolder, m_pdfDialogs, pages))
        return 0;
    int count = 0;
    if (CountFilePages(pages, count) != kGearOk || count <= 0)
        return 0;
    // Image pages count from 1, unlike the zero-based pageIndex of a score page. Every entry
    // repeats the file's page count, which ImageText needs to decide whether to name the page; a
    // three-page file adds pages 1, 2 and 3, each with pageCount 3.
    for (int page = 1; page <= count; ++page)
        m_images.push_back(CImgItem{pages, page, count, 0, 0});
    return count;
}

int CAssociateList::Associate(int image, int row) {
    if (image < 0 || image >= static_cast<int>(m_images.size()) || row < 0 || row >= m_records.GetCount())
        return -1;
    const CImgItem& entry = m_images[static_cast<std::size_t>(image)];
    CImgItem& record = m_records.GetAt(row);
    record.path = entry.path;
    record.page = entry.page;
    record.pageCount = entry.pageCount;
    // `entry` refers into m_images, so its fields must be copied before this erase. Later entries
    // move down by one, which makes image indexes held by a caller stale.
    m_images.erase(m_images.begin() + image);
    return row + 1 < m_records.GetCount() ? row + 1 : row;
}

void CAssociateList::Disassociate() {
    for (int row = 0; row < m_records.GetCount(); ++row) {
        CImgItem& record = m_records.GetAt(row);
        record.path.clear();
        record.page = 0;
        record.pageCount = 0;
    }
}

}  // namespace corv
