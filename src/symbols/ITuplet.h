#pragma once
// What a duration chunk needs of a tuplet that contains it: the two numbers of its ratio, and to be told when
// the chunk joins or leaves it. The tuplet's data object implements it; the chunk keeps the tuplets it belongs
// to in the order they were added.

#include <cstdint>

namespace corv {

class CDurationChunk;

class ITuplet {
public:
    virtual ~ITuplet() = default;

    // Notes played (3 in a triplet) and notes of the written value whose time they take (2 in a triplet).
    virtual std::int32_t GetActualCount() const = 0;
    virtual std::int32_t GetNormalCount() const = 0;
    virtual void AddMember(CDurationChunk& chunk) = 0;
    virtual void RemoveMember(CDurationChunk& chunk) = 0;
};

}  // namespace corv
