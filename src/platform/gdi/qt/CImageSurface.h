#pragma once
// An in-memory picture to draw on: white RGB pixels, a device context open on them, and read-back of pixels and
// PNG files. Tests use it for pixel checks; tools use it to write pictures for people to look at.

#include "platform/gdi/CDeviceContext.h"

#include <filesystem>
#include <memory>

namespace corv {

class CImageSurface {
public:
    CImageSurface(int width, int height);
    ~CImageSurface();
    CImageSurface(const CImageSurface&) = delete;
    CImageSurface& operator=(const CImageSurface&) = delete;

    CDeviceContext& DeviceContext();
    int Width() const;
    int Height() const;
    // Pixel as 0x00BBGGRR; finishes pending drawing first. Outside the picture: white.
    ColorRef Pixel(int x, int y);
    bool SavePng(const std::filesystem::path& path);

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

}  // namespace corv
