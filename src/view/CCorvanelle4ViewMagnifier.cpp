// The score view's side of the Scan View window (the magnifier): the view registers with it, tells it where the
// pointer lies on the scanned page, and paints the scan around that point when the window asks.

#include "view/CCorvanelle4View.h"

#include "app/shell/CZoomWnd.h"
#include "editor/CScoreEditor.h"
#include "imaging/RasterImage.h"
#include "model/CPart.h"
#include "platform/gdi/CDeviceContext.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace corv {

namespace {

// The magnifier's option bits: any of the first shows the scan, the second follows the pointer.
constexpr int kShowsScan = 0xFF00;
constexpr int kFollowsPointer = 0x10000;
// A bilevel scan's two colours in the window.
constexpr std::uint32_t kScanInk = 0xFF000000;
constexpr std::uint32_t kScanPaper = 0xFFFFFFC0;

// Whether any pixel of the box [x0, x1) x [y0, y1) of a page in recognition form (set bits paper) is ink.
bool HasInk(const RasterImage& image, int width, int height, int x0, int y0, int x1, int y1) {
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    for (int y = std::max(y0, 0); y < y1; ++y) {
        const std::uint8_t* row = GetImageRow(image, y);
        for (int x = std::max(x0, 0); x < x1; ++x)
            if (((row[x >> 3] >> (7 - (x & 7))) & 1) == 0)
                return true;
    }
    return false;
}

}  // namespace

// The magnifier keeps its clients as weak references; the view's lives as long as the view.
class CCorvanelle4View::CMagnifierClient : public IScanViewClient {
public:
    explicit CMagnifierClient(CCorvanelle4View& view) : m_view(view) {}
    bool OnZoomErase(CDeviceContext&, int value) override { return m_view.OnZoomErase(value != 0); }
    void OnZoomPaint(CDeviceContext& dc, int value) override { m_view.OnZoomPaint(&dc, value != 0); }
    // The window asks its view to hide it (the Show command); a view that has no such command hides it itself,
    // so that the window's close button always works.
    void PostCommand(int command) override {
        QTimer::singleShot(0, &m_view, [view = &m_view, command] {
            CZoomWnd* magnifier = view->m_services.magnifier;
            if (!view->OnCommand(command) && command == kCmdToggleScanView && magnifier != nullptr &&
                magnifier->Window() != nullptr)
                magnifier->Window()->Hide();
        });
    }

private:
    CCorvanelle4View& m_view;
};

void CCorvanelle4View::AttachToMagnifier() {
    if (m_services.magnifier == nullptr)
        return;
    m_services.magnifier->CreateWindowIfNeeded();
    if (!m_magnifierClient)
        m_magnifierClient = std::make_shared<CMagnifierClient>(*this);
    m_services.magnifier->AddClient(m_magnifierClient);
}

void CCorvanelle4View::DetachFromMagnifier() {
    if (m_services.magnifier == nullptr || !m_magnifierClient)
        return;
    m_services.magnifier->RemoveClient(m_magnifierClient.get());
    m_magnifierClient.reset();
    m_services.magnifier->SetImage(nullptr, 0);
    m_services.magnifier->Refresh(nullptr, 0, true);
}

bool CCorvanelle4View::IsMagnifierVisible() const {
    const CZoomWnd* magnifier = m_services.magnifier;
    return magnifier != nullptr && magnifier->Window() != nullptr && magnifier->Window()->IsVisible();
}

void CCorvanelle4View::MagnifierFollows(CPoint point) {
    CZoomWnd* magnifier = m_services.magnifier;
    if (!m_editor || !IsMagnifierVisible() || (magnifier->Flags() & kFollowsPointer) == 0)
        return;
    magnifier->BringClientToFront(m_magnifierClient.get());
    int page = -1;
    const CPoint onScan = m_editor->MapToSourceImage(point, page);
    if (page < 0) {
        m_magnifierPage = -1;
        magnifier->SetImage(nullptr, 0);
        magnifier->Refresh(nullptr, 0, true);
        return;
    }
    const bool otherPage = page != m_magnifierPage;
    m_magnifierPage = page;
    magnifier->Refresh(&onScan, otherPage ? 0 : 1, otherPage);
}

bool CCorvanelle4View::OnZoomErase(bool) {
    const CZoomWnd* magnifier = m_services.magnifier;
    return IsMagnifierVisible() && (magnifier->Flags() & kShowsScan) != 0 && m_magnifierPage >= 0 &&
           magnifier->PageHolder().Image() != nullptr;
}

bool CCorvanelle4View::OnZoomPaint(CDeviceContext* dc, bool) {
    if (m_dragging)
        return false;
    CZoomWnd* magnifier = m_services.magnifier;
    if (dc == nullptr || !m_editor || !IsMagnifierVisible() || (magnifier->Flags() & kShowsScan) == 0)
        return m_editor != nullptr;
    const CPart* part = m_editor->ResyncAndGetCurrent();
    std::string path;
    int pageInFile = 0;
    if (part == nullptr || m_magnifierPage < 0 || !part->GetPageImage(m_magnifierPage, path, pageInFile))
        return true;
    magnifier->SetImage(path.c_str(), pageInFile + 1);
    const RasterImage* scan = magnifier->PageHolder().Image();
    const auto* window = dynamic_cast<const QWidget*>(magnifier->Window());
    if (scan == nullptr || window == nullptr || GetBitsPerPixel(*scan) != 1)
        return true;
    // The scan at the magnifier's step, its centre point in the middle of the window (never left of or above the
    // scan's corner); a shown pixel is ink when any scan pixel it covers is.
    const int width = window->width();
    const int height = window->height();
    const int step = 100 / std::max(1, magnifier->GetZoomPercent());
    const CPoint centre = magnifier->Centre();
    const int left = std::max(0, centre.x / step - width / 2);
    const int top = std::max(0, centre.y / step - height / 2);
    const int scanWidth = GetImageWidth(*scan);
    const int scanHeight = GetImageHeight(*scan);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kScanPaper);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int sx = (left + x) * step;
            const int sy = (top + y) * step;
            if (HasInk(*scan, scanWidth, scanHeight, sx, sy, sx + step, sy + step))
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                    kScanInk;
        }
    const CBitmapView view{width, height, width, std::span<const std::uint32_t>(pixels)};
    dc->StretchBitmap({0, 0, width, height}, view, {0, 0, width, height});
    return true;
}

}  // namespace corv
