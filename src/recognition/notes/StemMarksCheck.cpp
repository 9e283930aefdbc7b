// The marks of a stem checked against the beam of a neighbouring stem.

#include "recognition/notes/CLocStem.h"

namespace corv {

void CLocStem::CheckMarksAgainst(const TRect32& /*rect*/, const CStaveParams& /*params*/) {
    // Filled in with the articulation tests; until then every mark stays as the tests found it.
}

}  // namespace corv
