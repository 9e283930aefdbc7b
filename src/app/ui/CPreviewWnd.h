#pragma once
// A small window that shows one page of an image file scaled to fit, or nothing. The Begin Recognition dialog
// previews the page row the user picked in it.

#include <QLabel>

#include <string>

namespace corv {

class CPreviewWnd : public QLabel {
public:
    explicit CPreviewWnd(QWidget* parent = nullptr);

    // Shows page `page` (from 1) of the file; an empty path, page 0 or a page that cannot be read clears it.
    void SetImage(const std::string& path, int page);
    const std::string& Path() const { return m_path; }
    int Page() const { return m_page; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowScaled();

    std::string m_path;
    int m_page = 0;
    QImage m_image;
};

}  // namespace corv
