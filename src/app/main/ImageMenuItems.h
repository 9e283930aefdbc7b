#pragma once
// The Edit and View menu items of the page-image window's commands (CCorvanelle4AppImages.cpp).

#include <filesystem>
#include <functional>

class QMenu;
class QPagedPaintDevice;
class QPainter;

namespace corv {

class CCommandRouter;
class CImageDoc;

// Every page on a page of the device, as large as the printable area allows; false when the device would not
// print.
bool PrintImagePages(const CImageDoc& document, QPagedPaintDevice& device);
// The same with a painter already begun on the device; `newPage` starts each page after the first.
bool DrawImagePages(const CImageDoc& document, QPainter& painter, const std::function<bool()>& newPage);
// The pages as one PDF file, a page of the page's own size each, written beside `path` and renamed over it.
bool WriteImagePagesAsPdf(const CImageDoc& document, const std::filesystem::path& path);

void AddImageFileItems(CCommandRouter& router, QMenu& file);
void AddImageEditItems(CCommandRouter& router, QMenu& edit);
void AddImageViewItems(CCommandRouter& router, QMenu& view);

}  // namespace corv
