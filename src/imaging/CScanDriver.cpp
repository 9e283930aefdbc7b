/*
 * Carries the settings of one scan to an open session and returns the scanned page. Callers fill a
 * CScanRequest; AcquireScan opens the session, sets the source options, replays the queue in
 * order, scans, closes the session, then crops and normalises the page. The queue serves a single
 * acquisition, as it is emptied on success and failure alike, while the frame and the source
 * options stay in the request. The default source name is shared by the whole process behind a
 * mutex and is used when a session has none selected.
 */
#include "imaging/CScanDriver.h"

#include "imaging/CGear.h"

#include <mutex>

namespace corv {

int CScanRequest::QueueScanCap(int kind, int value) {
    ScanCapability capability;
    switch (kind) {
        case kScanCapContrast:
            capability = ScanCapability::Contrast;
            break;
        case kScanCapBrightness:
            capability = ScanCapability::Brightness;
            break;
        case kScanCapXResolution:
            capability = ScanCapability::XResolution;
            break;
        case kScanCapYResolution:
            capability = ScanCapability::YResolution;
            break;
        case kScanCapBitDepth:
            capability = ScanCapability::BitDepth;
            break;
        default:
            return 0;
    }
    m_queue.push_back({capability, value});
    return 0;
}

int CScanRequest::SetScanFrame(double left, double top, double right, double bottom) {
    m_frame = {left, top, right, bottom};
    // The 0 is only a placeholder, as the rectangle lives in m_frame. Two calls leave two queue
    // entries that both apply the later frame.
    m_queue.push_back({ScanCapability::Frame, 0});
    return 0;
}

void CScanRequest::SetSourceOption(std::string name, std::string value) {
    m_options.emplace_back(std::move(name), std::move(value));
}

void CScanRequest::SetSourceNumber(std::string name, double value) {
    m_numbers.emplace_back(std::move(name), value);
}

void CScanRequest::Clear() {
    m_queue.clear();
}

namespace {

// Brightness and contrast are queued in thousandths of the full range either way (the dialog's percent times
// 10); SANE's options count percent.
constexpr int kQueuedPerPercent = 10;

void Apply(CScanSession& session, const CGearScanCap& request) {
    switch (request.capability) {
        case ScanCapability::Contrast:
            // Integer division drops the remainder: a queued -250 becomes -25, and 5 becomes 0.
            session.SetCapClamped("contrast", request.value / kQueuedPerPercent);
            break;
        case ScanCapability::Brightness:
            session.SetBrightness(request.value / kQueuedPerPercent);
            break;
        case ScanCapability::XResolution:
            session.SetXResolution(request.value);
            break;
        case ScanCapability::YResolution:
            session.SetYResolution(request.value);
            break;
        case ScanCapability::BitDepth:
            session.SetBitDepth(request.value);
            break;
        // The frame needs the result of SetImageLayout, so AcquireScan handles it in its own loop.
        case ScanCapability::Frame:
            break;
    }
}

}  // namespace

int AcquireScan(CScanSession& session, CScanRequest& request, bool showUi, bool gray,
                std::unique_ptr<RasterImage>& page) {
    // Emptied first so that a failed scan cannot leave the caller holding an earlier page.
    page.reset();
    if (session.SelectedSource().empty())
        session.SelectSource(DefaultScanSource());
    session.SetScanShowUI(showUi);
    session.SetScanAutoBright(false);
    if (session.OpenScanSession(gray) != 0) {
        request.Clear();
        return -1;
    }
    for (const auto& [name, value] : request.SourceOptions())
        session.SetSourceOption(name.c_str(), value);
    for (const auto& [name, value] : request.SourceNumbers())
        session.SetCapClamped(name.c_str(), value);
    bool frameDiffers = false;
    CScanFrame inEffect = request.Frame();
    for (const CGearScanCap& entry : request.Queue()) {
        // Only 1 means that the source took a different frame; after 0 or -1 the page is not
        // cropped.
        if (entry.capability == ScanCapability::Frame)
            frameDiffers = session.SetImageLayout(request.Frame(), inEffect) == 1;
        else
            Apply(session, entry);
    }
    page = session.AcquireScanImage();
    // Closed before the page is tested, so the device is released on both outcomes.
    session.CloseScanSession();
    if (!page) {
        request.Clear();
        return -1;
    }
    if (frameDiffers)
        CropBackToFrame(page, request.Frame(), inEffect);
    request.Clear();
    NormalizeBilevelPalette(page.get(), nullptr);
    return 0;
}

namespace {

std::mutex g_sourceMutex;
std::string g_defaultSource;

}  // namespace

void SetDefaultScanSource(const std::string& name) {
    const std::lock_guard lock(g_sourceMutex);
    g_defaultSource = name;
}

std::string DefaultScanSource() {
    // The name is returned by value, so the caller holds no reference to the shared string once
    // the lock is gone.
    const std::lock_guard lock(g_sourceMutex);
    return g_defaultSource;
}

bool IsTwainInstalled() {
    CScanSession session;
    const bool loaded = session.LoadSourceManager();
    session.UnloadSourceManager();
    return loaded;
}

}  // namespace corv
