#pragma once
// A PDF file to draw on, one page after another, at a given resolution (device pixels per inch). The file is
// complete after Finish (or destruction).

#include "platform/gdi/CDeviceContext.h"

#include <filesystem>
#include <memory>

namespace corv {

class CPdfSurface {
public:
    // Page size in millimetres.
    CPdfSurface(const std::filesystem::path& path, double pageWidthMm, double pageHeightMm, int dotsPerInch);
    ~CPdfSurface();
    CPdfSurface(const CPdfSurface&) = delete;
    CPdfSurface& operator=(const CPdfSurface&) = delete;

    // False when the file could not be opened for writing.
    bool IsOpen() const;
    CDeviceContext& DeviceContext();
    bool NewPage();
    // Ends the last page and closes the file; false when writing failed.
    bool Finish();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

}  // namespace corv
