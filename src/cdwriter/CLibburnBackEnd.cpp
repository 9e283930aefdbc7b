// libburn drives, discs and the burn and erase runs, polled for progress.

#include "cdwriter/CLibburnBackEnd.h"

#include <libburn/libburn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "cdwriter/CCVCDApp.h"
#include "cdwriter/CdAudio.h"

using namespace burn;  // libburn declares its C API in this namespace under C++

namespace corv::cdwriter {

namespace {

// libburn counts speeds in kB/s; audio speed 1x is 176.4 kB/s.
constexpr double kAudioSpeedKb = 176.4;

}  // namespace

// Drives a real burner through libburn: it lists and grabs drives, reads the disc, and starts burn
// and erase runs that go on in the background. This state holds the libburn handles and the
// temporary track files, which must outlive the call that starts a run. The order is Drives, then
// OpenDrive, then the calls that need a grabbed drive. StartBurn and Erase set the operation, and
// Poll follows the drive until it is idle, then clears the operation and frees the burn's objects.
struct CLibburnBackEnd::SState {
    bool initialised = false;
    burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    burn_drive* drive = nullptr;  // the grabbed drive
    // Index into infos. It may outlast the grab, so it counts only while drive is not null.
    int driveIndex = -1;
    // Anything but kOpNone means a run has been started and Poll has not yet seen its end; Eject,
    // Abort and Poll go by it.
    int operation = kOpNone;
    bool reportedInitError = false;
    burn_disc* disc = nullptr;
    burn_session* session = nullptr;
    std::vector<burn_track*> tracks;
    std::vector<burn_source*> sources;
    // Temporary files of CD sound owned by this state; FreeBurn deletes them.
    std::vector<std::string> trackFiles;
    burn_write_opts* options = nullptr;

    // Used before a new burn, on failed starts, after a finished run and at destruction. Handles
    // are reset and lists cleared, so calling it twice does no harm. The files go last, after the
    // sources that read from them.
    void FreeBurn() {
        if (options != nullptr)
            burn_write_opts_free(options);
        options = nullptr;
        for (burn_source* source : sources)
            burn_source_free(source);
        sources.clear();
        for (burn_track* track : tracks)
            burn_track_free(track);
        tracks.clear();
        if (session != nullptr)
            burn_session_free(session);
        session = nullptr;
        if (disc != nullptr)
            burn_disc_free(disc);
        disc = nullptr;
        for (const std::string& file : trackFiles)
            ::unlink(file.c_str());
        trackFiles.clear();
    }

