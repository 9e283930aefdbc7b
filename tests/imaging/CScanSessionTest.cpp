/*
 * Exercises CScanSession directly: open it, set the source's options and layout, acquire images,
 * then close. Layout and options act on the open source, and the state returns to SourceOpen after
 * a scan whether or not it gave an image, so several scans can share one opening. A final table
 * checks CropBackToFrame, which cuts an image back when the scanner covered more than was
 * requested.
 */
#include "imaging/CScanSession.h"

#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterDiagnostics.h"
#include "imaging/SaneTestConfig.h"
#include "platform/FileIo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace corv {
namespace {

// Scans from SANE's "test" backend, which draws solid or patterned pages, only that backend being configured.
class CScanSessionTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::UseSaneTestBackend(); }
    void SetUp() override {
        SetRasterMessageCallback([](const char*, int, const char*) {});
    }
    void TearDown() override { SetRasterMessageCallback(nullptr); }
};

TEST_F(CScanSessionTest, GrayLetterFrameIsClampedToTheBed) {
    CScanSession session;
    // Passing true opens the source for gray. No resolution is set in this test, so the 300 dpi
    // expected below is what opening establishes.
    ASSERT_EQ(session.OpenScanSession(true), 0);
    EXPECT_EQ(session.State(), ScanState::SourceOpen);
    CScanFrame effect;
    // A result of 1 comes with a frame in effect that differs from the requested one. Later sizes
    // must be worked out from effect: 200 mm is 7.874 inches, or about 2362 pixels at 300 dpi, not
    // the 2550 that 8.5 inches would give.
    EXPECT_EQ(session.SetImageLayout({0, 0, 8.5, 11}, effect), 1);
    EXPECT_NEAR(effect.right, 200 / 25.4, 1e-3) << "the test backend's bed is 200 mm square";
    EXPECT_NEAR(effect.bottom, 200 / 25.4, 1e-3);
    ASSERT_TRUE(session.SetSourceOption("test-picture", "Solid white"));
    std::unique_ptr<RasterImage> image = session.AcquireScanImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(session.State(), ScanState::SourceOpen);
    EXPECT_EQ(GetImageType(*image), IMG_GRAY8);
    EXPECT_NEAR(GetImageWidth(*image), 200 / 25.4 * 300, 1);
    EXPECT_NEAR(GetImageHeight(*image), 200 / 25.4 * 300, 1);
    EXPECT_EQ(GetDpiX(*image), 300);
    // White is 255 at this level; the session does not invert gray values.
    EXPECT_EQ(GetImageRow(*image, 100)[100], 255);
    EXPECT_FALSE(session.WasScanCancelled());
    session.CloseScanSession();
    EXPECT_EQ(session.State(), ScanState::ManagerNotLoaded);
}

TEST_F(CScanSessionTest, OneBitScansHaveBlackAsTheSetBit) {
    CScanSession session;
    ASSERT_EQ(session.OpenScanSession(false), 0);
    // The argument is a mask with one bit for each pixel type, so the type number is shifted into
    // place.
    EXPECT_TRUE(session.NegotiatePixelTypes(1u << kScanBlackAndWhite));
    // The backend sets its frame in whole millimetres: one inch becomes 25 mm.
    CScanFrame effect;
    EXPECT_EQ(session.SetImageLayout({0, 0, 1, 0.5}, effect), 1);
    EXPECT_NEAR(effect.right, 25 / 25.4, 1e-4);
    for (const char* picture : {"Solid black", "Solid white"}) {
        SCOPED_TRACE(picture);
        // The option is changed on the open source between scans, without closing the session or
        // setting the layout again.
        ASSERT_TRUE(session.SetSourceOption("test-picture", picture));
        std::unique_ptr<RasterImage> image = session.AcquireScanImage();
        ASSERT_TRUE(image);
        ASSERT_EQ(GetImageType(*image), IMG_BILEVEL);
        const int width = GetImageWidth(*image);
        const int height = GetImageHeight(*image);
        // 25 mm at 300 dpi is about 295 pixels, so comparing with the requested inch, 300 pixels,
        // would fail.
        EXPECT_NEAR(width, effect.right * 300, 1);
        EXPECT_NEAR(height, effect.bottom * 300, 1);
        const bool black = std::string(picture) == "Solid black";
        EXPECT_EQ(test::BitAt(*image, 7, 9), black);
        // The far corner is checked too, because a row whose width is not a multiple of 8 ends in
        // a partly used byte.
        EXPECT_EQ(test::BitAt(*image, width - 1, height - 1), black);
    }
}

