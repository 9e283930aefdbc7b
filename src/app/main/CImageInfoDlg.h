#pragma once
// The Image Info dialog: a page's thumbnail, its file's folder, title and type, the page number, and the page's
// size and resolution in pixels, inches or millimetres (the unit is kept in setting 193).

#include "app/ui/CDialog.h"
#include "imaging/ImageDialogValues.h"

#include <string>

class QLabel;
class QRadioButton;

namespace corv {

class CGear;
class CPreviewWnd;
class IPropertiesOwner;
struct RasterImage;

class CImageInfoDlg : public CDialog {
public:
    static constexpr int kSettingUnit = 193;

    explicit CImageInfoDlg(IPropertiesOwner& properties, QWidget* parent = nullptr);

    // The page to describe (not owned): a page holder's, or an image in the library's form.
    void SetGear(const CGear* gear) { m_gear = gear; }
    void SetImage(const RasterImage* image);
    void SetFileInfo(const std::string& path, int page);
    // The bits per pixel to show instead of the shown image's (0: the image's own).
    void SetBitsPerPixel(int bits) { m_bitsPerPixel = bits; }
    // Fills the value fields for the chosen unit.
    void ShowValues();
    int DoModal() override;

    const CImageFileInfo& FileInfo() const { return m_file; }
    ImageInfoUnit Unit() const;
    // The text of a value field: "width", "height", "xres", "yres", "sizeunit", "resunit", "bits", "title",
    // "folder", "type", "page".
    std::string FieldText(const char* name) const;
    CPreviewWnd* Preview() const { return m_preview; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    IPropertiesOwner& m_properties;
    CPreviewWnd* m_preview;
    CImageFileInfo m_file;
    const CGear* m_gear = nullptr;
    const RasterImage* m_image = nullptr;
    int m_bitsPerPixel = 0;
    QRadioButton* m_units[3];
};

// Shows the dialog for page `pageIndex` (from 0) of an image file; a gray or colour page is shown as its
// black-and-white copy at its automatic threshold, with its own bits per pixel. Nothing for a file or page that
// cannot be read.
void ShowImageInfo(const std::string& path, int pageIndex, IPropertiesOwner& properties, QWidget* parent = nullptr);

}  // namespace corv
