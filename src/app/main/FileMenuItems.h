#pragma once
// The File menu's items of recognition, scanning and the CD writer (handled in CCorvanelle4AppCdWriter.cpp and
// CCorvanelle4AppScan.cpp).

namespace corv {

class CCommandRouter;

}  // namespace corv

class QMenu;

namespace corv {

void AddRecognitionScanAndCdWriterItems(CCommandRouter& router, QMenu& file);

}  // namespace corv
