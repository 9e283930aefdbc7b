#pragma once
// The bilevel image that text recognition works on: a raster image record of the raster library with pixel
// access by (x, y) from the top-left corner. A set bit is ink unless the code that built the image says
// otherwise. The image owns its record. Pixel access does not check coordinates: callers keep them inside.

#include "imaging/RasterImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace corv {

class CImage {
public:
    CImage() = default;
    // A full-size copy of `source`; empty when the copy cannot be made.
    explicit CImage(const RasterImage& source);
    // A new bilevel image; its pixels are undefined until the creator calls Fill. Empty when the size is not
    // positive or memory runs out.
    CImage(int width, int height);
    virtual ~CImage() = default;

    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Takes ownership of `image` (null gives an empty 0 x 0 image).
    void Attach(std::unique_ptr<RasterImage> image);
    // Whether the image holds a record; an empty image has width and height 0.
    bool IsValid() const { return m_image != nullptr; }
    RasterImage* GetRecord() { return m_image.get(); }
    const RasterImage* GetRecord() const { return m_image.get(); }

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    int GetPixel(int x, int y) const { return (m_row0[y * m_rowStep + x / 8] & (0x80 >> (x % 8))) != 0 ? 1 : 0; }
    void SetPixel(int x, int y, int value) {
        std::uint8_t& byte = m_row0[y * m_rowStep + x / 8];
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
        byte = value != 0 ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
    }
    // Sets every bit (value non-zero) or clears every bit.
    void Fill(int value);
    // Copies each source pixel (i, j) to (x + i, y + j), clipped at this image's edges.
    void Blit(int x, int y, const CImage& source);
    // Inverts every pixel.
    void Invert();
    // Number of set pixels in columns left..right-1 and rows top..bottom-1, clipped to the image.
    int CountSet(int left, int top, int right, int bottom) const;

    // First byte of row y (from the top), and the signed distance from row y to row y + 1.
    std::uint8_t* GetRow(int y) { return m_row0 + y * m_rowStep; }
    const std::uint8_t* GetRow(int y) const { return m_row0 + y * m_rowStep; }
    std::ptrdiff_t GetRowStep() const { return m_rowStep; }

private:
    void ReadSize();

    std::unique_ptr<RasterImage> m_image;
    int m_width = 0;
    int m_height = 0;
    std::uint8_t* m_row0 = nullptr;  // the top row
    std::ptrdiff_t m_rowStep = 0;
};

}  // namespace corv
