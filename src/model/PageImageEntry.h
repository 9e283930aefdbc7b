#pragma once
// One scanned page a part was recognised from: the image file, the page inside it and, once the file could be
// read, the page as a bilevel bitmap with its resolution. Owned by its part's PageImageList. An entry whose
// file cannot be found stays unloaded (and keeps its path for saving), so the placeholder shows until the file
// reappears.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/CPageBitmap.h"

namespace corv {

class IPageImageReader;

// A scanned page as a view draws it: reduced to the view's zoom, ink black and paper white (the paper is drawn
// transparent, so that the image page's own colour shows through).
struct TPageImageBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

class PageImageEntry {
public:
    struct TScaledSize {
        int width = 0;
        int height = 0;
    };
    static constexpr double kDefaultResolution = 300.0;  // pixels per inch until a page says otherwise

    PageImageEntry(std::string path, int page) : m_path(std::move(path)), m_page(page) {}

    // Reads the page from the entry's path, or, when that is no readable file, from the file of the same name
    // in `folder` (the document's folder); a file found there becomes the entry's path. Only regular files are
    // opened, read-only. False, leaving the entry unloaded, when no file is found, the reader is missing or
    // can't read it, or the page is beyond the file's pages.
    bool Load(const std::string& folder, IPageImageReader* reader);

    // The size in pixels the page is drawn at for a zoom (percent) onto a page of the given size (page units,
    // 9144 per inch): a scan below 200 dpi is stretched to fill the page; finer scans keep their own
    // resolution. Nothing when the entry is not loaded (the painter draws its placeholder then).
    std::optional<TScaledSize> GetScaledSize(int zoom, int pageWidth, int pageHeight) const;
    // The same for a view's zoom, a percent with a fraction (near 1 at 100 % on a screen): worked out at a
    // thousand times the zoom and divided back, so that the fraction counts.
    std::optional<TScaledSize> GetDrawnSize(double zoom, int pageWidth, int pageHeight) const;
    // The page reduced to its drawn size for the zoom: a pixel is ink when any scan pixel it covers is, so that
    // one-pixel staff lines and stems survive the reduction. Null when the entry is not loaded, the size is
    // empty, or the zoom would enlarge the scan (a whole enlarged page is never made; at the highest zoom one
    // would take hundreds of megabytes).
    std::unique_ptr<TPageImageBitmap> GetScaledBitmap(double zoom, int pageWidth, int pageHeight) const;

    const std::string& GetPath() const { return m_path; }
    int GetPage() const { return m_page; }
    // -1 until a load found the file.
    int GetPageCount() const { return m_pageCount; }
    double GetResolution() const { return m_resolution; }
    bool IsLoaded() const { return m_loaded; }
    const CPageBitmap& GetBitmap() const { return m_bitmap; }

private:
    std::string m_path;
    int m_page;  // 0-based page in the file
    int m_pageCount = -1;
    double m_resolution = kDefaultResolution;
    CPageBitmap m_bitmap;
    bool m_loaded = false;
};

}  // namespace corv
