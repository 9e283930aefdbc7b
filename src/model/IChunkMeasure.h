#pragma once
// The measure as the symbols placed in it see it: where its content lies on the page, the chunk list it keeps
// sorted by position, and the times its vertical events give. The measure class implements it; measure chunks
// hold their measure through it.

#include <cstdint>
#include <span>
#include <vector>

namespace corv {

class CMeasureChunk;
class CScoreObject;
class IScoreChangeListener;

class IChunkMeasure {
public:
    virtual ~IChunkMeasure() = default;

    // The measure as a score object (its kind "meas", its id, its owner).
    virtual CScoreObject& GetMeasureObject() = 0;
    // Page units: where position 0 lies, and how wide the span 0..0x8000 is (the system's content width).
    virtual int GetContentLeft() const = 0;
    virtual int GetContentWidth() const = 0;
    // Index of the measure's system in its part's system list.
    virtual int GetSystemIndex() const = 0;
    // Ticks of the time signature in force; one whole note (0x2A000) without one.
    virtual std::int32_t GetMeasureLength() const = 0;
    // The chunks of the measure, sorted by position (chunks at one position in the order they came).
    virtual std::span<CMeasureChunk* const> GetChunks() const = 0;
    // The time in ticks of one of the measure's vertical events ("vert").
    virtual std::int32_t GetVerticalEventTime(const CMeasureChunk& event) const = 0;

    // Puts a chunk into the list in position order; the measure first offers the chunk AttachToMeasure.
    virtual void AddChunk(CMeasureChunk& chunk) = 0;
    // Takes a chunk out of the list; it is appended to `deleted` when given and deleted when `deleteChunk` is
    // set. The measure first offers the chunk DetachFromMeasure.
    virtual void RemoveChunk(CMeasureChunk& chunk, bool deleteChunk, std::vector<CScoreObject*>* deleted) = 0;
    // The change channel of the score the measure belongs to; null outside a score.
    virtual IScoreChangeListener* GetChangeChannel() const { return nullptr; }
};

}  // namespace corv
