#include "imaging/PdfToTiff.h"

#include "imaging/IPdfConversionDialogs.h"
#include "imaging/ImagePages.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterDiagnostics.h"
#include "platform/FileIo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace corv {
namespace {

class CScriptedDialogs : public IPdfConversionDialogs {
public:
    explicit CScriptedDialogs(ExistingTiffChoice choice) : m_choice(choice) {}
    ExistingTiffChoice AskExistingTiff(const std::filesystem::path&) override {
        ++m_asked;
        return m_choice;
    }
    void ShowProgress(const std::filesystem::path&, const std::filesystem::path&) override { ++m_shown; }
    void HideProgress() override { ++m_hidden; }

    ExistingTiffChoice m_choice;
    int m_asked = 0;
    int m_shown = 0;
    int m_hidden = 0;
};

class PdfToTiffTest : public testing::Test {
protected:
    void SetUp() override {
        SetRasterMessageCallback([](const char*, int, const char*) {});
    }
    void TearDown() override { SetRasterMessageCallback(nullptr); }
    test::CTempFolder m_folder;
};

TEST_F(PdfToTiffTest, EveryPageBecomesAGrayPageAt350Dpi) {
    const auto pdf = test::ImagingData("lily-three-pages.pdf");
    const auto tiff = m_folder / "three.tif";
    CScriptedDialogs dialogs(ExistingTiffChoice::Cancel);
    ASSERT_EQ(ConvertPdfToTiff(pdf, tiff, &dialogs), PdfConversion::Ready);
    EXPECT_EQ(dialogs.m_asked, 0);
    EXPECT_EQ(dialogs.m_shown, 1);
    EXPECT_EQ(dialogs.m_hidden, 1);
    int format = 0;
    auto pages = LoadImagePages(tiff, &format);
    ASSERT_TRUE(pages);
    EXPECT_EQ(format, 5) << "LZW";
    const std::string info = test::RunCommand("pdfinfo " + pdf.string());
    EXPECT_NE(info.find("Pages:           " + std::to_string(GetImageCount(*pages))), std::string::npos) << info;
    ASSERT_EQ(GetImageCount(*pages), 3);
    for (int i = 0; i < 3; ++i) {
        const RasterImage& page = GetListImage(*pages, i);
        EXPECT_EQ(GetImageType(page), IMG_GRAY8);
        EXPECT_EQ(GetDpiX(page), 350);
        EXPECT_NEAR(GetImageWidth(page), 297.64 / 72 * 350, 1);  // A6
        EXPECT_EQ(GetImageRow(page, 5)[5], 255) << "white margin";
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
    EXPECT_EQ(ConvertPdfToTiff(test::ImagingData("page.ps"), tiff, &again), PdfConversion::Failed);
    EXPECT_EQ(content(), marker) << "a failed conversion leaves the old file";
    EXPECT_EQ(ConvertPdfToTiff(pdf, tiff, &again), PdfConversion::Ready);
    EXPECT_TRUE(LoadImagePages(tiff, nullptr));
    EXPECT_EQ(ConvertPdfToTiff(m_folder / "missing.pdf", m_folder / "x.tif", nullptr), PdfConversion::Failed);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "x.tif"));
}

TEST_F(PdfToTiffTest, ConvertedPagesLiveInThePrivateCache) {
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
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const auto first = PdfTiffPath("/music/a/score.pdf", *folder);
    const auto second = PdfTiffPath("/music/b/score.pdf", *folder);
    EXPECT_EQ(first.parent_path(), *folder);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, PdfTiffPath("/music/a/../a/score.pdf", *folder));
    EXPECT_EQ(first.extension(), ".tif");
    EXPECT_EQ(first.filename().string().rfind("score-", 0), 0u);
}

}  // namespace
}  // namespace corv
