#pragma once
// Printing a score to PDF: through the print server's queue that the PDF driver preference names (the "Save as
// PDF" paths of the score and image views), or straight into a PDF file without a print server. Both give our
// device context, one page after another.

#include <filesystem>
#include <memory>
#include <string>

class QComboBox;
class QPainter;
class QPagedPaintDevice;

namespace corv {

class CDeviceContext;
class IPropertiesOwner;

// A device context over a paged Qt device (a printer or a PDF writer) with its painter.
class CPagedDeviceContext {
public:
    // Takes the device, which must be ready to paint on; `ok` false when the painter would not start.
    explicit CPagedDeviceContext(std::unique_ptr<QPagedPaintDevice> device);
    ~CPagedDeviceContext();
    CPagedDeviceContext(const CPagedDeviceContext&) = delete;
    CPagedDeviceContext& operator=(const CPagedDeviceContext&) = delete;

    bool IsOpen() const;
    CDeviceContext& DeviceContext();
    // The painter on the device, for pages drawn as images.
    QPainter& Painter();
    // Device pixels per inch.
    int Resolution() const;
    bool NewPage();
    // Ends the last page and hands the document over (to the server or to the file); false when that failed.
    bool Finish();

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// The printer name that preference 0x2090 chooses (1 to 3 the known drivers, 4 the name in 0x2091); empty for
// none.
std::string PdfPrinterNameOf(const IPropertiesOwner& app);

// A device context on the print server's queue of exactly that name (the first one listed), with the page type
// of preference 0x32 and the orientation last set by SetPrinterOrientation; null when no queue has the name.
std::unique_ptr<CPagedDeviceContext> CreatePdfPrinterDC(const IPropertiesOwner& app);

// A device context writing a PDF file directly, with the same page settings.
std::unique_ptr<CPagedDeviceContext> CreatePdfFileDC(const std::filesystem::path& path, const IPropertiesOwner& app);

// Landscape for the next device contexts when set, else portrait.
void SetPrinterOrientation(bool landscape);

// Adds the name of every printer of the print server to the list.
void FillPrinterCombo(QComboBox& combo);

}  // namespace corv
