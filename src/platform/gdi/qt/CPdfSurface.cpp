/*
 * Writes a PDF file through a painter on a QPdfWriter; the device context exists only while that
 * painter is active, and its presence is what counts as the file being open.
 */
#include "platform/gdi/qt/CPdfSurface.h"

#include "platform/gdi/qt/CQtDeviceContext.h"
#include "platform/gdi/qt/QtGuiRuntime.h"

#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace corv {

struct CPdfSurface::TState {
    explicit TState(const std::filesystem::path& path) : writer(QString::fromStdString(path.string())) {}
    QPdfWriter writer;
    QPainter painter;
    std::unique_ptr<CQtDeviceContext> dc;
};

CPdfSurface::CPdfSurface(const std::filesystem::path& path, double pageWidthMm, double pageHeightMm, int dotsPerInch) {
    EnsureGuiRuntime();
    m_state = std::make_unique<TState>(path);
    // Size, margins and resolution must be set before begin, which starts the first page with
    // them. Zero margins put pixel 0,0 at the page's corner.
    m_state->writer.setPageSize(QPageSize(QSizeF(pageWidthMm, pageHeightMm), QPageSize::Millimeter));
    m_state->writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    m_state->writer.setResolution(dotsPerInch);
    if (m_state->painter.begin(&m_state->writer))
        m_state->dc = std::make_unique<CQtDeviceContext>(&m_state->painter);
}

CPdfSurface::~CPdfSurface() {
    Finish();
}

bool CPdfSurface::IsOpen() const {
    return m_state->dc != nullptr;
}

CDeviceContext& CPdfSurface::DeviceContext() {
    return *m_state->dc;
}

bool CPdfSurface::NewPage() {
    return IsOpen() && m_state->writer.newPage();
}

bool CPdfSurface::Finish() {
    // After an explicit Finish the destructor's call ends here, so only the first call tells
    // whether writing succeeded.
    if (!IsOpen())
        return false;
    m_state->dc.reset();
    return m_state->painter.end();
}

}  // namespace corv
