// The directions of the beamed stems set from the ends their beams hold them at.

#include "recognition/localizers/CLocMgrBeam.h"

#include "recognition/notes/CStemTable.h"

#include <cstddef>
#include <map>
#include <utility>

namespace corv {

void CLocMgrBeam::AlignStemDirections(const std::vector<CStemTable*>& tables) const {
    // Per stem (stave, index) the ends the beams hold it at: bit 0 the top end, bit 1 the bottom end.
    std::map<std::pair<int, int>, unsigned> ends;
    for (const CLocBeamPage& beam : m_beams)
        for (int k = 0; k < beam.stemCount; ++k) {
            const TBeamStemRef& ref = beam.stems[static_cast<std::size_t>(k)];
            ends[{ref.stave, ref.stem}] |= ref.end == 0 ? 1u : 2u;
        }
    for (const auto& [stem, held] : ends) {
        if (held == 3u)
            continue;  // two voices on one stem, one beam at each end
        const auto [stave, index] = stem;
        if (stave < 0 || static_cast<std::size_t>(stave) >= tables.size() || !tables[static_cast<std::size_t>(stave)])
            continue;
        CStemTable& table = *tables[static_cast<std::size_t>(stave)];
        if (index < 0 || index >= table.Count())
            continue;
        table.GetStem(index).Direction = held == 1u ? 0 : 1;
    }
}

}  // namespace corv
