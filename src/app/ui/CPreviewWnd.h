#pragma once
// A small window that shows one whole page as a thumbnail, or nothing. The Begin Recognition and association
// dialogs preview a page of a file in it; the image-information and scan dialogs show a page holder's page or an
// image, reduced by a whole factor with thin strokes darkened, and the scan dialog draws its crop frame over it
// and asks it for the printed area of the page.

#include "imaging/CGear.h"
#include "imaging/PageThumbnail.h"

#include <QImage>
#include <QLabel>

class QPainter;

#include <string>

namespace corv {

class CPreviewWnd : public QLabel {
public:
    explicit CPreviewWnd(QWidget* parent = nullptr);

    // Shows page `page` (from 1) of the file scaled smoothly to fit; an empty path, page 0 or a page that cannot
    // be read clears it.
    void SetImage(const std::string& path, int page);
    const std::string& Path() const { return m_path; }
    int Page() const { return m_page; }

    // Shows the holder's page. With `copy` the window's own holder first becomes a copy of it (so DetectFrame
    // can look at the page later). False, with the window cleared, when the holder has no page.
    bool ShowGear(const CGear& gear, bool copy);
    // Shows an image in recognition form (it stays the caller's); null clears the window.
    bool ShowImage(const RasterImage* image, bool copy);
    // Shows page `page` of the file, read without asking for a threshold; an empty path clears the window.
    bool ShowFilePage(const std::string& path, int page);
    // Shows an image in the library's form (a set bit black); pages of more bits are scaled down.
    bool ShowImageRecord(const RasterImage* image);
    // Empties the window.
    void ClearPage();

    // The printed area of the window's own copy of the page, in thumbnail pixels; false when it is empty.
    bool DetectFrame(CEdgeRect& frame) const;
    // The frame drawn over the thumbnail (thumbnail pixels); all 0: none.
    void SetFrame(const CEdgeRect& frame);
    const CEdgeRect& Frame() const { return m_frame; }
    // Draws the frame over the thumbnail, inverting what lies under it; nothing without a frame.
    void DrawFrame(QPainter& painter) const;
    // Shows the thumbnail inverted.
    void SetHighlight(bool on);

    bool HasThumbnail() const { return m_thumbValid; }
    const QImage& Thumbnail() const { return m_thumbnail; }
    int Scale() const { return m_scale; }
    int ImageWidth() const { return m_imageWidth; }
    int ImageHeight() const { return m_imageHeight; }
    // Window position of the thumbnail's top-left corner.
    QPoint DrawOrigin() const;
    const CGear& OwnGear() const { return m_gear; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowScaled();
    bool ShowThumbnail(const RasterImage& image, bool inkIsClear);

    std::string m_path;
    int m_page = 0;
    QImage m_image;

    bool m_holdsCopy = false;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_scale = 1;
    bool m_highlight = false;
    bool m_thumbValid = false;
    QImage m_thumbnail;
    CEdgeRect m_frame;
    CGear m_gear;
};

}  // namespace corv
