// play-to-wave: plays a DIZ score or a Standard MIDI File the way the program plays it (the document, its MIDI
// model, the play controller, the event feeder and the timer engine with its internal synthesizer), on the
// engine's virtual clock, into a 44100 Hz stereo WAVE file. Prints each word played with its time, one a line:
// "<milliseconds> <word in hex>".
//
//   play-to-wave <score.diz | song.mid> <out.wav>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CMidiFileInterchange.h"
#include "app/shell/IDocumentHost.h"
#include "midi/CMidi.h"
#include "model/CScore.h"
#include "playback/CMidiPlayback.h"
#include "playback/VirtualPlayer.h"
#include "support/WindowlessDocumentHost.h"

namespace fs = std::filesystem;
using namespace corv;

namespace {

// Only the WAVE header uses this rate; the samples are written without resampling, so it must
// equal the rate the player renders at, or the file plays at the wrong speed and pitch.
constexpr int kSampleRate = 44100;
constexpr int kTailMilliseconds = 1000;
// Half an hour, 1,800,000 ms, handed to PlayToEnd as its limit.
constexpr int kLimitMilliseconds = 30 * 60 * 1000;

// Writes the low byte first whatever the machine's own byte order: 44100, hex AC44, in four bytes
// becomes 44 AC 00 00.
void PutLittle(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>(value >> (8 * i) & 0xFF));
}

// Expects interleaved left and right samples. Each becomes two bytes, so the sizes are known
// beforehand and the header needs no later correction.
bool WriteWave(const fs::path& path, const std::vector<float>& samples) {
    std::ofstream out(path, std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The 36 counts the header bytes after this field: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's head. Two samples give 4 data bytes and a size of 40.
    PutLittle(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    PutLittle(out, 16, 4);
    PutLittle(out, 1, 2);  // PCM
    PutLittle(out, 2, 2);
    PutLittle(out, kSampleRate, 4);
    // Bytes per second: two channels of two bytes make a 4-byte frame, so 176400.
    PutLittle(out, kSampleRate * 4, 4);
    PutLittle(out, 4, 2);
    PutLittle(out, 16, 2);
    out.write("data", 4);
    PutLittle(out, dataBytes, 4);
    for (float sample : samples) {
        // Clamped first, because converting a float outside the 16-bit range is undefined.
        const float clamped = sample > 1.0f ? 1.0f : (sample < -1.0f ? -1.0f : sample);
        // The fraction is cut off, so 0.5 becomes 16383. A negative value is sign-extended and
        // PutLittle keeps its low two bytes: -1.0 becomes -32767, written 01 80.
        PutLittle(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(clamped * 32767.0f)), 2);
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: play-to-wave <score.diz | song.mid> <out.wav>\n");
        return 2;
    }
    const fs::path input = argv[1];
    const fs::path output = argv[2];
    // The process id keeps runs at the same time from sharing a settings file.
    const fs::path settings = fs::temp_directory_path() / ("play-to-wave-" + std::to_string(::getpid()) + ".ini");
    int status = 0;
    {
        // The block destroys the document and then its host before the settings file is removed
        // below.
        test::CWindowlessDocumentHost host(settings.string());
        test::CNoOtherFormats others;
        CMidiFileInterchange interchange(others);
        CCorvanelle4Doc document(host, interchange);
        if (!document.OnOpenDocument(input.string()) || !document.GetMidi()) {
            std::fprintf(stderr, "play-to-wave: cannot play %s\n", input.string().c_str());
            status = 1;
        } else {
            test::CVirtualPlayer player;
            if (!player.IsLoaded()) {
                std::fprintf(stderr, "play-to-wave: the timer engine is missing in %s\n",
                             test::TimerLibraryFolder().c_str());
                status = 1;
            } else {
                player.PlayToEnd(*document.GetMidi(), kLimitMilliseconds);
                player.Advance(kTailMilliseconds);
                // Tells the playback to let go of the model while it still exists; the document
                // owning it is destroyed at the end of the block.
                player.Playback().OnModelDestroyed(*document.GetMidi());
                for (const TCapturedWord& word : player.TakeWords())
                    std::printf("%.3f %08X\n", word.milliseconds, word.word);
                // The words are already printed, so a failed write loses only the sound.
                if (!WriteWave(output, player.TakeAudio())) {
                    std::fprintf(stderr, "play-to-wave: cannot write %s\n", output.string().c_str());
                    status = 1;
                }
            }
        }
    }
    // With an error code, remove does not throw, and its outcome leaves the status alone.
    std::error_code ignored;
    fs::remove(settings, ignored);
    return status;
}