    // The null pointer left here is what the other methods take as no drive being open.
    void Release(bool eject) {
        if (drive != nullptr)
            burn_drive_release(drive, eject ? 1 : 0);
        drive = nullptr;
    }
};

CLibburnBackEnd::CLibburnBackEnd() : m_state(std::make_unique<SState>()) {
    m_state->initialised = burn_initialize() != 0;
}

CLibburnBackEnd::~CLibburnBackEnd() {
    // A run still going uses the objects freed below, so it is cancelled and waited for, asking
    // ten times a second until the drive is idle.
    if (m_state->drive != nullptr && m_state->operation != kOpNone) {
        burn_drive_cancel(m_state->drive);
        burn_progress progress{};
        while (burn_drive_get_status(m_state->drive, &progress) != BURN_DRIVE_IDLE)
            ::usleep(100000);
    }
    // The teardown goes from the inside out: burn objects, the grabbed drive, the drive list, then
    // the library itself.
    m_state->FreeBurn();
    m_state->Release(false);
    if (m_state->infos != nullptr)
        burn_drive_info_free(m_state->infos);
    if (m_state->initialised)
        burn_finish();
}

std::vector<std::string> CLibburnBackEnd::Drives() {
    std::vector<std::string> rows;
    if (!m_state->initialised)
        return rows;
    // A list once obtained is kept for the life of this object, because OpenDrive takes its drive
    // handles from it.
    if (m_state->infos == nullptr && burn_drive_scan(&m_state->infos, &m_state->count) <= 0) {
        m_state->infos = nullptr;
        m_state->count = 0;
    }
    for (unsigned int i = 0; i < m_state->count; ++i) {
        const burn_drive_info& info = m_state->infos[i];
        rows.push_back(std::string(info.vendor) + " " + info.product + " " + info.revision);
    }
    return rows;
}

bool CLibburnBackEnd::OpenDrive(int index) {
    // The count is 0 until Drives has found something, so opening a drive before listing them
    // fails here.
    if (index < 0 || static_cast<unsigned int>(index) >= m_state->count)
        return false;
    if (m_state->driveIndex == index && m_state->drive != nullptr)
        return true;
    // The former drive is let go before the new one is grabbed. If the grab fails, no drive is
    // open.
    m_state->Release(false);
    burn_drive* drive = m_state->infos[index].drive;
    // The 1 asks libburn to load the tray as well.
    if (burn_drive_grab(drive, 1) != 1)
        return false;
    m_state->drive = drive;
    m_state->driveIndex = index;
    return true;
}

SDriveInfo CLibburnBackEnd::ReadDriveInfo() {
    SDriveInfo info;
    if (m_state->drive == nullptr)
        return info;
    const burn_drive_info& drive = m_state->infos[m_state->driveIndex];
    // Tested from the most capable kind down, since a DVD writer usually writes CD-RW and CD-R too
    // and would otherwise be reported as less than it is.
    if (drive.write_dvdr)
        info.type = kDriveDvdRw;
    else if (drive.write_cdrw)
        info.type = kDriveCdRw;
    else if (drive.write_cdr)
        info.type = kDriveCdR;
    else if (drive.read_dvdrom)
        info.type = kDriveDvdRom;
    else
        info.type = kDriveCdRom;
    // Turned from kB/s into a multiple of audio speed: 7056 / 176.4 = 40.
    info.maxReadSpeed = static_cast<int>(std::lround(burn_drive_get_read_speed(m_state->drive) / kAudioSpeedKb));
    info.bufferBytes = static_cast<std::int64_t>(drive.buffer_size) * 1024;
    return info;
}

SDiscInfo CLibburnBackEnd::ReadDiscInfo() {
    SDiscInfo disc;
    if (m_state->drive == nullptr)
        return disc;
    const burn_disc_status status = burn_disc_get_status(m_state->drive);
    int profile = 0;
    char name[80] = {};
    burn_disc_get_profile(m_state->drive, &profile, name);
    disc.erasable = burn_disc_erasable(m_state->drive) != 0;
    switch (status) {
        case BURN_DISC_BLANK:
            disc.status = kDiscBlank;
            break;
        case BURN_DISC_APPENDABLE:
            disc.status = kDiscAppendable;
            break;
        case BURN_DISC_FULL:
            disc.status = kDiscClosed;
            break;
        // With no disc in the drive there is nothing more to ask, so the default values are
        // returned.
        case BURN_DISC_EMPTY:
            return {};
        default:
            disc.status = kDiscUnknown;
            break;
    }
    // The DVD-RAM profile is tested first; otherwise an erasable disc of that kind would be
    // reported as kDiscErasable.
    disc.type = profile == 0x12 ? kDiscDvdRam : disc.erasable ? kDiscErasable : kDiscWriteOnce;
    // These options serve only the question about free space and are freed at once; a burn makes
    // its own.
    burn_write_opts* options = burn_write_opts_new(m_state->drive);
    disc.freeBytes =
        options != nullptr ? static_cast<std::int64_t>(burn_disc_available_space(m_state->drive, options)) : 0;
    if (options != nullptr)
        burn_write_opts_free(options);
    if (disc.status == kDiscClosed)
        disc.freeBytes = 0;
    // A disc with more free space than the CD capacity would come out negative, so the result is
    // held at 0.
    disc.usedBytes = std::max<std::int64_t>(0, kCdCapacitySectors * 2048 - disc.freeBytes);
    return disc;
}

// Sets the speed and compares what the drive reports with the request. Both are rounded because 1x
// is not a whole number of kB/s: 16x is sent as 2822, and 2822 / 176.4 = 15.998 counts as 16
// again. The drive keeps the new setting afterwards.
bool CLibburnBackEnd::TrySpeed(int speed) {
    if (m_state->drive == nullptr)
        return false;
    burn_drive_set_speed(m_state->drive, 0, static_cast<int>(std::lround(speed * kAudioSpeedKb)));
    return std::lround(burn_drive_get_write_speed(m_state->drive) / kAudioSpeedKb) == speed;
}

// Converts the tracks before the drive starts, so this call can take a while; the writing itself
// then runs in the background. Error returns after the drive check free what was built so far.
int CLibburnBackEnd::StartBurn(const std::vector<std::string>& tracks, const SBurnOptions& options) {
    if (m_state->drive == nullptr)
        return kBurnInitFailed;
    m_state->FreeBurn();
    m_state->disc = burn_disc_create();
    m_state->session = burn_session_create();
    burn_disc_add_session(m_state->disc, m_state->session, BURN_POS_END);
    for (const std::string& path : tracks) {
        // Each track goes to the drive as a file of CD sound.
        const auto samples = PrepareCdAudio(path);
        const std::string file = MakeTempFileName();
        if (!samples || file.empty()) {
            m_state->FreeBurn();
            return kBurnFailed;
        }
        // Noted before writing, so that later failures delete the file through FreeBurn.
        m_state->trackFiles.push_back(file);
        std::ofstream out(file, std::ios::binary);
        for (const std::int16_t sample : *samples) {
            // Written low byte first whatever the machine's byte order: -2 becomes 0xFFFE and goes
            // out as FE FF.
            const auto value = static_cast<std::uint16_t>(sample);
            out.put(static_cast<char>(value & 0xFF)).put(static_cast<char>(value >> 8));
        }
        // Closed before libburn opens the file, so that the data is complete and a failed flush
        // shows in the test of out below.
        out.close();
        burn_track* track = burn_track_create();
        // No offset and no tail; the 1 pads the last sector with zeros when the sound does not
        // fill it.
        burn_track_define_data(track, 0, 0, 1, BURN_AUDIO);
        burn_source* source = burn_file_source_new(file.c_str(), nullptr);
        if (source == nullptr || !out) {
            // This track is not in the list yet, so FreeBurn would miss it.
            burn_track_free(track);
            m_state->FreeBurn();
            return kBurnFailed;
        }
        burn_track_set_source(track, source);
        burn_session_add_track(m_state->session, track, BURN_POS_END);
        m_state->tracks.push_back(track);
        m_state->sources.push_back(source);
    }
    m_state->options = burn_write_opts_new(m_state->drive);
    burn_write_opts_set_simulate(m_state->options, options.testOnly ? 1 : 0);
    burn_write_opts_set_underrun_proof(m_state->options, options.burnProof ? 1 : 0);
    // Multi-session is the reverse of finalizing: a finalized disc takes no further session.
    burn_write_opts_set_multi(m_state->options, options.finalize ? 0 : 1);
    burn_write_opts_set_perform_opc(m_state->options, 0);
    char reasons[BURN_REASONS_LEN] = {};
    // libburn picks a write mode that suits both disc and job; finding none means the job cannot
    // go on this disc.
    if (burn_write_opts_auto_write_type(m_state->options, m_state->disc, reasons, 0) == BURN_WRITE_NONE) {
        m_state->FreeBurn();
        return kBurnNotFit;
    }
    // A speed of 0 or less leaves the drive's present setting alone.
    if (options.speed > 0)
        burn_drive_set_speed(m_state->drive, 0, static_cast<int>(std::lround(options.speed * kAudioSpeedKb)));
    // Returns while the drive is still writing, so the options, disc and track files stay alive
    // until Poll sees the end.
    burn_disc_write(m_state->options, m_state->disc);
    m_state->operation = kOpWriting;
    return kBurnOk;
}

int CLibburnBackEnd::Erase(bool quick) {
    if (m_state->drive == nullptr || burn_disc_erasable(m_state->drive) == 0)
        return kBurnFailed;
    burn_disc_erase(m_state->drive, quick ? 1 : 0);
    m_state->operation = kOpErasing;
    return kBurnOk;
}

// Ignored during a run. Afterwards no drive is open, so OpenDrive has to be called again.
void CLibburnBackEnd::Eject() {
    if (m_state->drive == nullptr || m_state->operation != kOpNone)
        return;
    m_state->Release(true);
    m_state->driveIndex = -1;
}

// Only asks the drive to stop; the run counts as over once Poll finds the drive idle.
void CLibburnBackEnd::Abort() {
    if (m_state->drive != nullptr && m_state->operation != kOpNone)
        burn_drive_cancel(m_state->drive);
}

SBurnProgress CLibburnBackEnd::Poll() {
    if (!m_state->initialised) {
        // A library that failed to start is reported by the first Poll only; later ones return an
        // empty progress.
        if (m_state->reportedInitError)
            return {};
        m_state->reportedInitError = true;
        return {kOpNone, 0, -1, kBurnInitFailed};
    }
    if (m_state->drive == nullptr || m_state->operation == kOpNone)
        return {};
    burn_progress progress{};
    const burn_drive_status status = burn_drive_get_status(m_state->drive, &progress);
    // A total of 0 sectors gives 0 percent and avoids dividing by zero.
    const int percent = progress.sectors > 0 ? static_cast<int>(100LL * progress.sector / progress.sectors) : 0;
    switch (status) {
        case BURN_DRIVE_IDLE: {
            const int operation = m_state->operation;
            // Cleared first, so the result is reported once and the next Poll returns an empty
            // progress.
            m_state->operation = kOpNone;
            // The question whether the writing went well applies to burns only; an erase that has
            // reached idle counts as done.
            const bool wroteWell = operation == kOpErasing || burn_drive_wrote_well(m_state->drive) != 0;
            m_state->FreeBurn();
            if (!wroteWell)
                return {kOpNone, 0, -1, kBurnFailed};
            return {operation == kOpErasing ? kOpErasing : kOpClosing, 0, 100, kBurnOk};
        }
        case BURN_DRIVE_ERASING:
        case BURN_DRIVE_FORMATTING:
            // Held at 99 here and below, so that 100 appears only with the final result.
            return {kOpErasing, 0, std::min(percent, 99), kBurnOk};
        case BURN_DRIVE_WRITING_LEADIN:
        case BURN_DRIVE_WRITING_PREGAP:
        case BURN_DRIVE_SPAWNING:
            return {kOpWriting, kPhaseFillBuffer, 0, kBurnOk};
        case BURN_DRIVE_CLOSING_TRACK:
            return {kOpWriting, kPhaseCloseTrack, std::min(percent, 99), kBurnOk};
        case BURN_DRIVE_WRITING_LEADOUT:
        case BURN_DRIVE_CLOSING_SESSION:
            return {kOpClosing, 0, 99, kBurnOk};
        default:
            return {kOpWriting, kPhaseTrack, std::min(percent, 99), kBurnOk};
    }
}

}  // namespace corv::cdwriter
