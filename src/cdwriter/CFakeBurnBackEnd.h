#pragma once
// A burner whose drives, disc, accepted speeds, progress and errors a test scripts, and which records what it was
// asked to do. A real burn needs a drive; the dialog's burn sequence is checked against this one.

#include <deque>
#include <set>

#include "cdwriter/IBurnBackEnd.h"

namespace corv::cdwriter {

class CFakeBurnBackEnd : public IBurnBackEnd {
public:
    std::vector<std::string> Drives() override { return drives; }
    bool OpenDrive(int index) override {
        openedDrive = index;
        return index >= 0 && index < static_cast<int>(drives.size());
    }
    SBurnerCapabilities Capabilities() const override { return capabilities; }
    SDriveInfo ReadDriveInfo() override { return driveInfo; }
    SDiscInfo ReadDiscInfo() override {
        ++discReads;
        return discInfo;
    }
    bool TrySpeed(int speed) override {
        speed_ = speed;
        return acceptedSpeeds.contains(speed);
    }
    int StartBurn(const std::vector<std::string>& tracks, const SBurnOptions& options) override {
        burnedTracks = tracks;
        burnOptions = options;
        ++burns;
        return startError;
    }
    int Erase(bool quick) override {
        erasedQuick = quick;
        ++erases;
        return startError;
    }
    void Eject() override { ++ejects; }
    void Abort() override { ++aborts; }
    SBurnProgress Poll() override {
        if (script.empty())
            return {};
        const SBurnProgress next = script.front();
        script.pop_front();
        return next;
    }

    std::vector<std::string> drives{"FAKE Writer 1.0"};
    SBurnerCapabilities capabilities;
    SDriveInfo driveInfo;
    SDiscInfo discInfo{kDiscWriteOnce, kDiscBlank, 0, 700LL * 1024 * 1024, false};
    std::set<int> acceptedSpeeds;
    int startError = kBurnOk;
    std::deque<SBurnProgress> script;

    int openedDrive = -1;
    int discReads = 0;
    int speed_ = 0;
    std::vector<std::string> burnedTracks;
    SBurnOptions burnOptions;
    int burns = 0;
    bool erasedQuick = false;
    int erases = 0;
    int ejects = 0;
    int aborts = 0;
};

}  // namespace corv::cdwriter
