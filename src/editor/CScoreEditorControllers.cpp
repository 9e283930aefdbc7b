// The score editor's graphical controllers: a drag over the velocity bars of a staff sets the velocities of the
// events under the line drawn, inside the drag's undo group "Change velocity".

#include <cstdint>

#include "editor/CScoreEditor.h"
#include "layout/CStaffLayout.h"

namespace corv {

void CScoreEditor::SetVelocitiesAlongDrag() {
    if (m_staff == nullptr)
        return;
    const CPoint from = ToPagePoint(m_controllerFrom);
    const CPoint to = ToPagePoint({m_anchor.clientX, m_anchor.clientY});
    // A staff step as a staff position: the step's 16 bits above 8 bits of fraction.
    const auto level = [this](int y) {
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(m_staff->YToStep(y)) & 0xFFFFU) << 8);
    };
    const std::int32_t left = m_staff->GetLeftX();
    m_staff->SetVelocitiesAlongLine(&m_recorder, from.x - left, level(from.y), to.x - left, level(to.y));
}

}  // namespace corv
