/*
 * Runs AcquireScan end to end against SANE's software backends. A test fills a CScanRequest with
 * capabilities, a frame and source options, then passes it with a closed CScanSession. AcquireScan
 * empties the queue, hands back either a page with 0 or no page with -1, and leaves the session
 * closed. A cancelled scan and a failed one return the same -1, so the session has to be asked
 * which it was.
 */
#include "imaging/CScanDriver.h"

#include "imaging/CGear.h"
#include "imaging/ImagePages.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterDiagnostics.h"
#include "imaging/RasterImageList.h"
#include "imaging/RasterThreshold.h"
#include "imaging/SaneTestConfig.h"
#include "imaging/ScanAdvice.h"
#include "imaging/StaffSkew.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace corv {
namespace {

// The driver against SANE's "test" backend, which scans solid or patterned pages and can fail on request.
class CScanDriverTest : public testing::Test {
protected:
    // The backend is chosen once for the suite, before a test creates its first session.
    static void SetUpTestSuite() { test::UseSaneTestBackend(); }
    void SetUp() override {
        // The empty callback swallows raster messages during a test; TearDown removes it so that
        // it does not outlive the test.
        SetRasterMessageCallback([](const char*, int, const char*) {});
    }
    void TearDown() override { SetRasterMessageCallback(nullptr); }