TEST_F(CScanSessionTest, ResolutionBeyondTheSourceIsClamped) {
    CScanSession session;
    ASSERT_EQ(session.OpenScanSession(true), 0);
    // True does not mean that the value was taken as given: 1500 is accepted, but the image
    // arrives at 1200 dpi. The real figure has to be read from the image.
    EXPECT_TRUE(session.SetXResolution(1500));
    CScanFrame effect;
    // Zero and 1 are both fine here; only a negative result means that the layout failed.
    ASSERT_GE(session.SetImageLayout({0, 0, 0.5, 0.25}, effect), 0);
    std::unique_ptr<RasterImage> image = session.AcquireScanImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(GetDpiX(*image), 1200);
    EXPECT_NEAR(GetImageWidth(*image), effect.right * 1200, 1);
}

// The backend's injected statuses come at the first read, as its reader thread is starting: the thread is
// stopped at once (SaneReaderThreads.cpp keeps that safe).
TEST_F(CScanSessionTest, CancelGivesNoImageAndIsReportedOnce) {
    CScanSession session;
    ASSERT_EQ(session.OpenScanSession(true), 0);
    CScanFrame effect;
    session.SetImageLayout({0, 0, 1, 1}, effect);
    ASSERT_TRUE(session.SetSourceOption("read-return-value", "SANE_STATUS_CANCELLED"));
    EXPECT_FALSE(session.AcquireScanImage());
    EXPECT_TRUE(session.WasScanCancelled());
    // The first call reported the cancel and cleared it, so a second call cannot mistake it for a
    // new one.
    EXPECT_FALSE(session.WasScanCancelled());
    EXPECT_EQ(session.State(), ScanState::SourceOpen) << "ready for the next scan";
    // An option stays set on the open source, so the cancel status has to be replaced before the
    // next scan.
    ASSERT_TRUE(session.SetSourceOption("read-return-value", "SANE_STATUS_IO_ERROR"));
    EXPECT_FALSE(session.AcquireScanImage());
    EXPECT_FALSE(session.WasScanCancelled());
    // A device failure shows in LastError and not in WasScanCancelled, so a caller can stay quiet
    // on a cancel and show ErrorText otherwise.
    EXPECT_EQ(session.LastError(), ScanError::SourceFailed);
    EXPECT_NE(session.ErrorText("Scan failed").find("Status: Error during device I/O"), std::string::npos)
        << session.ErrorText("Scan failed");
}

TEST_F(CScanSessionTest, CapabilitiesNeedAnOpenSource) {
    CScanSession session;
    // Setting a capability on a closed session fails with an error of its own and does not open
    // the source implicitly.
    EXPECT_FALSE(session.SetBitDepth(8));
    EXPECT_EQ(session.LastError(), ScanError::NotSourceOpen);
    EXPECT_FALSE(session.AcquireNative());
    session.SelectSource("nosuchscanner:0");
    EXPECT_EQ(session.OpenScanSession(true), -3);
    // A failed open unwinds fully, so the session is not left half open and another source can be
    // selected.
    EXPECT_EQ(session.State(), ScanState::ManagerNotLoaded);
    session.SelectSource("");
    const std::vector<CScanSource> sources = session.ListSources();
    ASSERT_FALSE(sources.empty());
    // Searching backwards from position 0 finds a match only at the very start, so this tests for
    // the prefix "test".
    EXPECT_EQ(sources.front().name.rfind("test", 0), 0u);
    session.CloseScanSession();
}

// The scale comes from the image and the frame in effect: 200 pixels over 2 inches is 100 per
// inch, so a request from 0.5 to 1.5 starts at pixel 50 and is 100 wide. A frame in effect of no
// width gives no scale, so the image is kept and false returned.
TEST(CropBackToFrameTest, CutsTheRequestedFrameOutOrKeepsTheImage) {
    const struct {
        const char* name;
        CScanFrame requested;
        CScanFrame inEffect;
        bool cut;
        int x, width;
    } cases[] = {
        {"frames agree", {0, 0, 2, 1}, {0, 0, 2, 1}, true, 0, 200},
        {"rounded up to whole inches", {0.5, 0, 1.5, 1}, {0, 0, 2, 1}, true, 50, 100},
        {"empty frame in effect", {0.5, 0, 1.5, 1}, {1, 0, 1, 1}, false, 0, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = std::make_unique<RasterImage>(test::MakeAsymmetricBilevel(200, 100));
        // True means that the image now matches the request, even when the frames agree and the
        // full width remains. The pointer itself is passed, so the image is read through it again
        // afterwards.
        EXPECT_EQ(CropBackToFrame(image, c.requested, c.inEffect), c.cut);
        EXPECT_EQ(GetImageWidth(*image), c.width);
        // The image stores the left edge of the cut as a negative offset, -50 for the second case.
        EXPECT_EQ(-image->m_xOffset, c.x);
    }
}

}  // namespace
}  // namespace corv
