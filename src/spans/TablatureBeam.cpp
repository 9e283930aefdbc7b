/*
 * Computes the flat beam position for tablature from the first stem's measure alone; a beam that
 * does not qualify gets an empty result.
 */
#include "spans/TablatureBeam.h"

#include "model/CMeasure.h"
#include "spans/CBeamChunkData.h"
#include "symbols/CDurationChunk.h"
#include "symbols/PitchWord.h"

namespace corv {
namespace {

// Steps between the staff's outer line and the beam's outer line.
constexpr std::int32_t kStepsBeyondStaff = 5;

}  // namespace

std::optional<std::int32_t> TablatureBeamBase(const CBeamChunkData& beam, bool below) {
    const CDurationChunk* first = beam.GetStems().empty() ? nullptr : beam.GetStems().front();
    const CMeasure* measure = first ? first->GetMeasure() : nullptr;
    if (!measure || !measure->IsTablature())
        return std::nullopt;
    const std::int32_t bottom = pitchword::StepOf(measure->GetParam(5));
    const std::int32_t lines = measure->GetParam(4);
    // Neighbouring lines are two steps apart, so six lines put the top line at bottom + 10 and the
    // beam at bottom + 15.
    const std::int32_t step = below ? bottom - kStepsBeyondStaff : bottom + 2 * (lines - 1) + kStepsBeyondStaff;
    return pitchword::Make(step, pitchword::kOwnStaff) << 8;
}

}  // namespace corv
