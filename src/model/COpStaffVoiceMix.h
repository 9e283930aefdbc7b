#pragma once
// A staff voice's volume and pan as the document keeps them: each value with whether the user set it (an unset one
// is not stored and follows the output's default). The playback console's volume and pan changes are undone
// through it, so that undo gives the saved document of before.

#include "model/CScoreValueOperation.h"

namespace corv {

class CMidiInstrument;

struct TVoiceMix {
    int volume = 100;
    bool volumeSet = false;
    int pan = 64;
    bool panSet = false;

    static TVoiceMix Of(const CMidiInstrument& instrument);
    bool operator==(const TVoiceMix& other) const = default;
};

// The volume and pan of staff voice `voice` (0..3).
CORV_SCORE_VALUE_OPERATION(COpStaffVoiceMix, TVoiceMix, CStaff* staff, int voice, const TVoiceMix& mix);

}  // namespace corv
