#pragma once
// Lets the user confirm or change the threshold proposed for binarising a gray page while pages load. The
// raster library calls it; a dialog above the library implements it.

namespace corv {

class IThresholdAsker {
public:
    virtual ~IThresholdAsker() = default;
    // The threshold to use for the page (0..255), given the one computed from it.
    virtual int AskThreshold(int proposed) = 0;
};

}  // namespace corv
