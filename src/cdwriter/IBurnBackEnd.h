#pragma once
// What the CD writer asks of a burner: its drives, the disc in the chosen one, write speeds, and the burn, erase,
// eject and abort operations, whose progress and errors the dialog polls every half second.

#include <cstdint>
#include <string>
#include <vector>

namespace corv::cdwriter {

// Drive kinds as the dialog names them.
enum EDriveType : int { kDriveCd = 0, kDriveCdRom, kDriveCdR, kDriveCdRw, kDriveDvdRom, kDriveDvdR, kDriveDvdRw };
// Disc kinds: 1 write-once, 2 erasable, 3 DVD-RAM, anything else no disc.
enum EDiscType : int { kDiscNone = 0, kDiscWriteOnce = 1, kDiscErasable = 2, kDiscDvdRam = 3 };
enum EDiscStatus : int { kDiscBlank = 0, kDiscAppendable = 1, kDiscClosed = 2, kDiscUnknown = 3 };
// What the burner is doing.
enum EBurnOperation : int { kOpNone = 0, kOpErasing = 1, kOpWriting = 2, kOpClosing = 3 };
enum EWritePhase : int { kPhaseFillBuffer = 1, kPhaseTrack = 2, kPhaseCloseTrack = 3 };

// Burner errors, each with its own message.
enum EBurnError : int {
    kBurnOk = 0,
    kBurnInitFailed = -101,
    kBurnFailed = -102,
    kBurnIgnored = -103,
    kBurnDriveNotSupported = -104,
    kBurnOutOfMemory = -105,
    kBurnBadParameter = -106,
    kBurnTimeout = -107,
    kBurnNotFit = -108,
    kBurnUnderrun = -111,
    kBurnDriveBusy = -113,
};

struct SDriveInfo {
    int type = kDriveCd;
    int maxReadSpeed = 0;
    std::int64_t bufferBytes = 0;
};

struct SDiscInfo {
    int type = kDiscNone;
    int status = kDiscUnknown;
    std::int64_t usedBytes = 0;
    std::int64_t freeBytes = 0;
    bool erasable = false;
};

struct SBurnerCapabilities {
    bool speedSelectable = true;
    bool testAvailable = true;
    bool burnProofAvailable = true;
    bool newTrackAvailable = true;
};

struct SBurnOptions {
    bool finalize = false;
    bool testOnly = false;
    bool burnProof = false;
    int speed = 0;  // multiples of the audio speed, 0: the drive's best
};

// One poll: the operation under way with its percent, or an error that ended it (operation none afterwards).
struct SBurnProgress {
    int operation = kOpNone;
    int phase = 0;
    int percent = -1;
    int error = kBurnOk;
};

class IBurnBackEnd {
public:
    virtual ~IBurnBackEnd() = default;

    // One text per drive; an error that keeps the burner from starting is reported by the first poll.
    virtual std::vector<std::string> Drives() = 0;
    virtual bool OpenDrive(int index) = 0;
    virtual SBurnerCapabilities Capabilities() const = 0;
    virtual SDriveInfo ReadDriveInfo() = 0;
    virtual SDiscInfo ReadDiscInfo() = 0;
    // Sets the write speed and reads it back: true when the drive kept it.
    virtual bool TrySpeed(int speed) = 0;
    // Starts burning the files (audio files the writer prepares as CD sound) in order; an error code when it could
    // not start.
    virtual int StartBurn(const std::vector<std::string>& tracks, const SBurnOptions& options) = 0;
    virtual int Erase(bool quick) = 0;
    virtual void Eject() = 0;
    virtual void Abort() = 0;
    virtual SBurnProgress Poll() = 0;
};

}  // namespace corv::cdwriter
