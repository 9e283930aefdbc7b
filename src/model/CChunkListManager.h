#pragma once
// Chunk list views: short-lived, filtered and ordered lists of score symbols taken from another list of score
// objects (most often the editor's selection), so that a caller can act on the selected notes, chords or
// columns staff by staff in score order. A view holds pointers only and owns none of the objects; it is built
// on the stack, used and dropped, and must not outlive an edit that deletes what it lists.
//
// The concrete views differ in the kinds they collect, the measure an item belongs to and the order they sort
// by (system index, then position in the measure; notes then by pitch). Sorting is stable.

#include <cstdint>
#include <span>
#include <vector>

#include "base/KindCode.h"

namespace corv {

class CDurationChunk;
class CMeasure;
class CNoteChunk;
class CScoreObject;
class CStaff;
class CVerticalEventChunk;

class CChunkListManager {
public:
    virtual ~CChunkListManager() = default;

    // Appends every object of the source whose kind the view collects, in source order; the view is not
    // cleared first. Answers how many were appended.
    virtual int Collect(std::span<CScoreObject* const> source) = 0;
    // Keeps the items whose measure belongs to the staff, in their order; items without a measure go.
    // Answers how many are left.
    virtual int KeepStaff(const CStaff& staff) = 0;
    // Stable sort into the view's order.
    virtual void Sort() = 0;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Only on a non-empty view.
    CScoreObject* Front() const { return m_items.front(); }
    CScoreObject* Back() const { return m_items.back(); }
    const std::vector<CScoreObject*>& GetItems() const { return m_items; }

protected:
    // The shared forms of the three operations: collect by kind, keep by a test, sort by a key.
    int CollectKinds(std::span<CScoreObject* const> source, std::span<const TKindCode> kinds);
    template <typename TTest>
    int KeepIf(TTest test);

    std::vector<CScoreObject*> m_items;
};

// Duration chunks ("stem", "rest", "tstm") in stem order; an item's measure is its vertical event's.
class CDurationChunkListManager : public CChunkListManager {
public:
    int Collect(std::span<CScoreObject* const> source) override;
    int KeepStaff(const CStaff& staff) override;
    void Sort() override;
    // The largest top and the smallest bottom extreme of the items' vertical events (0 and INT_MAX when
    // there is none).
    std::int32_t GetTopExtreme() const;
    std::int32_t GetBottomExtreme() const;
};

// Chords ("stem") only, in the same order and with the same extremes.
class CStemListManager : public CDurationChunkListManager {
public:
    int Collect(std::span<CScoreObject* const> source) override;
};

// Notes ("note"; tablature notes are not collected) in note order: the column of the chord, then the pitch.
class CNoteChunkListManager : public CChunkListManager {
public:
    int Collect(std::span<CScoreObject* const> source) override;
    int KeepStaff(const CStaff& staff) override;
    void Sort() override;
    // Keeps the notes whose chord lies in the vertical event, in their order; answers how many are left.
    virtual int KeepVerticalEvent(const CVerticalEventChunk& event);
    // The smallest and largest pitch word of the notes; INT_MAX and 0 for an empty view.
    void GetPitchRange(std::int32_t& lowest, std::int32_t& highest) const;
};

// Vertical events ("vert") in measure-chunk order.
class CVeListManager : public CChunkListManager {
public:
    int Collect(std::span<CScoreObject* const> source) override;
    int KeepStaff(const CStaff& staff) override;
    void Sort() override;
    std::int32_t GetTopExtreme() const;
    std::int32_t GetBottomExtreme() const;
};

}  // namespace corv
