/*
 * Runs the PDF converter on sample files and checks its result, the TIFF it leaves on disk and the
 * calls it makes to the dialogs. A scripted dialogs object plays the user: it gives a fixed
 * answer, counts the calls and can cancel after a chosen page. The fixture supplies a temporary
 * folder for the output and silences raster messages while a test runs. Cases that fail or are
 * cancelled also check that an older TIFF survives and that no partial file appears.
 */
#include "imaging/PdfToTiff.h"

#include "imaging/IPdfConversionDialogs.h"
#include "imaging/ImagePages.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterDiagnostics.h"
#include "platform/FileIo.h"
#include "support/PeakMemory.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <utility>
#include <vector>

namespace corv {
namespace {

// Plays the user without opening a window. The answer is fixed at construction, and the counters
// stay public so that a test can compare them after the conversion.
class CScriptedDialogs : public IPdfConversionDialogs {
public:
    explicit CScriptedDialogs(ExistingTiffChoice choice) : m_choice(choice) {}
    ExistingTiffChoice AskExistingTiff(const std::filesystem::path&) override {
        ++m_asked;
        return m_choice;
    }
    void ShowProgress(const std::filesystem::path&, const std::filesystem::path&) override { ++m_shown; }
    bool ReportPages(int done, int count) override {
        m_reported.emplace_back(done, count);
        // True lets the conversion go on. With m_cancelAfter = 1 the report (0, 3) returns true
        // and (1, 3) returns false, so the cancel comes after one finished page.
        return done < m_cancelAfter;
    }
    void HideProgress() override { ++m_hidden; }

    ExistingTiffChoice m_choice;
    int m_cancelAfter = 1 << 30;  // pages after which the user cancels
    std::vector<std::pair<int, int>> m_reported;
    int m_asked = 0;
    int m_shown = 0;
    int m_hidden = 0;
};

class PdfToTiffTest : public testing::Test {
protected:
    void SetUp() override {
        // The callback is shared by the whole process, so TearDown has to reset it or later tests
        // would lose their messages.
        SetRasterMessageCallback([](const char*, int, const char*) {});
    }
    void TearDown() override { SetRasterMessageCallback(nullptr); }
    test::CTempFolder m_folder;
};

TEST_F(PdfToTiffTest, EveryPageBecomesAGrayPageAt350Dpi) {
    const auto pdf = test::ImagingData("lily-three-pages.pdf");
    const auto tiff = m_folder / "three.tif";
    // Cancel is the scripted answer on purpose: the target does not exist yet, so a converter that
    // asked anyway would not return Ready.
    CScriptedDialogs dialogs(ExistingTiffChoice::Cancel);
    ASSERT_EQ(ConvertPdfToTiff(pdf, tiff, &dialogs), PdfConversion::Ready);
    EXPECT_EQ(dialogs.m_asked, 0);
    EXPECT_EQ(dialogs.m_shown, 1);
    EXPECT_EQ(dialogs.m_hidden, 1);
    int format = 0;
    auto pages = LoadImagePages(tiff, &format);
    ASSERT_TRUE(pages);
    EXPECT_EQ(format, 5) << "LZW";
    // pdfinfo gives a page count that does not come from the code under test. The search text
    // includes the padding the tool prints after its label, and if the tool cannot run, the
    // shell's error text appears in the failure message.
    const std::string info = test::RunCommand("pdfinfo " + pdf.string());
    EXPECT_NE(info.find("Pages:           " + std::to_string(GetImageCount(*pages))), std::string::npos) << info;
    ASSERT_EQ(GetImageCount(*pages), 3);
    for (int i = 0; i < 3; ++i) {
        const RasterImage& page = GetListImage(*pages, i);
        EXPECT_EQ(GetImageType(page), IMG_GRAY8);
        EXPECT_EQ(GetDpiX(page), 350);
        // The page is 297.64 points wide, and 297.64 / 72 * 350 is about 1446.9 pixels; the
        // tolerance of 1 leaves the direction of rounding open.
        EXPECT_NEAR(GetImageWidth(page), 297.64 / 72 * 350, 1);  // A6
        EXPECT_EQ(GetImageRow(page, 5)[5], 255) << "white margin";
        // Counting pixels darker than 128 catches a page of the right size that was left blank.
        int dark = 0;
        for (int y = 0; y < GetImageHeight(page); ++y)
            for (int x = 0; x < GetImageWidth(page); ++x)
                dark += GetImageRow(page, y)[x] < 128;
        EXPECT_GT(dark, 1000) << "the staff is there";
    }
}

TEST_F(PdfToTiffTest, AnExistingTiffIsReusedOrReplacedAsTheUserChooses) {
    const auto pdf = test::ImagingData("lily-three-pages.pdf");
    const auto tiff = m_folder / "three.tif";
    // Three bytes that are no TIFF: reuse must return Ready without reading the file as an image,
    // and a change to it is easy to see.
    const std::vector<std::uint8_t> marker = {'o', 'l', 'd'};
    const auto content = [&] {
        std::vector<std::uint8_t> bytes;
        ReadWholeFile(tiff, bytes);
        return bytes;
    };
    ASSERT_TRUE(WriteFileAtomically(tiff, marker));
    CScriptedDialogs use(ExistingTiffChoice::UseExisting);
    EXPECT_EQ(ConvertPdfToTiff(pdf, tiff, &use), PdfConversion::Ready);
    EXPECT_EQ(use.m_shown, 0) << "nothing converted";
    EXPECT_EQ(content(), marker);
    CScriptedDialogs cancel(ExistingTiffChoice::Cancel);
    EXPECT_EQ(ConvertPdfToTiff(pdf, tiff, &cancel), PdfConversion::Cancelled);
    EXPECT_EQ(content(), marker);
    CScriptedDialogs again(ExistingTiffChoice::ConvertAgain);
    // The user agrees to replace the file, but this input cannot be converted. The old content
    // must survive, so the target may be replaced only once a conversion has succeeded.
    EXPECT_EQ(ConvertPdfToTiff(test::ImagingData("page.ps"), tiff, &again), PdfConversion::Failed);
    EXPECT_EQ(content(), marker) << "a failed conversion leaves the old file";
    EXPECT_EQ(ConvertPdfToTiff(pdf, tiff, &again), PdfConversion::Ready);
    EXPECT_TRUE(LoadImagePages(tiff, nullptr));
    // Null dialogs are accepted; here the missing input alone makes the conversion fail.
    EXPECT_EQ(ConvertPdfToTiff(m_folder / "missing.pdf", m_folder / "x.tif", nullptr), PdfConversion::Failed);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "x.tif"));
}

