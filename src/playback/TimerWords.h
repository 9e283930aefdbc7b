#pragma once
// The 32-bit words the program sends to the timer library: channel messages (port in bits 24-31) and command
// words (command byte 0x81..0x9E in bits 24-31, parameters below by layout), and the port masks (bit 0 the
// internal synthesizer, bit n + 1 output device n).

#include <cstdint>

namespace corv {

// The 11-bit key of a port and channel, the operand of a channel move (0x9C).
constexpr std::uint32_t MakeChannelKey(std::uint32_t port, std::uint32_t channel) {
    return (port & 0x7Fu) << 4 | (channel & 0xFu);
}

// Two 12-bit values: a channel move (old key, new key), the tempo scale (faster, slower) and the transposition
// of every channel (first value -1, which becomes 0xFFF).
constexpr std::uint32_t MakeKeyPairCommand(std::uint32_t command, std::int32_t a, std::int32_t b) {
    return command << 24 | (static_cast<std::uint32_t>(a) & 0xFFFu) << 12 | (static_cast<std::uint32_t>(b) & 0xFFFu);
}

constexpr std::uint32_t MakeChannelCommand(std::uint32_t command, std::uint32_t port, std::uint32_t channel,
                                           std::int32_t value) {
    return command << 24 | (port & 0x7Fu) << 16 | (channel & 0xFu) << 12 | (static_cast<std::uint32_t>(value) & 0xFFFu);
}

constexpr std::uint32_t MakePortCommand(std::uint32_t command, std::uint32_t port, std::uint32_t value) {
    return command << 24 | (port & 0x7Fu) << 16 | (value & 0xFFFFu);
}

constexpr std::uint32_t MakePortMessage(std::uint32_t high, std::uint32_t low) {
    return high << 24 | (low & 0xFFFFFFu);
}

constexpr std::uint32_t MakeValueCommand(std::uint32_t command, std::uint32_t value) {
    return command << 24 | (value & 0xFFFFu) << 8;
}

// Ticks per quarter note (0x88): the division in bits 10..23.
constexpr std::uint32_t MakeDivisionCommand(std::uint32_t division) {
    return 0x88u << 24 | (division & 0x3FFFu) << 10;
}

// The word of a jump record (0x96): the library goes on at the tick.
constexpr std::uint32_t MakeJumpWord(std::uint32_t tick) {
    return 0x96u << 24 | (tick & 0xFFFFFFu);
}

constexpr std::uint32_t PortMaskBit(int port) {
    return port >= 0 && port < 32 ? 1u << port : 0u;
}

}  // namespace corv
