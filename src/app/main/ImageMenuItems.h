#pragma once
// The Edit and View menu items of the page-image window's commands (CCorvanelle4AppImages.cpp).

#include <filesystem>

class QMenu;
class QPagedPaintDevice;

namespace corv {

class CCommandRouter;
class CImageDoc;

// Every page on a page of the device, as large as the printable area allows; false when the device would not
// print.
bool PrintImagePages(const CImageDoc& document, QPagedPaintDevice& device);
// The pages as one PDF file, a page of the page's own size each, written beside `path` and renamed over it.
bool WriteImagePagesAsPdf(const CImageDoc& document, const std::filesystem::path& path);

void AddImageFileItems(CCommandRouter& router, QMenu& file);
void AddImageEditItems(CCommandRouter& router, QMenu& edit);
void AddImageViewItems(CCommandRouter& router, QMenu& view);

}  // namespace corv
