#pragma once
// What one paste has made so far: each pasted source object's id and the new object made from it, so that a
// pasted symbol can find the copies of the symbols it was linked to. Lives for one paste.

#include <map>

#include "model/CScoreObject.h"

namespace corv {

class CPasteAssociations {
public:
    void Register(TObjectId sourceId, CScoreObject* copy) { m_copies[sourceId] = copy; }
    // The copy made from the source id, or null.
    CScoreObject* Find(TObjectId sourceId) const {
        const auto found = m_copies.find(sourceId);
        return found == m_copies.end() ? nullptr : found->second;
    }

private:
    std::map<TObjectId, CScoreObject*> m_copies;
};

}  // namespace corv