    // The requests of a scan as the scan dialog queues them.
    static void QueueScan(CScanRequest& request, int resolution, int bits, const CScanFrame& frame) {
        request.QueueScanCap(kScanCapContrast, 0);
        request.QueueScanCap(kScanCapBrightness, 0);
        request.QueueScanCap(kScanCapXResolution, resolution);
        request.QueueScanCap(kScanCapYResolution, resolution);
        request.QueueScanCap(kScanCapBitDepth, bits);
        // The frame takes a place in the same queue as the capabilities, so this helper leaves six
        // entries, with the frame last.
        request.SetScanFrame(frame.left, frame.top, frame.right, frame.bottom);
    }
};

TEST_F(CScanDriverTest, QueueKeepsTheOrderAndMarksTheFrame) {
    CScanRequest request;
    EXPECT_EQ(request.QueueScanCap(kScanCapBrightness, -250), 0);
    EXPECT_EQ(request.QueueScanCap(2, 1), 0) << "an unknown kind is ignored";
    EXPECT_EQ(request.SetScanFrame(0.5, 1, 8, 10.5), 0);
    EXPECT_EQ(request.QueueScanCap(kScanCapBitDepth, 8), 0);
    // Four calls leave three entries. The unknown kind 2 also returned 0, so the return value does
    // not tell whether a request was queued.
    ASSERT_EQ(request.Queue().size(), 3u);
    EXPECT_EQ(request.Queue()[0].capability, ScanCapability::Brightness);
    EXPECT_EQ(request.Queue()[0].value, -250);
    EXPECT_EQ(request.Queue()[1].capability, ScanCapability::Frame);
    EXPECT_EQ(request.Queue()[2].capability, ScanCapability::BitDepth);
    EXPECT_DOUBLE_EQ(request.Frame().bottom, 10.5);
    // Two requests are two scans: nothing is shared between them.
    CScanRequest other;
    EXPECT_TRUE(other.Queue().empty());
    // A left edge of -1 marks a request on which no frame was set, which keeps it apart from a
    // real frame starting at 0.
    EXPECT_DOUBLE_EQ(other.Frame().left, -1);
}

TEST_F(CScanDriverTest, PagesComeInRecognitionFormCutBackToTheFrame) {
    struct Case {
        const char* picture;
        bool gray;
        CScanFrame frame;
    };
    // The backend sets its frame to the nearest whole millimetre; these frames round outwards (5.08 mm to 5,
    // 35.56 mm to 36), so the scanner scans more than was asked.
    const Case cases[] = {
        {"Solid white", false, {0.2, 0.6, 1.4, 1.1}},
        {"Solid black", true, {0.4, 0.2, 1.02, 0.98}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        CScanSession session;
        CScanRequest request;
        request.SetSourceOption("test-picture", c.picture);
        // The bit depth in the queue and the gray flag given to AcquireScan describe the same
        // page, so both follow c.gray.
        QueueScan(request, 200, c.gray ? 8 : 1, c.frame);
        std::unique_ptr<RasterImage> page;
        ASSERT_EQ(AcquireScan(session, request, false, c.gray, page), 0);
        ASSERT_TRUE(page);
        EXPECT_TRUE(request.Queue().empty());
        EXPECT_EQ(session.State(), ScanState::ManagerNotLoaded) << "the session is closed";
        EXPECT_EQ(GetImageType(*page), c.gray ? IMG_GRAY8 : IMG_BILEVEL);
        // The first frame is 1.2 inches wide, 240 pixels at 200 dpi. The backend scans 5 to 36 mm,
        // about 244 pixels, which is outside the tolerance of 1.5, so the check holds only if the
        // page was cut back to the frame.
        EXPECT_NEAR(GetImageWidth(*page), (c.frame.right - c.frame.left) * 200, 1.5);
        EXPECT_NEAR(GetImageHeight(*page), (c.frame.bottom - c.frame.top) * 200, 1.5);
        EXPECT_EQ(GetDpiX(*page), 200);
        if (c.gray) {
            EXPECT_EQ(test::GrayAt(*page, 3, 3), 0) << "a gray page stays as scanned";
        } else {
            // CScanSession::AcquireScanImage gives 1-bit images with black as the set bit, while a
            // page from AcquireScan has white set. Gray pages keep 0 for black, so the two kinds
            // have opposite polarity here.
            EXPECT_DOUBLE_EQ(GetSetBitShare(*page), 1.0) << "white paper is set bits";
        }
    }
}

TEST_F(CScanDriverTest, AFailedScanGivesNoPageAndClosesTheSession) {
    struct Case {
        const char* status;
        bool cancelled;
    };
    const Case cases[] = {{"SANE_STATUS_JAMMED", false}, {"SANE_STATUS_CANCELLED", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CScanSession session;
        CScanRequest request;
        // The option makes the backend's read return the named status, so the failure comes after
        // the session has opened and the requests have been applied.
        request.SetSourceOption("read-return-value", c.status);
        QueueScan(request, 100, 8, {0, 0, 1, 1});
        std::unique_ptr<RasterImage> page;
        EXPECT_EQ(AcquireScan(session, request, false, true, page), -1);
        EXPECT_FALSE(page);
        // Asking also clears the answer, so a caller that needs it more than once must keep the
        // result.
        EXPECT_EQ(session.WasScanCancelled(), c.cancelled);
        EXPECT_EQ(session.State(), ScanState::ManagerNotLoaded);
        // The queue is emptied on failure too, so another attempt has to queue its settings again.
        EXPECT_TRUE(request.Queue().empty());
    }
    CScanSession session;
    // Here opening the source fails before any read, yet the caller sees the same -1 as for a scan
    // that broke off.
    session.SelectSource("nosuchscanner:0");
    CScanRequest request;
    std::unique_ptr<RasterImage> page;
    EXPECT_EQ(AcquireScan(session, request, false, true, page), -1) << "no such source";
}

TEST_F(CScanDriverTest, CancelStopsASlowScanFromAnotherThread) {
    CScanSession session;
    CScanRequest request;
    // Every read waits 50 ms: a gray square of 4 inches at 300 dpi takes more than a second.
    request.SetSourceNumber("read-delay", 1);
    request.SetSourceNumber("read-delay-duration", 50000);
    QueueScan(request, 300, 8, {0, 0, 4, 4});
    std::unique_ptr<RasterImage> page;
    // A deferred task would only start inside get(), so a real thread is forced. That thread uses
    // session, request and page by reference: page must not be read before the future is ready,
    // and the future is declared last so that its destructor waits for the thread before those
    // locals go away.
    std::future<int> scan =
        std::async(std::launch::async, [&] { return AcquireScan(session, request, false, true, page); });
    // The wait is far shorter than the scan of more than a second, so Cancel arrives while data is
    // still being read.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session.Cancel();
    ASSERT_EQ(scan.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(scan.get(), -1);
    EXPECT_FALSE(page);
    EXPECT_TRUE(session.WasScanCancelled());
    // The next scan is not cancelled by the old request.
    CScanRequest next;
    QueueScan(next, 100, 8, {0, 0, 0.5, 0.5});
    // The same session object is used again, so a cancelled scan must leave it in a state from
    // which it can reopen.
    EXPECT_EQ(AcquireScan(session, next, false, true, page), 0);
    EXPECT_TRUE(page);
}

// A corpus page engraved by LilyPond at 150 dpi, written as a PGM file and scanned through SANE's "pnm" backend:
// its staff spacing, measured as the scan dialog measures it, asks for the resolution its known spacing gives.
TEST_F(CScanDriverTest, AnEngravedPageScannedFromAFileGetsTheProposalOfItsStaffSpacing) {
    constexpr double kKnownSpacing = 10.38;  // tests/data/corpus/melody-150.json
    std::unique_ptr<RasterImageList> pages =
        LoadImagePages(std::filesystem::path(CORV_TEST_DATA_DIR) / "corpus" / "melody-150.tif", nullptr);
    ASSERT_TRUE(pages);
    const RasterImage& engraved = GetListImage(*pages, 0);
    ASSERT_EQ(GetImageType(engraved), IMG_BILEVEL);
    const int width = GetImageWidth(engraved);
    const int height = GetImageHeight(engraved);
    test::CTempFolder folder;
    const auto path = folder / "page.pgm";
    {
        std::ofstream file(path, std::ios::binary);
        // P5 is the binary gray form of PGM: a text header with width, height and the largest
        // value, then one byte per pixel, row by row from the top. The stream is opened as binary
        // so that no pixel byte is translated.
        file << "P5\n" << width << " " << height << "\n255\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                file.put(test::BitAt(engraved, x, y) ? '\0' : '\xff');  // a set bit is black
    }

    CScanSession session;
    session.SelectSource("pnm:0");
    CScanRequest request;
    request.SetSourceOption("filename", path.string());
    std::unique_ptr<RasterImage> page;
    // No capability or frame is queued, only the file name, so the page comes back at the file's
    // own width, which is checked below.
    ASSERT_EQ(AcquireScan(session, request, false, true, page), 0);
    ASSERT_EQ(GetImageType(*page), IMG_GRAY8);
    EXPECT_EQ(GetImageWidth(*page), width);
    // The page is thresholded in place, so from here on it is the binarised image that gets
    // measured.
    ASSERT_EQ(BinarizeImage(page.get(), ComputeAutoThreshold(*page)), kRasterOk);
    int spacing = 0;
    EstimateStaffSpacing(*page, true, spacing, 150);
    // A whole number within 1.0 of 10.38 is either 10 or 11.
    EXPECT_NEAR(spacing, kKnownSpacing, 1.0);
    // Separate advisors are used so that neither proposal can depend on an earlier call for the
    // other spacing.
    CResolutionAdvisor measured;
    CResolutionAdvisor known;
    const int proposal = measured.Check(spacing, 150);
    EXPECT_EQ(proposal, known.Check(static_cast<int>(std::lround(kKnownSpacing)), 150));
    // The quotient is 345 while the proposal is 340, so the advisor does not return the bare
    // quotient. A measured spacing of 11 would give about 313 by the same division, so this check
    // is stricter than the tolerance above.
    EXPECT_EQ(proposal, 340) << "150 * 23 / 10";
    std::printf("engraved page through a file scanner: staff spacing %d (engraved %.2f), proposal %d dpi\n", spacing,
                kKnownSpacing, proposal);
}

TEST_F(CScanDriverTest, SaneStartsWhateverScannerIsThere) {
    // No session is opened and no source selected first, so the answer must not depend on either.
    EXPECT_TRUE(IsTwainInstalled());
}

}  // namespace
}  // namespace corv
