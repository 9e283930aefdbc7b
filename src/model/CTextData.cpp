#include "model/CTextData.h"

#include <algorithm>

namespace corv {

std::string CTextData::GetLine(int index) const {
    if (m_lines.empty())
        return {};
    return m_lines[std::clamp(index, 0, LineCount() - 1)];
}

void CTextData::Assign(std::string text, int styleIndex) {
    m_lines.assign(1, std::move(text));
    m_styleIndex = styleIndex;
}

}  // namespace corv
