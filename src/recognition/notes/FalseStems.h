#pragma once
// The last pass over a stave's stems before they are finished: stems that are strokes of other signs with
// something beside them that passed the head tests. CLocStem::IsFalseStem is defined in FalseStems.cpp.

#include "recognition/driver/TRleRect.h"

#include <span>

namespace corv {

class CRleImage;
class CStemTable;

// Removes every stem of `table` that CLocStem::IsFalseStem names, given the rectangles of the clefs located on the
// page; a stem whose test throws a CLocExc stays. Returns the stems removed.
int RemoveFalseStems(CStemTable& table, const CRleImage& image, std::span<const TRect32> clefs = {});

}  // namespace corv