TEST_F(PdfToTiffTest, AFifoGivenAsThePdfFailsWithoutWaitingForAWriter) {
    const auto fifo = m_folder / "pipe.pdf";
    // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing
    // does so here, so a plain open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    EXPECT_EQ(ConvertPdfToTiff(fifo, m_folder / "pipe.tif", nullptr, &error), PdfConversion::Failed);
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(m_folder / "pipe.tif"));
}

TEST_F(PdfToTiffTest, ProgressIsReportedPerPageAndCancellingStopsTheConversion) {
    const auto pdf = test::ImagingData("lily-three-pages.pdf");
    const auto tiff = m_folder / "three.tif";
    CScriptedDialogs dialogs(ExistingTiffChoice::ConvertAgain);
    ASSERT_EQ(ConvertPdfToTiff(pdf, tiff, &dialogs), PdfConversion::Ready);
    // One report comes before the first page and one after each finished page, which makes four
    // for three pages.
    const std::vector<std::pair<int, int>> everyPage = {{0, 3}, {1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(dialogs.m_reported, everyPage);

    // The user cancels after the first page: nothing more is rendered and the TIFF converted before stays.
    std::vector<std::uint8_t> before;
    ASSERT_TRUE(ReadWholeFile(tiff, before));
    CScriptedDialogs cancelling(ExistingTiffChoice::ConvertAgain);
    cancelling.m_cancelAfter = 1;
    EXPECT_EQ(ConvertPdfToTiff(pdf, tiff, &cancelling), PdfConversion::Cancelled);
    const std::vector<std::pair<int, int>> firstPage = {{0, 3}, {1, 3}};
    EXPECT_EQ(cancelling.m_reported, firstPage);
    // The progress display has to be closed on the cancelled path too.
    EXPECT_EQ(cancelling.m_hidden, 1);
    std::vector<std::uint8_t> after;
    ASSERT_TRUE(ReadWholeFile(tiff, after));
    EXPECT_EQ(after, before);
    // The one entry is three.tif itself, so an unfinished output file must have been removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Path()), {}), 1) << "no file left behind";
}

TEST_F(PdfToTiffTest, PagesPastThePixelBudgetAreRefusedBeforeTheyAreRendered) {
    // PDF files of a few hundred bytes whose pages of 6740 x 6740 points render at 350 dpi to 32764 x 32764 pixels:
    // 1 GB and seconds of rendering each, which nothing could interrupt.
    for (const char* name : {"huge-mediabox-1.pdf", "huge-mediabox-10.pdf"}) {
        SCOPED_TRACE(name);
        const auto tiff = m_folder / "huge.tif";
        CScriptedDialogs dialogs(ExistingTiffChoice::ConvertAgain);
        std::string error;
        // The peak is measured around the call. One such page at a byte per pixel needs about 1
        // GB, so a growth below 64 MB shows that no page buffer was allocated and filled.
        const std::int64_t growth = test::PeakGrowthMegabytes([&] {
            EXPECT_EQ(ConvertPdfToTiff(test::ImagingData(name), tiff, &dialogs, &error), PdfConversion::Failed);
        });
        EXPECT_LT(growth, 64) << "peak memory grew by " << growth << " MB";
        // The message must name the page and its size in points. At 350 dpi the page has about
        // 1070 million pixels, some 17 times the limit quoted in the text.
        EXPECT_NE(error.find("page 1 is 6740 x 6740 points"), std::string::npos) << error;
        EXPECT_NE(error.find("64 million pixels"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(tiff));
        EXPECT_EQ(dialogs.m_hidden, 1);
    }
}

TEST_F(PdfToTiffTest, ConvertedPagesLiveInThePrivateCache) {
    // The value is copied into a string because a later setenv may invalidate the pointer from
    // getenv. The variable is put back before the first assertion, so a failing test cannot leave
    // the changed value to later ones.
    const std::string saved = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    ::setenv("XDG_CACHE_HOME", m_folder.Path().c_str(), 1);
    const auto folder = PdfCacheFolder();
    if (saved.empty())
        ::unsetenv("XDG_CACHE_HOME");
    else
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, m_folder / "Corvanelle" / "pdf-pages");
    struct stat info {};
    ASSERT_EQ(::stat(folder->c_str(), &info), 0);
    // The mask drops the file type bits; what remains must give access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Two scores with the same file name in different folders need different cache names, while
    // two spellings of one path must share a name. The /music paths serve as text here and need
    // not exist.
    const auto first = PdfTiffPath("/music/a/score.pdf", *folder);
    const auto second = PdfTiffPath("/music/b/score.pdf", *folder);
    EXPECT_EQ(first.parent_path(), *folder);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, PdfTiffPath("/music/a/../a/score.pdf", *folder));
    EXPECT_EQ(first.extension(), ".tif");
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(first.filename().string().rfind("score-", 0), 0u);
}

}  // namespace
}  // namespace corv
