#pragma once
// Read-only, pixel-addressed windows onto a bilevel CImage, through which the glyph feature extractor reads
// every glyph. The normalising windows also hold a 64 x 64 grid: CNormalizedPictureInterface (the text
// recogniser's) trims thin top and bottom rows and scales the glyph around its centre of mass, keeping its
// aspect ratio; CNormalizedPictureInterfaceOld (the symbol classifiers') stretches a whole image into the grid.
// In normalised mode a window shows its grid, in raw mode the image window. The image belongs to the caller.

#include "imaging/CGear.h"
#include "ocr/CImage.h"

namespace corv {

// The rounding of all text recognition for sampling positions and feature values: v is rounded to one
// decimal (a second decimal above 5 rounds up), then up when that decimal is above 5; negative values never
// move away from zero. 2.5 -> 2, 2.56 -> 3, 9.96 -> 10, -2.7 -> -2.
int RoundTwoStep(double v);

constexpr int kGridSize = 64;

// Rectangle of recognition in pixels: right and bottom exclusive.
using TRect = CPixelRect;

class CPictureInterface {
public:
    virtual bool Check(int, int) { return true; }
    // x, y relative to the window; 1 black, 0 white, -1 outside.
    virtual int Pixel(int x, int y) const;
    // Raw mode: right - left (at least 1), one less than the window's columns.
    virtual int Width() const;
    virtual int Height() const;
    // Switches between the grid (true) and the raw window; a plain window is always raw.
    virtual void SetNormalized(bool) {}

    int GetLeft() const { return m_left; }
    int GetTop() const { return m_top; }
    int GetRight() const { return m_right; }
    int GetBottom() const { return m_bottom; }

    virtual ~CPictureInterface() = default;

protected:
    const CImage* m_image = nullptr;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;   // inclusive
    int m_bottom = 0;  // inclusive
};

class CNormalizedPictureInterface : public CPictureInterface {
public:
    CNormalizedPictureInterface();

    int Pixel(int x, int y) const override;
    int Width() const override;
    int Height() const override;
    void SetNormalized(bool normalized) override { m_normalized = normalized; }

    // Attaches the window of rect's size whose top-left pixel is (x, y) in `image`, trims thin top and bottom
    // rows and normalises around the centre of mass.
    virtual void Attach(const CImage* image, const TRect& rect, int x, int y);
    // Normalises the current window again around its centre of mass; always true.
    virtual bool Normalize(int);
    // Attaches like Attach and stretches the window into the grid.
    virtual void AttachStretched(const CImage* image, const TRect& rect, int x, int y);

    int CentreX() const { return m_centreX; }
    int CentreY() const { return m_centreY; }
    double Scale() const { return m_scale; }
    int GridCell(int gx, int gy) const { return m_grid[gx * kGridSize + gy]; }

private:
    void AttachWindow(const CImage* image, const TRect& rect, int x, int y);
    void TrimThinRows();
    void Stretch();

    int m_centreX = 0;
    int m_centreY = 0;
    int m_grid[kGridSize * kGridSize];
    bool m_normalized = true;
    double m_scale = 0;
};

class CPictureInterfaceOld : public CPictureInterface {};

class CNormalizedPictureInterfaceOld : public CPictureInterfaceOld {
public:
    CNormalizedPictureInterfaceOld();

    int Pixel(int x, int y) const override;
    int Width() const override;
    int Height() const override;
    void SetNormalized(bool normalized) override { m_normalized = normalized; }

    // Stretches the current window into the grid again; always true.
    virtual bool Normalize(int);
    // Attaches the whole image and stretches it.
    virtual void Attach(const CImage* image, int);

    int GridCell(int gx, int gy) const { return m_grid[gx * kGridSize + gy]; }

private:
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_ownLeft = 0;
    int m_ownTop = 0;
    int m_ownRight = -1;
    int m_ownBottom = -1;
    const CImage* m_ownImage = nullptr;
    int m_grid[kGridSize * kGridSize];
    bool m_normalized = true;
};

}  // namespace corv
