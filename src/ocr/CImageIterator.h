#pragma once
// A pixel walker over an image: a current position, the current row and the bit mask of the current pixel.
// CImageIterator is the interface; CBilevelImageIterator walks a bilevel CImage, where a set bit reads as 0
// (black) and a clear bit as 255 (white). The walker does not check its position: callers stay inside.

#include "ocr/CImage.h"

#include <cstdint>

namespace corv {

class CImageIterator {
public:
    virtual ~CImageIterator() = default;
    // Moves to column x of the current row; returns the new bit mask.
    virtual unsigned SetX(int x) = 0;
    virtual void SetY(int y) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void NextX() = 0;
    virtual void PreviousX() = 0;
    virtual void NextY() = 0;
    virtual void PreviousY() = 0;
    // 0 for black, 255 for white.
    virtual int GetValue() const = 0;
    // Black when v < 127, else white.
    virtual void PutValue(int v) = 0;
    virtual double GetGray() const = 0;
    virtual void GetRGB(float& red, float& green, float& blue) const = 0;
};

class CBilevelImageIterator : public CImageIterator {
public:
    explicit CBilevelImageIterator(CImage& image) : m_image(&image) { MoveTo(0, 0); }

    unsigned SetX(int x) override;
    void SetY(int y) override;
    void MoveTo(int x, int y) override;
    void NextX() override;
    void PreviousX() override;
    void NextY() override;
    void PreviousY() override;
    int GetValue() const override { return (m_row[m_x / 8] & m_mask) != 0 ? 0 : 255; }
    void PutValue(int v) override;
    double GetGray() const override { return GetValue(); }
    void GetRGB(float& red, float& green, float& blue) const override;

    int X() const { return m_x; }
    int Y() const { return m_y; }

private:
    CImage* m_image;
    int m_x = 0;
    int m_y = 0;
    std::uint8_t* m_row = nullptr;
    unsigned m_mask = 0x80;
};

}  // namespace corv
