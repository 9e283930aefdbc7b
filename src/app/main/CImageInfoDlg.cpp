/*
 * Shows a page's thumbnail with its file details, size and resolution in a unit the user picks.
 * ShowImageInfo loads the page, reduces it to black and white, fills a CImageInfoDlg and runs it.
 * DoDataExchange then draws the preview, restores the stored unit and calls ShowValues, which runs
 * again whenever another unit is chosen. The value labels are found by object name, so the names
 * in the constructor and in ShowValues must match. The dialog does not own the image, which has to
 * live until DoModal returns.
 */
#include "app/main/CImageInfoDlg.h"

#include "app/ui/CPreviewWnd.h"
#include "imaging/CGear.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterCrop.h"
#include "imaging/RasterImageList.h"
#include "imaging/RasterThreshold.h"
#include "properties/IPropertiesOwner.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace corv {

CImageInfoDlg::CImageInfoDlg(IPropertiesOwner& properties, QWidget* parent)
    : CDialog(parent), m_properties(properties), m_preview(new CPreviewWnd) {
    setWindowTitle(QStringLiteral("Image Info"));
    auto* layout = new QHBoxLayout(this);
    m_preview->setFixedSize(160, 200);
    layout->addWidget(m_preview);
    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    const auto field = [&](const char* label, const char* name) {
        auto* value = new QLabel;
        value->setObjectName(QString::fromLatin1(name));
        form->addRow(QString::fromLatin1(label), value);
        return value;
    };
    field("Title:", "title");
    field("Page:", "page");
    field("Type:", "type");
    field("Folder:", "folder");
    field("Bits Per Pixel:", "bits");
    // The unit labels of the two rows in a group need different names, such as sizeunit and
    // sizeunit2, because findChild returns a single match.
    const auto pair = [&](const char* label, const char* name, const char* unit) {
        auto* row = new QHBoxLayout;
        auto* value = new QLabel;
        value->setObjectName(QString::fromLatin1(name));
        auto* unitLabel = new QLabel;
        unitLabel->setObjectName(QString::fromLatin1(unit));
        row->addWidget(value);
        row->addWidget(unitLabel);
        form->addRow(QString::fromLatin1(label), row);
    };
    pair("Width:", "width", "sizeunit");
    pair("Height:", "height", "sizeunit2");
    pair("Horizontal Resolution:", "xres", "resunit");
    pair("Vertical Resolution:", "yres", "resunit2");
    right->addLayout(form);
    auto* unit = new QGroupBox(QStringLiteral("Unit"));
    auto* unitLayout = new QHBoxLayout(unit);
    const char* names[] = {"Pixel", "Inch", "Milimeter"};
    for (int i = 0; i < 3; ++i) {
        m_units[i] = new QRadioButton(QString::fromLatin1(names[i]));
        unitLayout->addWidget(m_units[i]);
        // Choosing a unit toggles two buttons, the old one off and the new one on; the test makes
        // the values refresh once.
        connect(m_units[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ShowValues();
        });
    }
    right->addWidget(unit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialog::reject);
    right->addWidget(buttons);
    layout->addLayout(right);
}

void CImageInfoDlg::SetImage(const RasterImage* image) {
    // ShowValues and the preview prefer the page holder, so it is dropped here for the new image
    // to be used.
    m_gear = nullptr;
    m_image = image;
}

void CImageInfoDlg::SetFileInfo(const std::string& path, int page) {
    m_file = SplitImageFileInfo(path, page);
}

// The buttons stand in the order of the enum's values, so the index converts directly. Pixel is
// the answer while none is checked.
ImageInfoUnit CImageInfoDlg::Unit() const {
    for (int i = 0; i < 3; ++i)
        if (m_units[i]->isChecked())
            return static_cast<ImageInfoUnit>(i);
    return ImageInfoUnit::Pixel;
}

// An unknown name gives an empty string.
std::string CImageInfoDlg::FieldText(const char* name) const {
    const auto* label = findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text().toStdString() : std::string();
}

