// What the structure commands of the current line may do: whether a staff can be removed from it, whether a
// staff can be shown or made above or below the current one, whether the current staff is an ossia staff, and
// whether the score has a part to spare.

#include "editor/CScoreEditor.h"

#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"

namespace corv {
namespace {

// The part's staves that are not ossia staves, in order.
std::vector<const CStaff*> OrdinaryStaves(const CPart& part) {
    std::vector<const CStaff*> staves;
    const CSystemManager* manager = part.GetSystemManager();
    for (int i = 0; manager != nullptr && i < manager->GetStaffCount(); ++i)
        if (const CStaff* staff = manager->GetStaff(i); staff != nullptr && staff->GetOssiaKind() == 0)
            staves.push_back(staff);
    return staves;
}

bool LineShows(const CSystemLayout& line, const CStaff* staff) {
    for (int s = 0; s < line.GetStaffCount(); ++s)
        if (line.GetStaff(s)->GetStaff() == staff)
            return true;
    return false;
}

}  // namespace

bool CScoreEditor::HasOssia() {
    EnsureInSync();
    return m_staff != nullptr && m_staff->GetStaff() != nullptr && m_staff->GetStaff()->GetOssiaKind() != 0;
}

bool CScoreEditor::CanRemoveStaff() {
    EnsureInSync();
    if (m_line == nullptr)
        return false;
    int ordinary = 0;
    for (int s = 0; s < m_line->GetStaffCount(); ++s) {
        const CStaff* staff = m_line->GetStaff(s)->GetStaff();
        ordinary += staff != nullptr && staff->GetOssiaKind() == 0 ? 1 : 0;
    }
    return ordinary > 1;
}

bool CScoreEditor::CanInsertStaffAbove() {
    EnsureInSync();
    if (m_part == nullptr || m_line == nullptr || m_staff == nullptr || m_staff->GetStaff() == nullptr)
        return false;
    const std::vector<const CStaff*> staves = OrdinaryStaves(*m_part);
    if (staves.size() < 2)
        return true;
    const int index = m_staff->GetStaff()->GetNonOssiaIndex();
    if (index == 0 || index - 1 < 0 || index - 1 >= static_cast<int>(staves.size()))
        return false;
    return !LineShows(*m_line, staves[static_cast<std::size_t>(index - 1)]);
}

bool CScoreEditor::CanInsertStaffBelow() {
    EnsureInSync();
    if (m_part == nullptr || m_line == nullptr || m_staff == nullptr || m_staff->GetStaff() == nullptr)
        return false;
    const std::vector<const CStaff*> staves = OrdinaryStaves(*m_part);
    if (staves.size() < 2)
        return true;
    const int index = m_staff->GetStaff()->GetNonOssiaIndex();
    if (index >= 1)
        return false;
    const int below = index + 1;
    return below >= 0 && below < static_cast<int>(staves.size()) &&
           !LineShows(*m_line, staves[static_cast<std::size_t>(below)]);
}

bool CScoreEditor::CanRemovePart() {
    return m_score.GetPartCount() >= 2;
}

}  // namespace corv

namespace corv {

bool CScoreEditor::CanShowImageInfo() {
    std::string path;
    int second = 0;
    return GetImageInfo(path, second);
}

bool CScoreEditor::GetImageInfo(std::string& path, int& second) {
    EnsureInSync();
    return m_part != nullptr && m_page != nullptr && m_part->GetPageImage(m_page->GetPageIndex(), path, second);
}

CPoint CScoreEditor::GetPageScrollPosition() {
    return GetCurrentPageOrigin(true);
}

}  // namespace corv
