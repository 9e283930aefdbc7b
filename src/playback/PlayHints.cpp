/*
 * Finds a part's score tick through the part's index in the model, so partPositions must follow
 * the model's part order.
 */
#include "playback/PlayHints.h"

#include "midi/CMidi.h"
#include "midi/CMidiPart.h"

namespace corv {

std::int32_t CPlayTimeHint::GetPartPosition(const CMidiPart* part) const {
    if (!part || !model)
        return -1;
    const int index = model->IndexOfPart(part);
    if (index < 0 || index >= static_cast<int>(partPositions.size()))
        return -1;
    return partPositions[static_cast<std::size_t>(index)];
}

}  // namespace corv
