#pragma once
// The PDF printer drivers the program knows by their printer names, and which of them a printer list holds. The
// application keeps the answer for the "Save as PDF" paths and the PDF printer preference, whose values 1..3
// are the indexes used here.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corv {

// Printer names, compared exactly (case matters); index + 1 is the driver's value of the PDF driver preference.
constexpr std::array<std::string_view, 3> kPdfPrinterNames = {"CutePDF Writer", "PDF995", "PDFCreator"};

// Entry 0 is never set; entry n is set when the printer of preference value n is installed.
using TPdfPrinterFlags = std::array<bool, 4>;

// All clear when the printers could not be listed.
TPdfPrinterFlags FindPdfPrinters(const std::optional<std::vector<std::string>>& printers);

// Where "Save as PDF" of a page-image window writes, from the PDF driver preference: nothing (0), the print
// server's queue named by the printer-name preference (4), or the program's own PDF writer (1, and the values
// 2 and 3 of drivers the print server does not have).
enum class EPdfOutput { None, BuiltInWriter, Queue };
EPdfOutput PdfOutputOf(int driverPreference);

}  // namespace corv
