// File > Save as PDF of a score window, chosen from the menu as a user chooses it: without a PDF driver the
// "PDF driver configuration..." window asks for one, then the program's own PDF writer saves the score under the
// name the user gives; pdfinfo and pdftoppm read the file back.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandOutput.h"
#include "app/main/CConfigPDFExportDlg.h"
#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/MenuActions.h"
#include "app/main/PrivateHome.h"
#include "app/main/ScoreViewCommands.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/IDialogScript.h"
#include "layout/CScorePage.h"
#include "layout/PageRendering.h"
#include "model/CScore.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "support/TempFolder.h"
#include "view/CCorvanelle4View.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kPrefPdfDriver = 0x2090;

using test::RunCommand;

using test::OutputField;

// A grey picture as pdftoppm writes it (P5), true for dark pixels.
struct TInk {
    int width = 0;
    int height = 0;
    std::vector<bool> dark;
    bool At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && dark[static_cast<std::size_t>(y * width + x)];
    }
};

TInk ReadPgm(const fs::path& file) {
    TInk ink;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> ink.width >> ink.height >> maximum;
    in.get();
    if (magic != "P5" || ink.width <= 0 || ink.height <= 0)
        return {};
    std::vector<char> bytes(static_cast<std::size_t>(ink.width) * static_cast<std::size_t>(ink.height));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    for (char byte : bytes)
        ink.dark.push_back(static_cast<unsigned char>(byte) < 128);
    return ink;
}

// Dark pixels of `a` with no dark pixel of `b` within `reach` pixels.
int Unmatched(const TInk& a, const TInk& b, int reach, int& total) {
    int missing = 0;
    total = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (!a.At(x, y))
                continue;
            ++total;
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx)
                    near = b.At(x + dx, y + dy);
            missing += near ? 0 : 1;
        }
    return missing;
}

using test::MenuAction;

class CScript : public IDialogScript {
public:
    int MessageBox(const std::string& text, const std::string&, int) override {
        messages.push_back(text);
        return 1;
    }
    int CheckedMessageBox(const std::string&, int&) override { return 0; }
    std::optional<std::string> SaveFileName(const std::string& proposed, int&) override {
        proposals.push_back(proposed);
        return savePath;
    }
    std::optional<std::string> OpenFileName() override { return std::nullopt; }
    bool NewDocumentDialog() override { return false; }
    int ScoreDialog(CDialog& dialog) override {
        if (auto* drivers = dynamic_cast<CConfigPDFExportDlg*>(&dialog)) {
            ++driverDialogs;
            if (useDriver > 0)
                drivers->UseButton(useDriver)->click();
            return drivers->result() == QDialog::Accepted ? 1 : 2;
        }
        return 2;
    }

    std::optional<std::string> savePath;
    int useDriver = 0;
    int driverDialogs = 0;
    std::vector<std::string> proposals;
    std::vector<std::string> messages;
};

class CCorvanelle4AppScorePdfTest : public testing::Test {
protected:
    test::CTempFolder folder;
    CScript script;

private:
    test::CPrivateHome m_home{folder};  // no print server: none of the known drivers is installed
};

