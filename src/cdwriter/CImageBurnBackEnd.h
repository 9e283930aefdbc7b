#pragma once
// A burner that writes a disc image in place of a disc: one BIN file of 2352-byte audio sectors (16-bit
// little-endian stereo at 44.1 kHz) and a CUE sheet naming it, both replaced only when complete. Chosen by the
// setting "DiscImage" (the CUE sheet's path); it is the only drive then.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "cdwriter/IBurnBackEnd.h"

namespace corv::cdwriter {

class CImageBurnBackEnd : public IBurnBackEnd {
public:
    explicit CImageBurnBackEnd(std::filesystem::path cueFile);
    ~CImageBurnBackEnd() override;

    std::vector<std::string> Drives() override;
    bool OpenDrive(int index) override { return index == 0; }
    SBurnerCapabilities Capabilities() const override { return {false, true, false, false}; }
    SDriveInfo ReadDriveInfo() override { return {kDriveCdR, 0, 0}; }
    SDiscInfo ReadDiscInfo() override;
    bool TrySpeed(int) override { return false; }
    int StartBurn(const std::vector<std::string>& tracks, const SBurnOptions& options) override;
    int Erase(bool) override { return kBurnFailed; }
    void Eject() override {}
    void Abort() override;
    SBurnProgress Poll() override;

    // Writes the image at once on the calling thread; kBurnOk or the error.
    int WriteImage(const std::vector<std::string>& tracks, bool testOnly);

private:
    void Join();

    std::filesystem::path m_cue;
    std::thread m_worker;
    std::atomic<bool> m_abort{false};
    std::mutex m_mutex;
    SBurnProgress m_progress;
    bool m_finished = false;
};

// The CUE sheet's time of a sector count, "mm:ss:ff".
std::string CueTime(std::int64_t sectors);

}  // namespace corv::cdwriter
