/*
 * Scans a document page by page and collects the accepted pages in m_pages. Each call of FinalScan
 * deals with one page, repeating it after a retry or an accepted rescan, then asks whether another
 * follows. m_inProgress carries the run from call to call, so the page count matters only on the
 * call that starts it; End, Discard and TakePages finish the run. The options work both ways: an
 * accepted rescan writes its resolution back for the pages that follow.
 */
#include "imaging/CScanRun.h"

#include "imaging/CGear.h"
#include "imaging/RasterImage.h"
#include "imaging/RasterThreshold.h"
#include "imaging/StaffSkew.h"

#include <algorithm>
#include <cstdio>

namespace corv {
namespace {

constexpr double kMetresPerInch = 0.0254;

}  // namespace

std::string ScanStatusText(int current, int total) {
    if (total < 2)
        return " Scanning image ...";
    char text[80];
    std::snprintf(text, sizeof text, " Scanning image (page %d of %d) ...", current, total);
    return text;
}

CScanRun::Outcome CScanRun::FinalScan(CScanSession& session, int pages, CScanRunOptions& options,
                                      IScanRunQuestions& questions, const std::function<void(CScanRequest&)>& prepare) {
    // A count out of range scans nothing and leaves a running run as it was.
    if (pages < 1 || pages > kMaxPages)
        return Outcome::NextPage;
    if (!m_inProgress) {
        m_pages.clear();
        m_total = pages;
        m_pagesToScan = pages;
        m_inProgress = true;
    }
    // Each pass scans one page; a retry or a rescan at a new resolution scans the same page again.
    for (;;) {
        const int current = Scanned();
        // In a fixed run the sum stays put: of 3 pages, one scanned and two to go is still 3. In
        // multi-page mode the count to go is not lowered, so the total grows with each page, up to
        // 32.
        m_total = std::min(current + m_pagesToScan, kMaxPages);
        m_pagesToScan = m_total - current;
        questions.ShowStatus("Initializing scanner ...");
        CScanRequest request;
        if (prepare)
            prepare(request);
        request.QueueScanCap(kScanCapContrast, 0);
        // The queue counts in thousandths, so -25 percent is queued as -250 and divided by 10
        // again when applied.
        request.QueueScanCap(kScanCapBrightness, options.brightness * 10);
        request.QueueScanCap(kScanCapXResolution, options.resolution);
        request.QueueScanCap(kScanCapYResolution, options.resolution);
        request.QueueScanCap(kScanCapBitDepth, options.bits);
        // Queued last, so the frame is set after resolution and bit depth.
        request.SetScanFrame(options.frame.left, options.frame.top, options.frame.right, options.frame.bottom);
        questions.ShowStatus(ScanStatusText(current + 1, m_total));
        const bool gray = options.bits == 8;
        std::unique_ptr<RasterImage> page;
        if (AcquireScan(session, request, false, gray, page) != 0) {
            // WasScanCancelled clears its flag when read, so it is asked once per failure. A
            // user's cancel skips the retry question.
            if (!session.WasScanCancelled() && questions.AskRetry())
                continue;
            // One failed page does not throw the run away: the pages scanned so far are offered as after
            // "Finish".
            return End(Scanned() > 0 ? Outcome::Finished : Outcome::Cancelled);
        }

        // The copy recognition would read, for the staff spacing.
        auto copy = std::make_unique<RasterImage>();
        // If the copy fails, only the staff measurement is lost: the spacing stays 0 and the page
        // is kept.
        RasterImage* copied = CopyImage(*copy, *page) == kRasterOk ? copy.get() : nullptr;
        if (gray) {
            if (copied != nullptr)
                BinarizeImage(copied, ComputeAutoThreshold(*copied));
            // Only the page is inverted; the copy was thresholded from the gray values as scanned.
            Invert(*page);
        }
        if (!options.useProposed)
            m_userResolution = options.resolution;
        int spacing = 0;
        if (copied != nullptr && GetImageType(*copied) == IMG_BILEVEL)
            EstimateStaffSpacing(*copied, true, spacing, options.resolution);
        const int proposed = m_advisor.Check(spacing, options.resolution);
        if (proposed > 0) {
            if (questions.AskRescan(proposed)) {
                m_advisor.OnReset();
                options.resolution = proposed;
                continue;
            }
            m_advisor.OnIgnore();
        }

        if (options.deskew && options.skew != 0) {
            questions.ShowStatus(" Deskewing page image ...");
            RotateHandleImage(page.get(), options.skew, false);
        }
        if (options.invert)
            Invert(*page);
        // The fraction is dropped: 350 / 0.0254 = 13779.5 gives 13779.
        const auto pelsPerMetre = static_cast<std::int32_t>(options.resolution / kMetresPerInch);
        SetPelsPerMeterX(*page, pelsPerMetre);
        SetPelsPerMeterY(*page, pelsPerMetre);
        m_pages.push_back(std::move(page));
        if (!options.multiPage)
            --m_pagesToScan;
        questions.ShowStatus("");

        // A fixed run ends without a question once its total is reached, and any run ends at 32
        // pages.
        if ((Scanned() < m_total || options.multiPage) && Scanned() < kMaxPages) {
            switch (questions.AskNextPage(Scanned())) {
                case IScanRunQuestions::NextPage::Next:
                    return Outcome::NextPage;
                case IScanRunQuestions::NextPage::Finish:
                    return End(Outcome::Finished);
                case IScanRunQuestions::NextPage::Cancel:
                    Discard();
                    return Outcome::Cancelled;
            }
        }
        return End(Outcome::Finished);
    }
}

CScanRun::Outcome CScanRun::End(Outcome outcome) {
    m_inProgress = false;
    // A finished run keeps its pages until TakePages or the next run.
    if (outcome == Outcome::Cancelled)
        m_pages.clear();
    return outcome;
}

std::vector<std::unique_ptr<RasterImage>> CScanRun::TakePages() {
    m_inProgress = false;
    std::vector<std::unique_ptr<RasterImage>> pages = std::move(m_pages);
    // A moved-from vector has no guaranteed content; clearing it makes Scanned() return 0.
    m_pages.clear();
    return pages;
}

void CScanRun::Discard() {
    m_inProgress = false;
    m_pages.clear();
}

}  // namespace corv
