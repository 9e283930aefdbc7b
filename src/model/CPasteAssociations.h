#pragma once
// What one paste has made so far: each pasted source object's id and the new object made from it, so that a
// pasted symbol can find the copies of the symbols it was linked to. Lives for one paste.

#include <map>

#include "model/CScoreObject.h"

namespace corv {

class CStaff;

class CPasteAssociations {
public:
    void Register(TObjectId sourceId, CScoreObject* copy) { m_copies[sourceId] = copy; }
    // Forgets the copy of a source id, for a copy the paste dropped again.
    void Remove(TObjectId sourceId) { m_copies.erase(sourceId); }
    // The copy made from the source id, or null.
    CScoreObject* Find(TObjectId sourceId) const {
        const auto found = m_copies.find(sourceId);
        return found == m_copies.end() ? nullptr : found->second;
    }

    // The target staff that receives a source staff's content; the first mapping of a source staff stays.
    void MapStaff(TObjectId sourceStaffId, CStaff& target) { m_staves.emplace(sourceStaffId, &target); }
    CStaff* FindStaff(TObjectId sourceStaffId) const {
        const auto found = m_staves.find(sourceStaffId);
        return found == m_staves.end() ? nullptr : found->second;
    }
    const std::map<TObjectId, CScoreObject*>& Copies() const { return m_copies; }
    const std::map<TObjectId, CStaff*>& Staves() const { return m_staves; }
    void ClearCopies() {
        m_copies.clear();
        m_staves.clear();
    }

private:
    std::map<TObjectId, CScoreObject*> m_copies;
    std::map<TObjectId, CStaff*> m_staves;
};

}  // namespace corv
