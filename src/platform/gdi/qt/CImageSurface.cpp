/*
 * Opens a painter on an in-memory picture and wraps it in a device context, so that what is drawn
 * through the context can be read back as pixels or saved as PNG.
 */
#include "platform/gdi/qt/CImageSurface.h"

#include "platform/gdi/qt/CQtDeviceContext.h"
#include "platform/gdi/qt/QtGuiRuntime.h"

#include <QImage>
#include <QPainter>

namespace corv {

struct CImageSurface::TState {
    QImage image;
    QPainter painter;
    std::unique_ptr<CQtDeviceContext> dc;
};

CImageSurface::CImageSurface(int width, int height) : m_state(std::make_unique<TState>()) {
    EnsureGuiRuntime();
    // A QImage with a zero side is null and cannot be painted on, hence at least 1 by 1.
    m_state->image = QImage(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    // A new QImage has undefined pixels.
    m_state->image.fill(Qt::white);
    m_state->painter.begin(&m_state->image);
    m_state->dc = std::make_unique<CQtDeviceContext>(&m_state->painter);
}

CImageSurface::~CImageSurface() {
    // The context points to the painter and the painter works on the image, so they end in this
    // order.
    m_state->dc.reset();
    m_state->painter.end();
}

CDeviceContext& CImageSurface::DeviceContext() {
    return *m_state->dc;
}
int CImageSurface::Width() const {
    return m_state->image.width();
}
int CImageSurface::Height() const {
    return m_state->image.height();
}

ColorRef CImageSurface::Pixel(int x, int y) {
    if (!m_state->image.valid(x, y))
        return 0xFFFFFF;
    const QRgb rgb = m_state->image.pixel(x, y);
    return MakeRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

bool CImageSurface::SavePng(const std::filesystem::path& path) {
    return m_state->image.save(QString::fromStdString(path.string()), "PNG");
}

}  // namespace corv
