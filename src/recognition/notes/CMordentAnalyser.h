#pragma once
// Looks for a mordent just beyond the upper or lower end of one stem: a short wavy line, perhaps crossed by a
// short vertical stroke. Made on the stack for one stem and dropped afterwards; the image and the stave
// parameters are borrowed.

#include "recognition/driver/TRleRect.h"

namespace corv {

class CRleImage;
struct CStaveParams;

class CMordentAnalyser {
public:
    enum State { kWavy = 0, kCrossedWavy = 2, kNothing = 3 };

    CMordentAnalyser(const CRleImage& image, const CStaveParams& params) : m_image(image), m_params(params) {}

    // Searches along the middle column of `stemRect` away from its ends: direction -1 above only, +1 below only,
    // 0 above first and then below. True when a mark was found (State, AtTop and Rect describe it).
    bool FindAtStemEnds(const TRect32& stemRect, int direction, bool keepTried);
    // Searches above and below `searchRect` (the stem with its heads); failing that, re-measures the end of
    // `stemRect` that `direction` names and searches from there.
    bool FindAtStemEndsOrRetry(const TRect32& searchRect, const TRect32& stemRect, int direction);

    int GetState() const { return m_state; }
    bool AtTop() const { return m_atTop; }
    const TRect32& GetRect() const { return m_rect; }

private:
    const CRleImage& m_image;
    const CStaveParams& m_params;
    int m_state = kNothing;
    bool m_atTop = false;
    TRect32 m_rect;
};

}  // namespace corv