// A recognised corpus page saved as PDF: the driver dialog comes only while no driver is chosen, Cancel in the
// save dialog writes nothing, and the file has the score's pages, page 1 matching the printed page's drawing.
TEST_F(CCorvanelle4AppScorePdfTest, SaveAsPdfWritesEveryPageOfTheScoreAsItPrints) {
    if (std::system("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null") != 0)
        GTEST_SKIP() << "poppler-utils is not installed";
    const fs::path page = folder / "piano-300.tif";
    fs::copy_file(fs::path(CORV_TEST_DATA_DIR) / "corpus" / "piano-300.tif", page);
    const std::string recognise = std::string("\"") + CORV_RECOGNIZER + "\" \"" + page.string() + "\" >/dev/null";
    ASSERT_EQ(std::system(recognise.c_str()), 0);
    const fs::path diz = folder / "piano-300.diz";

    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, diz.string()}));
    QCoreApplication::processEvents();
    app.SetPrefInt(kPrefPdfDriver, 0);
    app.Router().UpdateActions();
    QAction* save = MenuAction(app.MainFrame()->menuBar(), kCmdSaveScoreAsPdf);
    ASSERT_NE(save, nullptr) << "File > Save as PDF";
    ASSERT_TRUE(save->isEnabled()) << "enabled without a driver";

    // The driver window closed without a choice: nothing is asked or written.
    save->trigger();
    EXPECT_EQ(script.driverDialogs, 1);
    EXPECT_TRUE(script.proposals.empty());

    // "Use CutePDF" without the driver installed: its install command chooses it, and the program's own writer
    // saves; Cancel in the save dialog writes nothing.
    script.useDriver = 1;
    save->trigger();
    EXPECT_EQ(script.driverDialogs, 2);
    EXPECT_EQ(app.GetPrefInt(kPrefPdfDriver), 1);
    ASSERT_EQ(script.proposals, (std::vector<std::string>{(folder / "piano-300.pdf").string()}));
    EXPECT_FALSE(fs::exists(folder / "piano-300.pdf"));

    // With the driver chosen the window is not shown again.
    const fs::path pdf = folder / "Piano.pdf";
    std::ofstream(pdf) << "an older file";
    script.savePath = pdf.string();
    script.messages.clear();
    save->trigger();
    EXPECT_EQ(script.driverDialogs, 2);
    EXPECT_TRUE(script.messages.empty()) << script.messages.front();
    const std::string info = RunCommand("pdfinfo '" + pdf.string() + "' 2>/dev/null");
    auto* frame = dynamic_cast<CDIZFrame*>(app.MainFrame()->MdiArea()->activeSubWindow());
    ASSERT_NE(frame, nullptr);
    CScore& score = *dynamic_cast<CCorvanelle4View&>(*frame->Splitter().Pane(frame->Splitter().PaneCount() - 1))
                         .GetDocument()
                         .GetScore();
    EXPECT_EQ(OutputField(info, "Pages"), std::to_string(score.GetPageCount())) << info;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        if (entry.path().filename().string().rfind(".Piano", 0) == 0)
            left.push_back(entry.path().string());
    EXPECT_TRUE(left.empty()) << "no temporary file stays";

    // Page 1 at 100 dpi against the page drawn for printing at the same scale (97 % of the score's size).
    constexpr int kDpi = 100;
    RunCommand("pdftoppm -r " + std::to_string(kDpi) + " -gray -f 1 -l 1 -singlefile '" + pdf.string() + "' '" +
               (folder / "page").string() + "'");
    const TInk printed = ReadPgm(folder / "page.pgm");
    ASSERT_GT(printed.width, 0);
    score.Repaginate();
    const CScorePage& first = *score.GetPageAt(0);
    test::CPageRenderer renderer(score, CCorvanelle4View::PrintZoom(kDpi, kDpi));
    CImageSurface surface(renderer.PixelWidth(first), renderer.PixelHeight(first));
    renderer.Draw(first, surface.DeviceContext(), true);
    TInk drawn;
    drawn.width = surface.Width();
    drawn.height = surface.Height();
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            const ColorRef pixel = surface.Pixel(x, y);
            drawn.dark.push_back((RedOf(pixel) + GreenOf(pixel) + BlueOf(pixel)) / 3 < 128);
        }
    // Two pixels of play: drawn for the screen, staff spaces are whole pixels, while the PDF keeps the exact
    // places, so the lower lines of a staff may lie a pixel or two apart; the PDF's smoothed edges are wider.
    constexpr int kReach = 2;
    int printedInk = 0;
    int drawnInk = 0;
    const int missingInPdf = Unmatched(drawn, printed, kReach, drawnInk);
    const int extraInPdf = Unmatched(printed, drawn, kReach, printedInk);
    std::printf(
        "page 1 at %d dpi: %d ink pixels drawn, %d in the PDF; %d drawn not in the PDF, %d in the PDF not "
        "drawn (within %d px)\n",
        kDpi, drawnInk, printedInk, missingInPdf, extraInPdf, kReach);
    EXPECT_GT(drawnInk, 2000);
    EXPECT_LT(missingInPdf, drawnInk / 100);
    EXPECT_LT(extraInPdf, printedInk / 100);
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
