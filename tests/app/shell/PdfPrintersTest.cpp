/*
 * Checks with tables of cases which of three PDF drivers are found among the installed printers'
 * names, and which kind of PDF output a preference number selects.
 */
#include "app/shell/PdfPrinters.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(PdfPrintersTest, OnlyExactNamesOfTheThreeDriversCount) {
    using Printers = std::optional<std::vector<std::string>>;
    const struct {
        const char* name;
        // A failed listing (nullopt) is distinct from an empty list, yet both must leave all flags
        // false.
        Printers printers;
        // The first flag stays false in every case, even with all three drivers present. The third
        // belongs to PDF995, as the case "twice" shows.
        TPdfPrinterFlags expected;
    } cases[] = {
        {"listing failed", std::nullopt, {false, false, false, false}},
        {"no printers", Printers(std::vector<std::string>{}), {false, false, false, false}},
        {"all three among others",
         Printers({"Office-Laser", "PDFCreator", "CutePDF Writer", "PDF995"}),
         {false, true, true, true}},
        {"letter case differs", Printers({"cutepdf writer", "pdf995", "PDFcreator"}), {false, false, false, false}},
        {"a name inside a longer one", Printers({"PDF995 ", "My PDFCreator"}), {false, false, false, false}},
        {"twice", Printers({"PDF995", "PDF995"}), {false, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindPdfPrinters(c.printers), c.expected);
    }
}

TEST(PdfPrintersTest, ThePdfOutputOfThePreference) {
    // The numbers 1 to 3 share one output; only 0 and 4 differ.
    const struct {
        int preference;
        EPdfOutput output;
    } rows[] = {
        {0, EPdfOutput::None},          {1, EPdfOutput::BuiltInWriter}, {2, EPdfOutput::BuiltInWriter},
        {3, EPdfOutput::BuiltInWriter}, {4, EPdfOutput::Queue},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PdfOutputOf(row.preference), row.output) << row.preference;
}

}  // namespace
}  // namespace corv
