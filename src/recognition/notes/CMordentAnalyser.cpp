// The mordent search. Until the tracing is written it finds nothing.

#include "recognition/notes/CMordentAnalyser.h"

namespace corv {

bool CMordentAnalyser::FindAtStemEnds(const TRect32&, int, bool) {
    m_state = kNothing;
    return false;
}

bool CMordentAnalyser::FindAtStemEndsOrRetry(const TRect32&, const TRect32&, int) {
    m_state = kNothing;
    return false;
}

}  // namespace corv
