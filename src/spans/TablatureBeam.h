#pragma once
// Where the beam over tablature stems lies. Tablature stems stand beyond the staff at a fixed height, so their
// beam is flat, small, and sits five steps beyond the outer line of the staff on the side its stems point to;
// the beam's own begin and end positions are not used.

#include <cstdint>
#include <optional>

namespace corv {

class CBeamChunkData;

// The staff position of the beam's outer line when its first stem stands on a tablature staff: (bottom-line step
// - 5) below the staff (`below`), else (bottom-line step + 2 x line count + 3), on the own staff. Nothing for a
// beam of another staff or without stems.
std::optional<std::int32_t> TablatureBeamBase(const CBeamChunkData& beam, bool below);

}  // namespace corv
