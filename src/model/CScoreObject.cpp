#include "model/CScoreObject.h"

#include <algorithm>

namespace corv {

void CScoreObject::Load(CDizReadStream&) {}

void CScoreObject::LinkByKind(CScoreObject*) {}

bool CScoreObject::IsOrphan(std::vector<CScoreObject*>*) {
    return false;
}

bool CScoreObject::HasReference(int row, TObjectId id) const {
    if (row < 0 || row >= static_cast<int>(m_references.size()))
        return false;
    const auto& ids = m_references[row];
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TObjectId CScoreObject::GetReference(int row, int index) const {
    if (index < 0 || index >= GetReferenceCount(row))
        return 0;
    return m_references[static_cast<std::size_t>(row)][static_cast<std::size_t>(index)];
}

int CScoreObject::GetReferenceCount(int row) const {
    if (row < 0 || row >= static_cast<int>(m_references.size()))
        return 0;
    return static_cast<int>(m_references[static_cast<std::size_t>(row)].size());
}

int CScoreObject::ResolveReferences(const TIdMap& idMap) {
    int missing = 0;
    // LinkByKind may not add rows, but index-based loops stay valid even if it does.
    for (std::size_t row = 0; row < m_references.size(); ++row) {
        for (std::size_t k = 0; k < m_references[row].size(); ++k) {
            const TObjectId id = m_references[row][k];
            const auto found = idMap.find(id);
            if (found != idMap.end())
                LinkByKind(found->second);
            else if (id != 0 && MustFindRow(static_cast<int>(row)))
                ++missing;
        }
    }
    return missing;
}

void CScoreObject::PrepareReferences(int rows) {
    if (static_cast<int>(m_references.size()) < rows)
        m_references.resize(static_cast<std::size_t>(rows));
}

TObjectId CScoreObject::FirstReference(int row) const {
    if (row < 0 || row >= static_cast<int>(m_references.size()) || m_references[row].empty())
        return 0;
    return m_references[row].front();
}

void CScoreObject::AddReference(int row, TObjectId id) {
    PrepareReferences(row + 1);
    m_references[row].push_back(id);
}

void CScoreObject::SetReference(int row, int index, TObjectId id) {
    if (index >= 0 && index < GetReferenceCount(row))
        m_references[static_cast<std::size_t>(row)][static_cast<std::size_t>(index)] = id;
}

}  // namespace corv
