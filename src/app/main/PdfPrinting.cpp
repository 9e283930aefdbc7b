/*
 * Opens a paged Qt device, either a named printer or a PDF file, and wraps it with a painter and a
 * device context. Both ways take the page size from the preferences and the orientation from one
 * shared value, so the orientation has to be set before a context is created. The caller then
 * draws, asks for a new page between pages, and finishes the document; destroying the context
 * finishes it too.
 */
#include "app/main/PdfPrinting.h"

#include "app/shell/PdfPrinters.h"
#include "platform/desktop/LocalPrinters.h"
#include "platform/gdi/qt/CQtDeviceContext.h"
#include "properties/IPropertiesOwner.h"

#include <QComboBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>

namespace corv {

namespace {

constexpr std::int32_t kPrefPageType = 0x32;  // 0 Letter, 1 A4, 2 Legal
constexpr std::int32_t kPrefPdfDriver = 0x2090;
constexpr std::int32_t kPrefPdfPrinterName = 0x2091;
constexpr std::int32_t kPdfDriverOther = 4;
constexpr int kPrintResolution = 600;

// The orientation of the application's printer settings, as the score view last prepared printing.
QPageLayout::Orientation& ApplicationOrientation() {
    // Read when a context is created, so a later change leaves contexts already open as they are.
    static QPageLayout::Orientation orientation = QPageLayout::Portrait;
    return orientation;
}

QPageSize PageSizeOf(const IPropertiesOwner& app) {
    switch (app.GetPrefInt(kPrefPageType)) {
        case 1:
            return QPageSize(QPageSize::A4);
        case 2:
            return QPageSize(QPageSize::Legal);
        // Letter also serves any value other than 1 and 2.
        default:
            return QPageSize(QPageSize::Letter);
    }
}

}  // namespace

// The order of the members matters: they are destroyed in reverse, so the device context goes
// before the painter it draws with, and the painter before its device.
struct CPagedDeviceContext::TState {
    std::unique_ptr<QPagedPaintDevice> device;
    QPainter painter;
    std::unique_ptr<CQtDeviceContext> dc;
};

CPagedDeviceContext::CPagedDeviceContext(std::unique_ptr<QPagedPaintDevice> device)
    : m_state(std::make_unique<TState>()) {
    m_state->device = std::move(device);
    // The device context exists only if the painter started, and IsOpen() tests exactly that.
    if (m_state->painter.begin(m_state->device.get()))
        m_state->dc = std::make_unique<CQtDeviceContext>(&m_state->painter);
}

CPagedDeviceContext::~CPagedDeviceContext() {
    Finish();
}

bool CPagedDeviceContext::IsOpen() const {
    return m_state->dc != nullptr;
}

// Call it only while IsOpen() is true; before a successful start and after Finish() there is no
// object to refer to.
CDeviceContext& CPagedDeviceContext::DeviceContext() {
    return *m_state->dc;
}

QPainter& CPagedDeviceContext::Painter() {
    return m_state->painter;
}

int CPagedDeviceContext::Resolution() const {
    return m_state->device->logicalDpiX();
}

// The first page is there as soon as the painter has started, so a document of three pages needs
// two calls.
bool CPagedDeviceContext::NewPage() {
    return IsOpen() && m_state->device->newPage();
}

// A second call returns false and changes nothing, so the destructor may follow an explicit
// Finish(). The device context is dropped first because it uses the painter.
bool CPagedDeviceContext::Finish() {
    if (!IsOpen())
        return false;
    m_state->dc.reset();
    return m_state->painter.end();
}

std::string PdfPrinterNameOf(const IPropertiesOwner& app) {
    const std::int32_t driver = app.GetPrefInt(kPrefPdfDriver);
    // Driver 2 gives the entry at index 1. The table is tried before kPdfDriverOther, so a fourth
    // name in it would hide the user's own printer name.
    if (driver >= 1 && driver <= static_cast<std::int32_t>(kPdfPrinterNames.size()))
        return std::string(kPdfPrinterNames[static_cast<std::size_t>(driver - 1)]);
    return driver == kPdfDriverOther ? app.GetPrefString(kPrefPdfPrinterName) : std::string();
}

std::unique_ptr<CPagedDeviceContext> CreatePdfPrinterDC(const IPropertiesOwner& app) {
    const std::string wanted = PdfPrinterNameOf(app);
    const auto printers = EnumerateLocalPrinters();
    // An empty name, a failed listing and a name that is not listed all end in null.
    if (wanted.empty() || !printers || std::find(printers->begin(), printers->end(), wanted) == printers->end())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::NativeFormat);
    printer->setPrinterName(QString::fromStdString(wanted));
    // Reads the name back from Qt, so that a queue it did not take up gives null instead of output
    // somewhere else.
    if (printer->printerName().toStdString() != wanted || !printer->isValid())
        return nullptr;
    // Page settings come before the context, whose constructor begins painting.
    printer->setPageSize(PageSizeOf(app));
    printer->setPageOrientation(ApplicationOrientation());
    // Puts the origin at the corner of the paper instead of the printable area, matching the zero
    // margins of the PDF file.
    printer->setFullPage(true);
    auto context = std::make_unique<CPagedDeviceContext>(std::move(printer));
    return context->IsOpen() ? std::move(context) : nullptr;
}

std::unique_ptr<CPagedDeviceContext> CreatePdfFileDC(const std::filesystem::path& path, const IPropertiesOwner& app) {
    auto writer = std::make_unique<QPdfWriter>(QString::fromStdString(path.string()));
    // At 600 dots per inch a portrait Letter page, 8.5 by 11 inches, is 5100 by 6600 pixels.
    writer->setResolution(kPrintResolution);
    writer->setPageLayout(QPageLayout(PageSizeOf(app), ApplicationOrientation(), QMarginsF(0, 0, 0, 0)));
    auto context = std::make_unique<CPagedDeviceContext>(std::move(writer));
    return context->IsOpen() ? std::move(context) : nullptr;
}

void SetPrinterOrientation(bool landscape) {
    ApplicationOrientation() = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Appends to what the combo already holds, and leaves it as it is when the printers cannot be
// listed.
void FillPrinterCombo(QComboBox& combo) {
    if (const auto printers = EnumerateLocalPrinters())
        for (const std::string& name : *printers)
            combo.addItem(QString::fromStdString(name));
}

}  // namespace corv