void CImageInfoDlg::ShowValues() {
    const RasterImage* shown = m_gear != nullptr ? m_gear->Image() : m_image;
    const auto set = [this](const char* name, const std::string& text) {
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(name)))
            label->setText(QString::fromStdString(text));
    };
    set("title", m_file.title);
    set("folder", m_file.folder);
    set("type", m_file.type);
    set("page", m_file.page > 0 ? std::to_string(m_file.page) : std::string());
    // Without image data the file fields are already set, while the size, resolution and bits
    // fields keep the text they had.
    if (shown == nullptr || !HasImageData(*shown))
        return;
    const CImageInfoValues values = ImageInfoValues(GetImageHeader(*shown), Unit(), m_bitsPerPixel);
    set("width", values.width);
    set("height", values.height);
    set("xres", values.xResolution);
    set("yres", values.yResolution);
    set("sizeunit", values.sizeUnit);
    set("sizeunit2", values.sizeUnit);
    set("resunit", values.resolutionUnit);
    set("resunit2", values.resolutionUnit);
    set("bits", values.bitsPerPixel);
}

// Saving stores only the unit, as the other fields are for display. Loading draws the preview
// first and then fills the values.
void CImageInfoDlg::DoDataExchange(CDataExchange& exchange) {
    if (exchange.IsSaving()) {
        m_properties.SetSettingInt(kSettingUnit, static_cast<int>(Unit()));
        return;
    }
    if (m_gear != nullptr)
        m_preview->ShowGear(*m_gear, false);
    else
        m_preview->ShowImageRecord(m_image);
    const int unit = m_properties.GetSettingInt(kSettingUnit);
    // A stored value outside 0 to 2 falls back to the first button: 5 selects Pixel.
    m_units[unit >= 0 && unit <= 2 ? unit : 0]->setChecked(true);
    // Needed even after setChecked, which emits no signal when that button was already checked.
    ShowValues();
}

int CImageInfoDlg::DoModal() {
    return CDialog::DoModal();
}

void ShowImageInfo(const std::string& path, int pageIndex, IPropertiesOwner& properties, QWidget* parent) {
    if (path.empty() || pageIndex < 0)
        return;
    std::unique_ptr<RasterImageList> pages = LoadImagePages(path, nullptr);
    // Page indexes start at 0, so an index equal to the page count is already past the end.
    if (!pages || pageIndex >= GetImageCount(*pages))
        return;
    const RasterImage& stored = GetListImage(*pages, pageIndex);
    // A crop of the full size gives this function a page of its own, so the list with the file's
    // pages can be freed before the dialog opens.
    std::unique_ptr<RasterImage> page = CropImage(stored, 0, 0, GetImageWidth(stored), GetImageHeight(stored));
    pages.reset();
    if (!page)
        return;
    // Read before the conversion: a 24-bit page is shown as a 1-bit copy, but the dialog must
    // still report 24.
    const int bits = GetBitsPerPixel(*page);
    if (bits > 1) {
        // The threshold steps work on gray, so other page types are converted first. If either
        // conversion fails, no dialog appears.
        if (GetImageType(*page) != IMG_GRAY8) {
            auto gray = std::make_unique<RasterImage>();
            if (ColorToGray(*gray, *page) != kRasterOk)
                return;
            page = std::move(gray);
        }
        auto bilevel = std::make_unique<RasterImage>();
        if (BinarizeGray(*bilevel, *page, ComputeAutoThreshold(*page)) != kRasterOk)
            return;
        // The gray page is replaced only now, as both the threshold and BinarizeGray read it.
        page = std::move(bilevel);
    }
    CImageInfoDlg dialog(properties, parent);
    dialog.SetBitsPerPixel(bits);
    // The page stays owned here; it is declared before the dialog and so is destroyed after it.
    dialog.SetImage(page.get());
    // People count pages from 1, so index 0 is shown as page 1.
    dialog.SetFileInfo(path, pageIndex + 1);
    dialog.DoModal();
}

}  // namespace corv
