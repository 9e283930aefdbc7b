#pragma once
// Tuplets by pattern (StaffTuplets.cpp): every beam of the staff lying in one bar, taken with as many rests of
// its voice before and after it in the bar as the pattern (a duration pattern text, DurationPattern.h) begins
// and ends with, whose values read exactly the pattern and none of which is in a tuplet yet, gets a tuplet of
// the numbers and label over it, in the caller's undo step. Answers how many were made. The score editor runs
// it on every staff when the user applies a tuplet to similar groups.

#include <cstdint>
#include <string>

namespace corv {

class COperationRecorder;
class CStaff;

int InsertTupletsWithUndo(CStaff& staff, COperationRecorder* recorder, const std::string& pattern, std::int32_t actual,
                          std::int32_t normal, const std::string& label);

}  // namespace corv
