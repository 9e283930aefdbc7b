#pragma once
// The last pass over a stave's stems before they are finished: stems that are strokes of other signs with
// something beside them that passed the head tests. CLocStem::IsFalseStem is defined in FalseStems.cpp.

namespace corv {

class CRleImage;
class CStemTable;

// Removes every stem of `table` that CLocStem::IsFalseStem names; a stem whose test throws a CLocExc stays.
// Returns the stems removed.
int RemoveFalseStems(CStemTable& table, const CRleImage& image);

}  // namespace corv
