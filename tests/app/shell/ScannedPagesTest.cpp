#include "app/shell/ScannedPages.h"

#include "app/CommandOutput.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "imaging/RasterImageList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace corv {
namespace {

namespace fs = std::filesystem;

TEST(ScannedPagesTest, TheAdvisedResolutionGivesTwentyThreePixelsBetweenStaffLines) {
    const struct {
        int dpi;
        int spacing;
        int advice;
    } rows[] = {
        {300, 30, 230},                                // 300 x 23 / 30
        {300, 19, 0},   {300, 23, 0},   {300, 27, 0},  // within 4 pixels of 23: no advice
        {300, 28, 246}, {300, 18, 383}, {300, 0, 0},   // no staff found
        {300, 60, 150},                                // 115 is below the lowest advice
        {600, 12, 600},                                // 1150 is above the highest
        {150, 40, 150},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AdviseScanResolution(row.dpi, row.spacing), row.advice) << row.dpi << " dpi, " << row.spacing;
}

TEST(ScannedPagesTest, TheFileNameKeepsATiffExtensionAsTypedAndGivesOthersTheFormats) {
    const struct {
        const char* chosen;
        const char* written;
    } rows[] = {
        {"/scans/page.tif", "/scans/page.tif"},
        {"/scans/page.TIF", "/scans/page.TIF"},
        {"/scans/page.Tiff", "/scans/page.Tiff"},
        {"/scans/page.png", "/scans/page.TIF"},
        {"/scans/page", "/scans/page.TIF"},
        {"/scans.d/page", "/scans.d/page.TIF"},
        {"/scans/page.tif.bak", "/scans/page.tif.TIF"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ScannedPagesFileName(row.chosen), row.written);
}

class ScannedPagesFileTest : public testing::Test {
protected:
    // `count` pages of 8.5 x 11 inches at 100 dpi, gray ones with a dark band.
    static std::vector<std::unique_ptr<RasterImage>> Pages(int count, bool gray) {
        std::vector<std::unique_ptr<RasterImage>> pages;
        for (int i = 0; i < count; ++i) {
            auto page = gray ? std::make_unique<RasterImage>() : NewBilevelImage(1100, 850);
            if (gray) {
                EXPECT_EQ(CreateImage(*page, 1100, 850, IMG_GRAY8), kRasterOk);
                for (int row = 0; row < 1100; ++row) {
                    std::uint8_t* bits = GetImageRow(*page, row);
                    for (int x = 0; x < 850; ++x)
                        bits[x] = row > 500 + 10 * i && row < 540 + 10 * i ? 20 : 235;
                }
            }
            SetDpiX(*page, 100);
            SetDpiY(*page, 100);
            pages.push_back(std::move(page));
        }
        return pages;
    }
    static std::string Bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    test::CTempFolder folder;
};

// Three gray pages over an existing file: the file becomes a three-page bilevel TIFF that tiffinfo reads, the
// pages are freed and nothing else is left in the folder.
TEST_F(ScannedPagesFileTest, PagesReplaceAnExistingFileWithOneBilevelPageEach) {
    const fs::path target = folder / "Scan.TIF";
    std::ofstream(target) << "an old file";
    for (const int filter : {kScanSaveGroup4Filter, kScanSaveUncompressedFilter}) {
        SCOPED_TRACE(filter);
        auto pages = Pages(3, true);
        std::string error;
        ASSERT_TRUE(SaveScannedPagesFile(pages, target.string(), ScanSaveCode(filter), error)) << error;
        EXPECT_TRUE(pages.empty());
        const std::string info = test::RunCommand("tiffinfo '" + target.string() + "' 2>&1");
        std::size_t directories = 0;
        for (std::size_t at = info.find("TIFF Directory"); at != std::string::npos;
             at = info.find("TIFF Directory", at + 1))
            ++directories;
        EXPECT_EQ(directories, 3u) << info;
        EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
        EXPECT_NE(info.find(filter == kScanSaveGroup4Filter ? "CCITT Group 4" : "None"), std::string::npos) << info;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
    }
}

// Pages arrive in the form their scan path holds them: the scanner's own acquisition hands a gray page over as
// scanned, the scan dialog holds a gray page with every value turned over and a bilevel page in recognition form
// (the paper set). Whatever the form, the file shows the ink black on white paper.
TEST_F(ScannedPagesFileTest, EveryFormOfScannedPageIsWrittenAsBlackInkOnWhitePaper) {
    const auto ink = [](int row) { return row >= 40 && row < 60; };
    const struct {
        const char* form;
        bool gray;
        bool inverted;
    } rows[] = {
        {"gray as scanned", true, false},
        {"gray held inverted", true, true},
        {"bilevel, the ink set", false, false},
        {"bilevel in recognition form", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.form);
        auto page = std::make_unique<RasterImage>();
        ASSERT_EQ(CreateImage(*page, 100, 200, row.gray ? IMG_GRAY8 : IMG_BILEVEL), kRasterOk);
        for (int y = 0; y < 100; ++y) {
            std::uint8_t* bits = GetImageRow(*page, y);
            if (row.gray) {
                for (int x = 0; x < 200; ++x)
                    bits[x] = static_cast<std::uint8_t>((ink(y) ? 20 : 235) ^ (row.inverted ? 0xff : 0));
            } else {
                std::memset(bits, (ink(y) != row.inverted) ? 0xff : 0x00, 25);
            }
        }
        SetDpiX(*page, 100);
        SetDpiY(*page, 100);
        std::vector<std::unique_ptr<RasterImage>> pages;
        pages.push_back(std::move(page));
        const fs::path target = folder / "form.tif";
        std::string error;
        ASSERT_TRUE(SaveScannedPagesFile(pages, target.string(), ScanSaveCode(kScanSaveGroup4Filter), error)) << error;
        std::unique_ptr<RasterImageList> read = LoadImagePages(target, nullptr);
        ASSERT_TRUE(read);
        const RasterImage& written = GetListImage(*read, 0);
        ASSERT_EQ(GetImageType(written), IMG_BILEVEL);
        // A set bit is black.
        EXPECT_EQ(GetImageRow(written, 50)[10], 0xff) << "the ink";
        EXPECT_EQ(GetImageRow(written, 10)[10], 0x00) << "the paper";
        EXPECT_EQ(GetImageRow(written, 90)[10], 0x00) << "the paper";
    }
}

// Makes a folder one nobody may add files to: read-only by its permissions, and for the superuser, whom
// permissions do not stop, immutable as well. Undone when it goes.
class CLockedFolder {
public:
    explicit CLockedFolder(const fs::path& path) : m_path(path) {
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec);
        if (::geteuid() != 0) {
            m_locked = true;
            return;
        }
        m_descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (m_descriptor >= 0 && ::ioctl(m_descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_locked = ::ioctl(m_descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~CLockedFolder() {
        int flags = 0;
        if (m_descriptor >= 0 && ::ioctl(m_descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_descriptor, FS_IOC_SETFLAGS, &flags);
        }
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        fs::permissions(m_path, fs::perms::owner_all);
    }
    CLockedFolder(const CLockedFolder&) = delete;
    CLockedFolder& operator=(const CLockedFolder&) = delete;
    // False when the folder could not be made read-only for this user (no right to the immutable flag, or a file
    // system without it).
    bool Locked() const { return m_locked; }

private:
    fs::path m_path;
    int m_descriptor = -1;
    bool m_locked = false;
};

// A save that cannot finish keeps the old file and the scanned pages: a folder that is not there, a target that
// is a folder, and a read-only folder holding the old file.
TEST_F(ScannedPagesFileTest, AFailedSaveKeepsTheOldFileAndThePages) {
    fs::create_directories(folder / "taken.tif");
    fs::create_directories(folder / "locked");
    std::ofstream(folder / "locked" / "old.tif") << "an old file";
    auto locked = std::make_unique<CLockedFolder>(folder / "locked");
    std::vector<std::string> targets = {(folder / "missing" / "scan.tif").string(), (folder / "taken.tif").string()};
    if (locked->Locked())
        targets.push_back((folder / "locked" / "old.tif").string());
    else
        std::printf("the read-only folder is not tried: it cannot be made read-only for this user\n");
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        auto pages = Pages(2, true);
        const RasterImage* first = pages[0].get();
        std::string error;
        EXPECT_FALSE(SaveScannedPagesFile(pages, target, ScanSaveCode(kScanSaveGroup4Filter), error));
        EXPECT_FALSE(error.empty());
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[0].get(), first);
        EXPECT_EQ(GetBitsPerPixel(*pages[0]), 8) << "the pages stay as scanned";
    }
    EXPECT_TRUE(fs::is_directory(folder / "taken.tif"));
    EXPECT_EQ(Bytes(folder / "locked" / "old.tif"), "an old file");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "taken.tif"), fs::directory_iterator()), 0);
    locked.reset();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "locked"), fs::directory_iterator()), 1);
    std::vector<std::unique_ptr<RasterImage>> none;
    std::string error;
    EXPECT_FALSE(SaveScannedPagesFile(none, (folder / "empty.tif").string(), 40, error));
}

}  // namespace
}  // namespace corv
