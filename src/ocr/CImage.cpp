/*
 * Wraps a raster record for pixel work and supplies the operations on whole images. Both
 * constructors go through Attach, whose call to ReadSize caches the size, the top row and the
 * signed row step that pixel access runs on. A refused size or a failed copy leaves an empty 0 x 0
 * image, on which the loops here do nothing.
 */
#include "ocr/CImage.h"

#include "imaging/RasterCrop.h"

#include <algorithm>
#include <cstring>

namespace corv {

CImage::CImage(const RasterImage& source) {
    int width = 0;
    int height = 0;
    GetImageSize(source, width, height);
    if (width > 0 && height > 0)
        Attach(CropImage(source, 0, 0, width, height));
}

CImage::CImage(int width, int height) {
    if (width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide)
        Attach(NewBilevelImage(height, width));
}

void CImage::Attach(std::unique_ptr<RasterImage> image) {
    m_image = std::move(image);
    ReadSize();
}

void CImage::ReadSize() {
    // Everything is reset first, so a missing record leaves no stale size or row pointer behind.
    m_width = 0;
    m_height = 0;
    m_row0 = nullptr;
    m_rowStep = 0;
    if (!m_image || !HasImageData(*m_image)) {
        m_image.reset();
        return;
    }
    GetImageSize(*m_image, m_width, m_height);
    if (m_height > 0) {
        m_row0 = GetImageRow(*m_image, 0);
        m_rowStep = corv::GetRowStep(*m_image);
    }
}

void CImage::Fill(int value) {
    const std::uint8_t byte = value != 0 ? 0xFF : 0x00;
    // The step is negative when the next row lies lower in memory, so its magnitude serves as the
    // byte count of a row.
    const std::size_t rowBytes = static_cast<std::size_t>(m_rowStep < 0 ? -m_rowStep : m_rowStep);
    for (int y = 0; y < m_height; ++y)
        std::memset(GetRow(y), byte, rowBytes);
}

void CImage::Blit(int x, int y, const CImage& source) {
    const int columns = std::min(source.Width(), m_width - x);
    const int rows = std::min(source.Height(), m_height - y);
    // Starting at -y and -x skips source pixels that would land before this image: x = -3 starts
    // at i = 3, which writes column 0.
    for (int j = std::max(0, -y); j < rows; ++j)
        for (int i = std::max(0, -x); i < columns; ++i)
            SetPixel(x + i, y + j, source.GetPixel(i, j));
}

void CImage::Invert() {
    const std::size_t rowBytes = static_cast<std::size_t>(m_rowStep < 0 ? -m_rowStep : m_rowStep);
    for (int y = 0; y < m_height; ++y) {
        std::uint8_t* row = GetRow(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<std::uint8_t>(~row[i]);
    }
}

int CImage::CountSet(int left, int top, int right, int bottom) const {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += GetPixel(x, y);
    return count;
}

}  // namespace corv
