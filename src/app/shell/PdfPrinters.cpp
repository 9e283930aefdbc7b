/*
 * Matches a printer list against the known driver names and turns the driver preference into an
 * output route.
 */
#include "app/shell/PdfPrinters.h"

namespace corv {

TPdfPrinterFlags FindPdfPrinters(const std::optional<std::vector<std::string>>& printers) {
    TPdfPrinterFlags flags{};
    if (!printers)
        return flags;
    // A match at index i sets entry i + 1, so "PDF995" sets flags[2].
    for (const std::string& printer : *printers)
        for (std::size_t i = 0; i < kPdfPrinterNames.size(); ++i)
            if (printer == kPdfPrinterNames[i])
                flags[i + 1] = true;
    return flags;
}

EPdfOutput PdfOutputOf(int driverPreference) {
    if (driverPreference == 0)
        return EPdfOutput::None;
    return driverPreference == 4 ? EPdfOutput::Queue : EPdfOutput::BuiltInWriter;
}

}  // namespace corv
