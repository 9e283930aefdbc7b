/*
 * Shows a page in one of two ways. SetImage keeps the full page and lets the label show it scaled,
 * while the other Show calls end in ShowThumbnail, whose picture paintEvent draws itself.
 * m_thumbValid chooses between them, and ClearPage switches back to the label. Frame and highlight
 * appear only over a thumbnail. DetectFrame reads the gear copy, so it needs an earlier ShowGear
 * or ShowImage with copy set.
 */
#include "app/ui/CPreviewWnd.h"

#include "imaging/CGear.h"

#include <QPainter>
#include <QPixmap>

namespace corv {

namespace {

// The page as an image Qt reads: the holder keeps it as a device-independent bitmap, so a bitmap file header in
// front of it makes a BMP file in memory.
QImage PageImage(const RasterImage& image) {
    constexpr std::size_t kFileHeader = 14;
    QByteArray file(static_cast<qsizetype>(kFileHeader + image.m_block.size()), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(file.data());
    // Writes the low byte first, as the format wants, whatever the machine's byte order: 0x1234
    // becomes 34 12 00 00.
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    // The offset in the block counts from the block's start, so it grows by the header put in
    // front: 40 becomes 54.
    put32(10, static_cast<std::uint32_t>(kFileHeader + image.m_bitsOffset));
    std::copy(image.m_block.begin(), image.m_block.end(), bytes + kFileHeader);
    return QImage::fromData(file, "BMP");
}

}  // namespace

CPreviewWnd::CPreviewWnd(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setMinimumSize(120, 160);
}

void CPreviewWnd::SetImage(const std::string& path, int page) {
    // Must come before ShowScaled, which does nothing while a thumbnail is valid.
    ClearPage();
    m_path = path;
    m_page = page;
    m_image = QImage();
    if (!path.empty() && page > 0) {
        CGear gear;
        // The decoded image has its own pixels, so the gear may go at the end of this block. A
        // failed load leaves the image null and the label empty.
        if (gear.LoadPage(path, page, nullptr) == kGearOk && gear.Image() != nullptr)
            m_image = PageImage(*gear.Image());
    }
    ShowScaled();
}

void CPreviewWnd::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ShowScaled();
}

void CPreviewWnd::ShowScaled() {
    if (m_thumbValid)
        return;
    if (m_image.isNull()) {
        clear();
        return;
    }
    // Scaling starts from the full page each time, so repeated resizing does not blur the picture
    // further.
    setPixmap(QPixmap::fromImage(m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Drops the thumbnail, its measures and the frame. The label's page, the gear copy and the
// highlight setting stay.
void CPreviewWnd::ClearPage() {
    m_thumbValid = false;
    m_thumbnail = QImage();
    m_imageWidth = 0;
    m_imageHeight = 0;
    m_scale = 1;
    m_frame = {};
    update();
}

bool CPreviewWnd::ShowThumbnail(const RasterImage& image, bool inkIsClear) {
    // The old thumbnail goes first, so a failure cannot leave the previous page on show.
    m_thumbValid = false;
    m_thumbnail = QImage();
    if (!HasImageData(image) || width() <= 0 || height() <= 0) {
        update();
        return false;
    }
    m_imageWidth = GetImageWidth(image);
    m_imageHeight = GetImageHeight(image);
    m_scale = ThumbnailScale(width(), height(), m_imageWidth, m_imageHeight);
    if (GetImageType(image) == IMG_BILEVEL) {
        const CThumbnail thumbnail = MakeBilevelThumbnail(image, m_scale, inkIsClear);
        if (thumbnail.width > 0) {
            QImage picture(thumbnail.width, thumbnail.height, QImage::Format_Grayscale8);
            // QImage pads its rows to four bytes, so a width of 170 takes 172 and the rows must be
            // copied one by one.
            for (int y = 0; y < thumbnail.height; ++y)
                std::copy_n(thumbnail.gray.data() + static_cast<std::size_t>(y) * thumbnail.width, thumbnail.width,
                            picture.scanLine(y));
            m_thumbnail = picture;
        }
    } else {
        const QImage page = PageImage(image);
        // Both sides are divided by the same scale, which keeps the page's shape: 1700 by 2200 at
        // scale 10 gives 170 by 220.
        if (!page.isNull())
            m_thumbnail = page.scaled(m_imageWidth / m_scale, m_imageHeight / m_scale);
    }
    m_thumbValid = !m_thumbnail.isNull();
    clear();
    update();
    return m_thumbValid;
}

bool CPreviewWnd::ShowGear(const CGear& gear, bool copy) {
    m_image = QImage();
    m_frame = {};
    const CGear* shown = &gear;
    if (copy) {
        // The caller may pass the kept copy itself, which needs no copying.
        if (&gear != &m_gear)
            m_gear.CopyFrom(gear);
        m_gear.FitToWindow(width(), height(), nullptr, nullptr);
        m_holdsCopy = true;
        shown = &m_gear;
    }
    if (shown->Image() == nullptr || !ShowThumbnail(*shown->Image(), true)) {
        ClearPage();
        return false;
    }
    return true;
}

bool CPreviewWnd::ShowImage(const RasterImage* image, bool copy) {
    if (image == nullptr || !HasImageData(*image)) {
        ClearPage();
        return false;
    }
    CGear wrapper;
    if (wrapper.SetImage(image) != kGearOk) {
        ClearPage();
        return false;
    }
    // The layout is updated once the image is set and before ShowGear uses or copies the wrapper.
    wrapper.UpdateLayout();
    return ShowGear(wrapper, copy);
}

bool CPreviewWnd::ShowFilePage(const std::string& path, int page) {
    if (path.empty()) {
        ClearPage();
        return false;
    }
    CGear gear;
    if (gear.LoadPage(path, page, nullptr) != kGearOk) {
        ClearPage();
        return false;
    }
    gear.SetColourRange(0, -1, -1);
    // No copy is kept: the thumbnail has its own pixels and outlives the gear.
    return ShowGear(gear, false);
}

bool CPreviewWnd::ShowImageRecord(const RasterImage* image) {
    m_image = QImage();
    m_frame = {};
    if (image == nullptr || !ShowThumbnail(*image, false)) {
        ClearPage();
        return false;
    }
    return true;
}

bool CPreviewWnd::DetectFrame(CEdgeRect& frame) const {
    if (m_gear.Image() == nullptr)
        return false;
    return DetectContentFrame(*m_gear.Image(), m_scale, frame);
}

// The edges are in thumbnail pixels from the thumbnail's top left corner; DrawFrame adds the
// origin.
void CPreviewWnd::SetFrame(const CEdgeRect& frame) {
    m_frame = frame;
    update();
}

void CPreviewWnd::SetHighlight(bool on) {
    m_highlight = on;
    update();
}

QPoint CPreviewWnd::DrawOrigin() const {
    // Centres the thumbnail: 170 pixels in a width of 300 start at 65. Picture and frame both use
    // this origin, so they stay aligned.
    return {(width() - m_thumbnail.width()) / 2, (height() - m_thumbnail.height()) / 2};
}

void CPreviewWnd::paintEvent(QPaintEvent* event) {
    if (!m_thumbValid) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const QPoint origin = DrawOrigin();
    if (m_highlight) {
        // A copy is inverted, so turning the highlight off brings the plain thumbnail back.
        QImage inverted = m_thumbnail;
        inverted.invertPixels();
        painter.drawImage(origin, inverted);
    } else {
        painter.drawImage(origin, m_thumbnail);
    }
    DrawFrame(painter);
}

void CPreviewWnd::DrawFrame(QPainter& painter) const {
    // Four zeros mean that there is no frame.
    if (m_frame.left == 0 && m_frame.top == 0 && m_frame.right == 0 && m_frame.bottom == 0)
        return;
    const QPoint origin = DrawOrigin();
    painter.save();
    // The frame inverts what lies under it, so it shows on black and white alike.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // The pen must be white: XOR with white flips every colour bit, while black would change
    // nothing.
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    // The edges may come in either order: left 80 and right 20 still draw from 20 to 80.
    painter.drawRect(QRect(
        QPoint(origin.x() + std::min(m_frame.left, m_frame.right), origin.y() + std::min(m_frame.top, m_frame.bottom)),
        QPoint(origin.x() + std::max(m_frame.left, m_frame.right),
               origin.y() + std::max(m_frame.top, m_frame.bottom))));
    painter.restore();
}

}  // namespace corv
