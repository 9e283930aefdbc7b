#pragma once
// Gives loaded or pasted objects fresh ids from the document's one counter, so ids from a file never live on
// in memory.

#include <cstdint>
#include <vector>

namespace corv {

class CScoreObject;

class CIdAssigner {
public:
    // The document's counter; it stays owned by the document.
    void SetCounter(std::int32_t* counter) { m_counter = counter; }
    // For each object in list order: the counter goes up by one and its new value is the object's id.
    void AssignNewIds(const std::vector<CScoreObject*>& list);

private:
    std::int32_t* m_counter = nullptr;
};

}  // namespace corv
