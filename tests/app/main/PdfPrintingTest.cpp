/*
 * Prints a two-page drawing to PDF by two routes, through a print queue chosen by name in the
 * preferences and straight into a file, and inspects the results with poppler's command-line
 * tools. Each test gets its own folder, settings store and properties, with CUPS_SERVER pointed
 * into that folder; the queue test then starts a private server. Both tests create a context, draw
 * and finish in DrawTwoPages, release the context and only then wait for the file. Page
 * orientation is set by a free function, outside the properties, so the fixture resets it before
 * and after every test.
 */
#include "app/main/PdfPrinting.h"

#include "app/CommandOutput.h"
#include "app/main/CSelectPDFPrinterDlg.h"
#include "platform/gdi/CDeviceContext.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/CIniSettingsStore.h"
#include "properties/IPropertiesOwner.h"
#include "support/PrivatePrintServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace corv {
namespace {

namespace fs = std::filesystem;

using test::RunCommand;

// pdfinfo's answer once the file is a whole PDF (the print server writes it a while after the job is sent).
std::string WaitForPdf(const fs::path& path) {
    // 200 tries 100 ms apart allow about 20 seconds. A file with bytes in it may still be half
    // written, so only a "Pages:" line ends the wait early.
    for (int attempt = 0; attempt < 200; ++attempt) {
        std::error_code error;
        // On failure file_size returns the largest uintmax_t, which is also above 0, so the error
        // code must be checked as well.
        if (fs::file_size(path, error) > 0 && !error) {
            const std::string info = RunCommand("pdfinfo '" + path.string() + "' 2>/dev/null");
            if (info.find("Pages:") != std::string::npos)
                return info;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // An empty string tells the caller that time ran out.
    return {};
}

using test::OutputField;

// The share of dark pixels on page 1, rendered at 20 dots per inch.
double InkedShare(const fs::path& pdf, const fs::path& folder) {
    const fs::path stem = folder / "page";
    // With -singlefile the output name carries no page number, so the image is exactly "page.pgm".
    RunCommand("pdftoppm -r 20 -gray -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + stem.string() + "'");
    FILE* in = std::fopen((stem.string() + ".pgm").c_str(), "rb");
    if (in == nullptr)
        return 0;
    int width = 0;
    int height = 0;
    int maximum = 0;
    const bool header = std::fscanf(in, "P5 %d %d %d", &width, &height, &maximum) == 3;
    // One whitespace byte separates the PGM header from the pixels; left unread, a newline (10)
    // would count as a dark pixel.
    std::fgetc(in);
    long dark = 0;
    long total = 0;
    // Without a valid header the loop never runs, total stays 0 and the share is reported as 0.
    for (int c = 0; header && (c = std::fgetc(in)) != EOF; ++total)
        dark += c < 128 ? 1 : 0;
    std::fclose(in);
    return total == 0 ? 0 : static_cast<double>(dark) / static_cast<double>(total);
}

// Two pages, each a black bar across its top third, drawn through our device context.
void DrawTwoPages(CPagedDeviceContext& context) {
    // Coordinates are multiples of the resolution, so the bar has the same physical size on any
    // device.
    const int inch = context.Resolution();
    for (int page = 0; page < 2; ++page) {
        // A new context already stands on its first page, so NewPage is called only between pages.
        // A failed ASSERT here leaves this helper only, and the calling test goes on.
        if (page > 0) {
            ASSERT_TRUE(context.NewPage());
        }
        context.DeviceContext().FillRect({inch, inch, 6 * inch, 3 * inch}, MakeRgb(0, 0, 0));
    }
    EXPECT_TRUE(context.Finish());
}

class PdfPrintingTest : public testing::Test {
protected:
    PdfPrintingTest() : store(folder / "settings.ini"), app(&store) {
        if (const char* old = std::getenv("CUPS_SERVER"))
            m_savedServer = old;
        setenv("CUPS_SERVER", (folder / "no-print-server.sock").c_str(), 1);
        DeclarePreferencesPages(app, TAppDeclarationInputs{});
        SetPrinterOrientation(false);
    }
    ~PdfPrintingTest() override {
        SetPrinterOrientation(false);
        // An unset variable is unset again, not left behind as an empty one.
        m_savedServer ? setenv("CUPS_SERVER", m_savedServer->c_str(), 1) : unsetenv("CUPS_SERVER");
    }
    // The PDF driver "Other" with that printer name, as the preferences' "Choose" leaves it.
    void ChooseOther(const std::string& printer) {
        app.PreferenceSet()->SyncAll(false);
        // The casts are unchecked: 0x2091 must stay a string item and 0x2090 an int item, where 4
        // selects "Other".
        static_cast<CPropertyItem_string*>(app.PreferenceSet()->Find(0x2091))->SetEdit(printer);
        static_cast<CPropertyItem_int*>(app.PreferenceSet()->Find(0x2090))->SetEdit(4);
        app.PreferenceSet()->SyncAll(true);
    }

    // The declaration order matters: store is built from the folder's path and app from the
    // store's address, and destruction runs the other way round.
    test::CTempFolder folder;
    CIniSettingsStore store;
    IPropertiesOwner app;

private:
    std::optional<std::string> m_savedServer;
};

TEST_F(PdfPrintingTest, PrintsTwoPagesThroughThePrintServersQueueOfTheChosenName) {
    if (std::system("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null") != 0)
        GTEST_SKIP() << "poppler-utils is not installed";
    test::CPrivatePrintServer server(folder.Path(), {"PDF995", "Office-Laser"});
    if (!server.Running())
        GTEST_SKIP() << server.Problem();
    const fs::path portrait = folder / "portrait.pdf";
    const fs::path landscape = folder / "landscape.pdf";
    // Each queue captures into its own file, so the landscape job cannot be mistaken for the
    // portrait one.
    ASSERT_TRUE(server.AddQueue("Studio-PDF", "capture:" + portrait.string()));
    ASSERT_TRUE(server.AddQueue("Studio-PDF-Wide", "capture:" + landscape.string()));

    // The PDF Printer dialog lists every queue.
    CSelectPDFPrinterDlg dialog;
    std::vector<std::string> listed;
    for (int i = 0; i < dialog.Printers()->count(); ++i)
        listed.push_back(dialog.Printers()->itemText(i).toStdString());
    // Sorted because the order in which the dialog lists the queues is not part of the check.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Office-Laser", "PDF995", "Studio-PDF", "Studio-PDF-Wide"}));

    // No name, or a name no queue has exactly: no device context.
    ChooseOther("");
    EXPECT_EQ(CreatePdfPrinterDC(app), nullptr);
    // Differs from the real queue in letter case only, which is enough for no match.
    ChooseOther("studio-pdf");
    EXPECT_EQ(CreatePdfPrinterDC(app), nullptr);

    ChooseOther("Studio-PDF");
    auto context = CreatePdfPrinterDC(app);
    ASSERT_NE(context, nullptr);
    DrawTwoPages(*context);
    context.reset();
    const std::string info = WaitForPdf(portrait);
    ASSERT_FALSE(info.empty()) << "the server wrote no PDF; its log:\n"
                               << RunCommand("cat '" + (folder / "cups" / "error_log").string() + "'");
    EXPECT_EQ(OutputField(info, "Pages"), "2");
    // Sizes are in points, 72 to the inch: 612 x 792 is 8.5 by 11 inches. The landscape job below
    // expects the two swapped.
    EXPECT_NE(OutputField(info, "Page size").find("612 x 792"), std::string::npos) << OutputField(info, "Page size");
    const double inked = InkedShare(portrait, folder.Path());
    std::printf("printed page 1: %.3f of its pixels dark\n", inked);
    EXPECT_GT(inked, 0.05);

    // The orientation has to be set before the context is created.
    SetPrinterOrientation(true);
    ChooseOther("Studio-PDF-Wide");
    context = CreatePdfPrinterDC(app);
    ASSERT_NE(context, nullptr);
    DrawTwoPages(*context);
    context.reset();
    const std::string wide = WaitForPdf(landscape);
    ASSERT_FALSE(wide.empty());
    EXPECT_EQ(OutputField(wide, "Pages"), "2");
    EXPECT_NE(OutputField(wide, "Page size").find("792 x 612"), std::string::npos) << OutputField(wide, "Page size");
}

TEST_F(PdfPrintingTest, WritesAPdfFileWithoutAPrintServer) {
    if (std::system("command -v pdfinfo >/dev/null") != 0)
        GTEST_SKIP() << "poppler-utils is not installed";
    app.SetPrefInt(0x32, 1);  // A4
    const fs::path path = folder / "direct.pdf";
    auto context = CreatePdfFileDC(path, app);
    ASSERT_NE(context, nullptr);
    DrawTwoPages(*context);
    context.reset();
    const std::string info = WaitForPdf(path);
    EXPECT_EQ(OutputField(info, "Pages"), "2");
    EXPECT_NE(OutputField(info, "Page size").find("(A4)"), std::string::npos) << OutputField(info, "Page size");
    EXPECT_GT(InkedShare(path, folder.Path()), 0.05);
    // A path in a folder that does not exist gives no context.
    EXPECT_EQ(CreatePdfFileDC(folder / "no such folder" / "x.pdf", app), nullptr);
}

}  // namespace
}  // namespace corv
