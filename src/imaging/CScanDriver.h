#pragma once
// The scan driver: turns one acquisition into a page image in recognition form. A scan request holds the
// capability requests and the frame of one scan, in the order they are to be applied; AcquireScan opens the
// session, applies them, scans one image, cuts the requested frame out of it when the scanner scanned a
// larger one, and closes the session.

#include "imaging/CScanSession.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corv {

// What a queued request sets. Id 0 marks the place of the scan frame in the queue.
enum class ScanCapability : std::uint16_t {
    Frame = 0,
    Contrast = 0x1103,
    Brightness = 0x1101,
    XResolution = 0x1118,
    YResolution = 0x1119,
    BitDepth = 0x112B,
};

// Kinds callers queue by (QueueScanCap).
constexpr int kScanCapContrast = 3;
constexpr int kScanCapBrightness = 4;
constexpr int kScanCapXResolution = 5;
constexpr int kScanCapYResolution = 6;
constexpr int kScanCapBitDepth = 7;

struct CGearScanCap {
    ScanCapability capability = ScanCapability::Frame;
    std::int32_t value = 0;
};

// The requests of one scan.
class CScanRequest {
public:
    // Appends the request of `kind` (kScanCap...); other kinds are ignored. 0.
    int QueueScanCap(int kind, int value);
    // Stores the frame (inches) and marks its place in the queue. 0.
    int SetScanFrame(double left, double top, double right, double bottom);
    // A text option of the source set as soon as it is open (its source, such as a document feeder, or a
    // picture); unknown ones are skipped.
    void SetSourceOption(std::string name, std::string value);
    // A numeric option or a switch of the source, likewise.
    void SetSourceNumber(std::string name, double value);
    // Empties the queue (the source options stay for the next scan).
    void Clear();

    const std::vector<CGearScanCap>& Queue() const { return m_queue; }
    const CScanFrame& Frame() const { return m_frame; }
    const std::vector<std::pair<std::string, std::string>>& SourceOptions() const { return m_options; }
    const std::vector<std::pair<std::string, double>>& SourceNumbers() const { return m_numbers; }

private:
    std::vector<CGearScanCap> m_queue;
    CScanFrame m_frame{-1, -1, -1, -1};
    std::vector<std::pair<std::string, std::string>> m_options;
    std::vector<std::pair<std::string, double>> m_numbers;
};

// Scans one page through `session` with the requests of `request` (its queue emptied afterwards): `gray` 8-bit gray,
// else black and white. A bilevel page comes back in recognition form (the paper set); a gray page as scanned. The
// frame in effect, when the scanner could not set the one requested, is cut back to it; a frame in effect of
// no width or height leaves the page uncropped. 0, or -1 when the session did not open or no image came (then
// `session.WasScanCancelled()` tells whether the user cancelled).
int AcquireScan(CScanSession& session, CScanRequest& request, bool showUi, bool gray,
                std::unique_ptr<RasterImage>& page);

// Whether SANE starts (the source manager is there, whatever scanner is plugged in).
bool IsTwainInstalled();

// The scanner the user selected for this run of the program (a SANE device name); scans whose session has no
// source of its own use it. Empty: the first scanner SANE lists.
void SetDefaultScanSource(const std::string& name);
std::string DefaultScanSource();

}  // namespace corv
