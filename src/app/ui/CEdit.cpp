/*
 * Clamps both positions to the text and passes QLineEdit a start and a length: 2 to -1 in "drums"
 * selects three characters.
 */
#include "app/ui/CEdit.h"

#include <algorithm>

namespace corv {

void CEdit::SetSel(int start, int end) {
    const int length = static_cast<int>(text().size());
    start = std::clamp(start, 0, length);
    end = end < 0 ? length : std::clamp(end, start, length);
    setSelection(start, end - start);
}

}  // namespace corv
