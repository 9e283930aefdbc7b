#pragma once
// The burner over libburn: the optical drives of the machine, their discs, write speeds, simulation ("Only test
// burn"), underrun protection ("Burn proof"), an open session ("Burn new track") or a finalized disc, erase,
// eject and cancel. libburn's types stay in the implementation file.

#include <memory>

#include "cdwriter/IBurnBackEnd.h"

namespace corv::cdwriter {

class CLibburnBackEnd : public IBurnBackEnd {
public:
    CLibburnBackEnd();
    ~CLibburnBackEnd() override;

    std::vector<std::string> Drives() override;
    bool OpenDrive(int index) override;
    SBurnerCapabilities Capabilities() const override { return {}; }
    SDriveInfo ReadDriveInfo() override;
    SDiscInfo ReadDiscInfo() override;
    bool TrySpeed(int speed) override;
    int StartBurn(const std::vector<std::string>& tracks, const SBurnOptions& options) override;
    int Erase(bool quick) override;
    void Eject() override;
    void Abort() override;
    SBurnProgress Poll() override;

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

}  // namespace corv::cdwriter
