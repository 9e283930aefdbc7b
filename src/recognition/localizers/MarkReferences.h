#pragma once
// The reference invariants of the dynamics and pedal verifiers fitted to the music fonts this program meets
// (MarkReferences.generated.cpp, written by tools/mark-fit): a verifier measures a candidate against these as
// well as against its own references and keeps the nearest. A kind has fitted rows only where its own references
// miss that font's glyphs; a checksum over the rows shows that nobody edited them by hand.

#include <array>
#include <cstdint>
#include <span>

namespace corv {

struct TMarkReferences {
    int kindCode;                   // the verifier's palette code
    int font;                       // 0 the engraver's music font, 1 the program's own
    std::array<int, 6> references;  // invariants 1 to 6 times 1000
};

// The fitted rows, grouped by kind code.
std::span<const TMarkReferences> FittedMarkReferences();
// The checksum the tool wrote with the rows.
std::uint32_t FittedMarkReferencesChecksum();
// FNV-1a over the kind code, font and references of every row, as little-endian 32-bit words.
std::uint32_t MarkReferencesChecksum(std::span<const TMarkReferences> rows);

}  // namespace corv
