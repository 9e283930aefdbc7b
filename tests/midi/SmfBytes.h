#pragma once
// Builds Standard MIDI File images byte by byte for the reader and writer tests: a header, track chunks of
// raw event bytes, and the RIFF wrapper.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace corv::test {

using TBytes = std::vector<std::uint8_t>;

inline void AppendBE(TBytes& bytes, std::uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline TBytes SmfHeader(int format, int tracks, int division) {
    TBytes bytes = {'M', 'T', 'h', 'd'};
    AppendBE(bytes, 6, 4);
    AppendBE(bytes, static_cast<std::uint32_t>(format), 2);
    AppendBE(bytes, static_cast<std::uint32_t>(tracks), 2);
    AppendBE(bytes, static_cast<std::uint32_t>(division), 2);
    return bytes;
}

// A track chunk around the event bytes (delta times included).
inline TBytes SmfTrack(const TBytes& events) {
    TBytes bytes = {'M', 'T', 'r', 'k'};
    AppendBE(bytes, static_cast<std::uint32_t>(events.size()), 4);
    bytes.insert(bytes.end(), events.begin(), events.end());
    return bytes;
}

inline TBytes Smf(int format, int division, std::initializer_list<TBytes> trackEvents) {
    TBytes bytes = SmfHeader(format, static_cast<int>(trackEvents.size()), division);
    for (const TBytes& events : trackEvents) {
        const TBytes chunk = SmfTrack(events);
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    return bytes;
}

}  // namespace corv::test
