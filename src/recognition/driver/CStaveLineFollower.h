#pragma once
// Stave line following: a line built from a long run is known only out to where its run was traced;
// ExtendStaveLines follows every line of a stave record outward point by point, across small breaks and along
// a slant, so that the lines reach the stave's true ends. Holds references to the page's long-run finder.

#include "recognition/driver/TPageScale.h"
#include "recognition/driver/TStaveRecord.h"

namespace corv {

class CLongRunFinder;

class CStaveLineFollower {
public:
    CStaveLineFollower(const TPageScale& scale, const CLongRunFinder& finder);

    // Side 1 extends every line to the right, side 0 to the left; kind 1 is what the stave search uses.
    int ExtendStaveLines(TStaveRecord& record, int kind, int side) const;
    // From end point (xe, ye) with neighbour point (xn, yn): 1 and the end moved to the line's continuation, or
    // 0 when the line does not continue. Side 2 = right, 0 = left.
    int FollowLine(int& xe, int& ye, int xn, int yn, int side, int kind) const;

private:
    TPageScale m_scale;
    const CLongRunFinder& m_finder;
};

}  // namespace corv
