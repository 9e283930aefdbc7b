#pragma once
// The melody the converter tests hear: A4, C5, a quarter rest and E5 at 120 beats a minute on a church organ
// (which stops at once when a key is let go), each note held for 100 of its 120 ticks. Onsets at 0, 500 and 1500
// ms.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "midi/SmfBytes.h"

namespace corv::test {

inline const std::vector<int>& MelodyKeys() {
    static const std::vector<int> keys = {69, 72, 76};
    return keys;
}

inline const std::vector<double>& MelodyOnsets() {
    static const std::vector<double> onsets = {0.0, 500.0, 1500.0};
    return onsets;
}

inline void WriteMelodyFile(const std::filesystem::path& path) {
    const TBytes events = {
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,     // 500000 microseconds a quarter
        0x00, 0xC0, 0x13,                             // church organ
        0x00, 0x90, 69,   100,  0x64, 0x80, 69,   0,  // A4
        0x14, 0x90, 72,   100,  0x64, 0x80, 72,   0,  // C5
        0x81, 0x0C, 0x90, 76,   100,                  // a quarter's rest, then E5
        0x64, 0x80, 76,   0,    0x00, 0xFF, 0x2F, 0x00,
    };
    const TBytes file = Smf(0, 120, {events});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace corv::test
