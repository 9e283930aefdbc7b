#pragma once
// What the program and its MIDI-to-WAVE converter (the shared library built from src/midi2wave) share: the
// export's name and signature and its result codes. The program loads the library by absolute path and never
// links it.

namespace corv {

constexpr const char* kMidi2WaveExport = "Midi2Wave";
constexpr const char* kMidi2WaveFileName = "libcorvm2w.so";

// Renders the Standard MIDI File at `midiPath` into a 44100 Hz, 16-bit stereo WAVE file at `wavePath`. The third
// argument names the WAVE file again (the converter's callers pass the same path twice).
using TMidi2Wave = int (*)(const char* midiPath, const char* wavePath, const char* wavePathAgain);

enum EMidi2WaveResult : int {
    kMidi2WaveDone = 0,
    kMidi2WaveMidiMissing = 1,
    kMidi2WaveMidiDamaged = 2,
    kMidi2WaveFailed = 3,
    kMidi2WaveCannotCreate = 4,
    kMidi2WaveWriteFailed = 5,
    kMidi2WaveStopped = 6,
};

}  // namespace corv
