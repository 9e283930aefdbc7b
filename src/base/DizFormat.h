#pragma once
// Constants of the DIZ document format: header, record framing and the versions that changed the byte level.

#include <cstdint>

namespace corv {

constexpr std::uint32_t kDizMagic = 0x44495A20;           // "DIZ "
constexpr std::uint32_t kDizMagicAlt = 0x44495A58;        // "DIZX", read like "DIZ "
constexpr std::uint16_t kDizVersion = 585;                // what this program writes
constexpr std::uint16_t kDizFirstCodedTextVersion = 583;  // strings carry a code byte from here on

constexpr int kDizHeaderSize = 6;         // magic (4), version (2)
constexpr int kDizRecordHeaderSize = 10;  // kind (4), length (2), object id (4)
constexpr int kDizMaxLength = 0xFFFF;     // record, string, blob and list lengths are 16-bit

}  // namespace corv
