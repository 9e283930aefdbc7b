#pragma once
// A pool of layout records that chunks hold indices into: the score's layout boxes and drag handles. The
// pools belong to the score and hand out indices; a chunk remembers the pool of its first record and gives
// its records back when it dies, so that the pool never points at a deleted chunk.

namespace corv {

class IChunkRecordPool {
public:
    virtual ~IChunkRecordPool() = default;
    // The record at index forgets its owner (and its group), and the index returns to the pool's free stack.
    virtual void ReleaseRecord(int index) = 0;
    // The record at index forgets its owner but stays allocated.
    virtual void ClearRecordOwner(int index) = 0;
};

}  // namespace corv
