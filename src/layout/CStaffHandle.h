#pragma once
// A staff handle: the arrow at the left of a system line that stands for one staff of the part in Properties
// mode, hidden staves included, so that a click there picks the staff. The line makes one for every staff when
// it is registered with the painter; the records live in the score's pool and are referred to by index.

#include <cstdint>

#include "layout/CLayoutPool.h"
#include "platform/gdi/GdiTypes.h"

namespace corv {

class CStaff;
class CStaffLayout;
class CSystemLayout;

struct CStaffHandle {
    CStaff* staff = nullptr;
    CStaffLayout* entry = nullptr;  // null when the line hides the staff
    CSystemLayout* line = nullptr;
    std::int32_t x = 0;
    // The middle of the staff, from the top line of the line's first staff.
    std::int32_t y = 0;
    // Where the arrow was last drawn, in device pixels; empty before.
    CRect rect;

    void Init(CLayoutPool<CStaffHandle>&, int) { *this = CStaffHandle(); }
};

using CStaffHandlePool = CLayoutPool<CStaffHandle>;

}  // namespace corv
