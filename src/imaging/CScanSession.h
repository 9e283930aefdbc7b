#pragma once
// Scanning pages through SANE. The session walks the states of a scanner session (manager loaded, opened,
// source open, enabled, transfer ready, transferring), sets the source's mode, depth, resolution, brightness
// and frame, and transfers one image at a time into a raster image (1-bit images with a set bit black, 8-bit
// gray with 0 black). SANE is process-wide: make one session at a time, used by one thread at a time (only
// Cancel may come from another). What SANE has no equivalent for (a source's own user interface, automatic
// brightness) is reported unsupported.

#include "imaging/RasterImage.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace corv {

// Session states, in the order a scan passes them.
enum class ScanState {
    ManagerNotLoaded = 1,
    ManagerLoaded = 2,
    ManagerOpen = 3,
    SourceOpen = 4,
    SourceEnabled = 5,
    TransferReady = 6,
    Transferring = 7,
};

// Recorded error codes (the first after the start of an acquisition is kept).
enum class ScanError {
    None = 0,
    CapabilityGetFailed = 2,
    CapabilitySetFailed = 3,
    ManagerFailed = 4,
    SourceFailed = 5,
    NotSourceOpen = 7,
    NoCommonValues = 13,
};

// Pixel types of SetPixelType and bits of NegotiatePixelTypes.
constexpr int kScanBlackAndWhite = 0;
constexpr int kScanGray = 1;

// A frame on the scanner's bed, in inches from its top-left corner.
struct CScanFrame {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct CScanSource {
    std::string name;  // SANE device name, e.g. "test:0"
    std::string vendor;
    std::string model;
};

class CScanSession {
public:
    CScanSession();
    // Closes whatever is open.
    ~CScanSession();
    CScanSession(const CScanSession&) = delete;
    CScanSession& operator=(const CScanSession&) = delete;

    ScanState State() const { return m_state; }

    bool LoadSourceManager();
    bool UnloadSourceManager();
    bool OpenSourceManager();
    bool CloseSourceManager();
    // The scanners SANE knows (opens the manager when needed).
    std::vector<CScanSource> ListSources();
    // The source OpenDefaultSource opens; an empty name means the first one listed.
    void SelectSource(const std::string& name) { m_selectedSource = name; }
    const std::string& SelectedSource() const { return m_selectedSource; }
    bool OpenDefaultSource();
    bool CloseSource();
    bool EnableSource();
    bool DisableSource();
    bool EndTransfer();

    // Capabilities: only with the source open. False when the source has no such setting.
    bool SetPixelType(int pixelType);
    bool SetUnits(int units);  // 0 inches, the only unit frames are given in
    bool SetBitDepth(int bits);
    bool SetXResolution(double dpi);
    bool SetYResolution(double dpi);
    bool SetAutoBright(bool on);
    bool SetBrightness(int value);
    // Whether the source offers at least one of the pixel types whose bits are set in `mask`.
    bool NegotiatePixelTypes(unsigned mask);
    // Sets a numeric option to `value`, brought into the source's range or to its nearest allowed value (a switch:
    // on for any value but 0); 0 or -1.
    int SetCapClamped(const char* option, double value);
    // Sets a text option of the source (one of the values it lists, or any text that fits an option without a
    // list); false when it has no such option or value.
    bool SetSourceOption(const char* option, const std::string& value);
    // Sets the frame, clamped to the bed, and reads back the frame in effect; 1 when that differs from the one
    // requested, 0 when it is the same, -1 on failure.
    int SetImageLayout(const CScanFrame& requested, CScanFrame& inEffect);

    // Scans one image: null when the source could not be enabled, the scan failed or was cancelled.
    std::unique_ptr<RasterImage> AcquireNative();
    // Whether the last acquisition was cancelled; true only once.
    bool WasScanCancelled();
    // Asks the acquisition under way on another thread to stop: it ends as cancelled after the read under way. A
    // request made while the scan is still being prepared (the session opening, the options being set) stops it
    // before its first read; a request the scan has acted on is spent. Safe to call from any thread.
    void Cancel() { m_cancelRequested.store(true); }
    // Forgets a request that came too late to stop the scan it was meant for: a caller that cancels calls this
    // before it starts the next scan.
    void ClearCancel() { m_cancelRequested.store(false); }

    // The scan driver's session: options of the next OpenScanSession, then open (0; -1 manager not loaded, -2
    // not opened, -3 no source), acquire, close.
    void SetScanShowUI(bool show) { m_showUi = show; }
    void SetScanAutoBright(bool on) { m_autoBright = on; }
    int OpenScanSession(bool gray);
    void CloseScanSession();
    std::unique_ptr<RasterImage> AcquireScanImage() { return AcquireNative(); }

    ScanError LastError() const { return m_error; }
    // The caller's text, the recorded error's text and, for failures of the manager or the source, SANE's
    // status, one a line.
    std::string ErrorText(const std::string& callerText) const;

private:
    struct COption;
    bool FindOption(const char* name, COption& option);
    bool SetWord(const COption& option, int word);
    void RecordError(ScanError error, int status);
    std::unique_ptr<RasterImage> ReadImage();

    ScanState m_state = ScanState::ManagerNotLoaded;
    void* m_device = nullptr;  // SANE_Handle
    std::string m_selectedSource;
    ScanError m_error = ScanError::None;
    int m_errorStatus = 0;  // SANE_Status of the recorded error
    bool m_cancelled = false;
    std::atomic<bool> m_cancelRequested{false};
    bool m_showUi = true;
    bool m_autoBright = true;
    double m_resolution = 300;  // dpi of a session
    int m_brightness = 0;
};

// A scanner that could not honour the frame requested scans the frame in effect; this cuts the requested part out
// of such an image (the image stays as it is when the frames agree). False, with the image unchanged, when the
// frame in effect is empty or the cut fails.
bool CropBackToFrame(std::unique_ptr<RasterImage>& image, const CScanFrame& requested, const CScanFrame& inEffect);

}  // namespace corv
