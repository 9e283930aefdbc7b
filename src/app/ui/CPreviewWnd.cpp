#include "app/ui/CPreviewWnd.h"

#include "imaging/CGear.h"

#include <QPixmap>

namespace corv {

namespace {

// The page as an image Qt reads: the holder keeps it as a device-independent bitmap, so a bitmap file header in
// front of it makes a BMP file in memory.
QImage PageImage(const RasterImage& image) {
    constexpr std::size_t kFileHeader = 14;
    QByteArray file(static_cast<qsizetype>(kFileHeader + image.m_block.size()), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(file.data());
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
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
    m_path = path;
    m_page = page;
    m_image = QImage();
    if (!path.empty() && page > 0) {
        CGear gear;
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
    if (m_image.isNull()) {
        clear();
        return;
    }
    setPixmap(QPixmap::fromImage(m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace corv
