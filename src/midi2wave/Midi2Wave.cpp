// The MIDI-to-WAVE converter: FluidSynth's file renderer with Debian's TimGM6mb General MIDI SoundFont, timed by
// the samples it renders (not the clock), so a file renders the same at any speed. 44100 Hz, 16-bit stereo.

#include <fluidsynth.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/Midi2WaveAbi.h"

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kSampleRate = 44100.0;
constexpr std::uint64_t kBytesPerFrame = 4;
// A WAVE file's sizes are 32-bit: rendering stops before the data would pass 4 GB.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;
// Larger MIDI files are refused unread; a song is far smaller.
constexpr long kMaxMidiBytes = 64L * 1024 * 1024;

void QuietLog(int, const char*, void*) {}

std::uint32_t Big32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3];
}

// Reads the file and walks its chunks: a header chunk of at least six bytes, then chunks that each fit in the
// file, at least one of them a track. Answers a result code (0 when the file looks whole).
int CheckMidiFile(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return corv::kMidi2WaveMidiMissing;
    std::vector<std::uint8_t> bytes;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (size > 0 && size <= kMaxMidiBytes) {
        bytes.resize(static_cast<std::size_t>(size));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            bytes.clear();
    }
    std::fclose(file);
    if (bytes.size() < 14 || bytes[0] != 'M' || bytes[1] != 'T' || bytes[2] != 'h' || bytes[3] != 'd' ||
        Big32(&bytes[4]) < 6)
        return corv::kMidi2WaveMidiDamaged;
    std::size_t at = 0;
    int tracks = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8)
            return corv::kMidi2WaveMidiDamaged;
        const std::uint32_t length = Big32(&bytes[at + 4]);
        if (length > bytes.size() - at - 8)
            return corv::kMidi2WaveMidiDamaged;
        if (bytes[at] == 'M' && bytes[at + 1] == 'T' && bytes[at + 2] == 'r' && bytes[at + 3] == 'k')
            ++tracks;
        at += 8 + length;
    }
    return tracks > 0 ? corv::kMidi2WaveDone : corv::kMidi2WaveMidiDamaged;
}

struct TSettingsDeleter {
    void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};
struct TSynthDeleter {
    void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};
struct TPlayerDeleter {
    void operator()(fluid_player_t* player) const { delete_fluid_player(player); }
};
struct TRendererDeleter {
    void operator()(fluid_file_renderer_t* renderer) const { delete_fluid_file_renderer(renderer); }
};

int Render(const char* midiPath, const char* wavePath) {
    std::unique_ptr<fluid_settings_t, TSettingsDeleter> settings(new_fluid_settings());
    if (!settings)
        return corv::kMidi2WaveFailed;
    fluid_settings_setnum(settings.get(), "synth.sample-rate", kSampleRate);
    fluid_settings_setstr(settings.get(), "audio.file.name", wavePath);
    fluid_settings_setstr(settings.get(), "audio.file.type", "wav");
    fluid_settings_setstr(settings.get(), "audio.file.format", "s16");
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    std::unique_ptr<fluid_synth_t, TSynthDeleter> synth(new_fluid_synth(settings.get()));
    if (!synth || fluid_synth_sfload(synth.get(), kSoundFont, 1) == FLUID_FAILED)
        return corv::kMidi2WaveFailed;
    std::unique_ptr<fluid_player_t, TPlayerDeleter> player(new_fluid_player(synth.get()));
    if (!player)
        return corv::kMidi2WaveFailed;
    if (fluid_player_add(player.get(), midiPath) != FLUID_OK)
        return corv::kMidi2WaveMidiDamaged;
    std::unique_ptr<fluid_file_renderer_t, TRendererDeleter> renderer(new_fluid_file_renderer(synth.get()));
    if (!renderer)
        return corv::kMidi2WaveCannotCreate;
    if (fluid_player_play(player.get()) != FLUID_OK)
        return corv::kMidi2WaveFailed;
    int period = 64;
    fluid_settings_getint(settings.get(), "audio.period-size", &period);
    std::uint64_t dataBytes = 0;
    while (fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING) {
        dataBytes += static_cast<std::uint64_t>(period) * kBytesPerFrame;
        if (dataBytes > kMaxDataBytes) {
            fluid_player_stop(player.get());
            return corv::kMidi2WaveStopped;
        }
        if (fluid_file_renderer_process_block(renderer.get()) != FLUID_OK)
            return corv::kMidi2WaveWriteFailed;
    }
    fluid_player_join(player.get());
    // Closing the renderer writes the WAVE header's sizes; check the file is there with at least its header.
    renderer.reset();
    std::FILE* check = std::fopen(wavePath, "rb");
    if (!check)
        return corv::kMidi2WaveWriteFailed;
    std::fseek(check, 0, SEEK_END);
    const long written = std::ftell(check);
    std::fclose(check);
    return written >= 44 ? corv::kMidi2WaveDone : corv::kMidi2WaveWriteFailed;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int Midi2Wave(const char* midiPath, const char* wavePath,
                                                                const char* /*wavePathAgain*/) {
    if (!midiPath || !*midiPath)
        return corv::kMidi2WaveMidiMissing;
    if (!wavePath || !*wavePath)
        return corv::kMidi2WaveCannotCreate;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, QuietLog, nullptr);
    const int checked = CheckMidiFile(midiPath);
    if (checked != corv::kMidi2WaveDone)
        return checked;
    try {
        return Render(midiPath, wavePath);
    } catch (...) {
        return corv::kMidi2WaveFailed;
    }
}

// The signature the program looks the export up with.
static_assert(std::is_same_v<decltype(&Midi2Wave), corv::TMidi2Wave>);
