// Writing the tracks as a BIN/CUE disc image on a worker thread.

#include "cdwriter/CImageBurnBackEnd.h"

#include <cstdio>
#include <fstream>

#include "cdwriter/CdAudio.h"
#include "cdwriter/CdWriterTexts.h"

namespace corv::cdwriter {

namespace {

// Writes the tracks into one BIN file with a CUE sheet, behind the same interface as a real
// burner. StartBurn launches a worker that runs WriteImage, and Poll hands its progress and then
// its result to the caller. The mutex guards the progress and the finished flag, while the abort
// flag is atomic and is looked at between tracks. Output grows under temporary names and is
// renamed at the end.
std::filesystem::path BinOf(const std::filesystem::path& cue) {
    std::filesystem::path bin = cue;
    return bin.replace_extension(".bin");
}

// The name the CUE sheet gives the BIN file, in quotes; a quote in the name cannot be written and is replaced.
std::string QuotedName(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    for (char& c : name)
        if (c == '"')
            c = '\'';
    return "\"" + name + "\"";
}

}  // namespace

// There are 75 sectors to a second and 4500 to a minute: 10000 sectors give "02:13:25".
std::string CueTime(std::int64_t sectors) {
    char text[32];
    std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld", static_cast<long long>(sectors / (60 * 75)),
                  static_cast<long long>(sectors / 75 % 60), static_cast<long long>(sectors % 75));
    return text;
}

CImageBurnBackEnd::CImageBurnBackEnd(std::filesystem::path cueFile) : m_cue(std::move(cueFile)) {}

// The worker uses this object's members, so it must have ended before they go; destroying a thread
// that is still joinable would also end the program.
CImageBurnBackEnd::~CImageBurnBackEnd() {
    Abort();
    Join();
}

std::vector<std::string> CImageBurnBackEnd::Drives() {
    return {CdTextWith(kTxtDiscImage, m_cue.string())};
}

SDiscInfo CImageBurnBackEnd::ReadDiscInfo() {
    // Every burn writes a new image: the "disc" is always blank.
    return {kDiscWriteOnce, kDiscBlank, 0, kCdCapacitySectors * kSectorBytes, false};
}

int CImageBurnBackEnd::StartBurn(const std::vector<std::string>& tracks, const SBurnOptions& options) {
    // An earlier run must end before the abort flag is cleared, or a run told to stop would carry
    // on.
    Join();
    m_abort = false;
    {
        std::lock_guard lock(m_mutex);
        m_progress = {kOpWriting, kPhaseFillBuffer, 0, kBurnOk};
        m_finished = false;
    }
    // The track list is copied into the worker because the caller's vector may be gone before the
    // worker reads it.
    m_worker = std::thread([this, tracks, testOnly = options.testOnly] {
        const int error = WriteImage(tracks, testOnly);
        std::lock_guard lock(m_mutex);
        m_progress = error == kBurnOk ? SBurnProgress{kOpClosing, 0, 100, kBurnOk} : SBurnProgress{0, 0, -1, error};
        m_finished = true;
    });
    // Only says that the worker was started; errors from writing arrive through Poll.
    return kBurnOk;
}

void CImageBurnBackEnd::Abort() {
    m_abort = true;
}

void CImageBurnBackEnd::Join() {
    if (m_worker.joinable())
        m_worker.join();
}

// The final result is handed out once; after that Poll returns an empty progress until the next
// StartBurn.
SBurnProgress CImageBurnBackEnd::Poll() {
    std::lock_guard lock(m_mutex);
    const SBurnProgress now = m_progress;
    if (m_finished) {
        m_progress = {};
        m_finished = false;
    }
    return now;
}

int CImageBurnBackEnd::WriteImage(const std::vector<std::string>& tracks, bool testOnly) {
    const std::filesystem::path bin = BinOf(m_cue);
    const std::filesystem::path binTemporary = bin.string() + ".part";
    const std::filesystem::path cueTemporary = m_cue.string() + ".part";
    std::ofstream out;
    if (!testOnly) {
        out.open(binTemporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return kBurnFailed;
    }
    // The sheet names the final BIN file, not the temporary one, so it is right after the renames.
    std::string cue = "FILE " + QuotedName(bin) + " BINARY\n";
    std::int64_t sectors = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (m_abort)
            break;
        const auto samples = PrepareCdAudio(tracks[i]);
        if (!samples) {
            out.close();
            std::filesystem::remove(binTemporary);
            return kBurnFailed;
        }
        char header[64];
        std::snprintf(header, sizeof(header), "  TRACK %02d AUDIO\n    INDEX 01 ", static_cast<int>(i + 1));
        cue += header + CueTime(sectors) + "\n";
        // A sample takes 2 bytes: 30 seconds of stereo are 2646000 samples, or 2250 sectors, so
        // the next track starts at 00:30:00.
        sectors += static_cast<std::int64_t>(samples->size()) * 2 / kSectorBytes;
        if (!testOnly) {
            // Little-endian 16-bit samples, as the CUE sheet's BINARY says.
            std::vector<unsigned char> bytes(samples->size() * 2);
            for (std::size_t s = 0; s < samples->size(); ++s) {
                const auto value = static_cast<std::uint16_t>((*samples)[s]);
                bytes[2 * s] = static_cast<unsigned char>(value & 0xFF);
                bytes[2 * s + 1] = static_cast<unsigned char>(value >> 8);
            }
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        std::lock_guard lock(m_mutex);
        // Scaled to 99 so that 100 is left for the finished run: three tracks give 33, 66 and 99.
        m_progress = {kOpWriting, kPhaseTrack, static_cast<int>((i + 1) * 99 / tracks.size()), kBurnOk};
    }
    if (testOnly)
        return kBurnOk;
    // Closing flushes the last bytes, so the test below also catches a disk that fills up at the
    // very end.
    out.close();
    if (m_abort || !out) {
        std::filesystem::remove(binTemporary);
        return m_abort ? kBurnIgnored : kBurnFailed;
    }
    std::ofstream(cueTemporary, std::ios::trunc) << cue;
    std::error_code error;
    // The CUE sheet is moved only once the BIN file is in place, so a failed first rename leaves
    // the former sheet untouched.
    std::filesystem::rename(binTemporary, bin, error);
    if (!error)
        std::filesystem::rename(cueTemporary, m_cue, error);
    return error ? kBurnFailed : kBurnOk;
}

}  // namespace corv::cdwriter
