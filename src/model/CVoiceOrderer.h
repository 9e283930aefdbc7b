#pragma once
// Orders the voice slots of a vertical event so that each voice continues the voice of the same slot in the
// events before it: a snapshot of an event's slots (CVoicesStruct), the simple ordering by height
// (OrderVoices), and the search over all 24 arrangements that picks the one that best continues the previous
// events (CVoiceOrderer::ComputeOrder).
//
// Every object here is temporary, made and destroyed inside one ordering; nothing is saved. A permutation
// `order` means: slot i of the event receives the chunk now in slot order[i].

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace corv {

class CDurationChunk;
class CVerticalEventChunk;

using TVoiceOrder = std::array<int, 4>;

// One duration chunk as the ordering sees it.
struct VoiceSlot {
    explicit VoiceSlot(const CDurationChunk& chunk);

    std::int32_t top;             // highest place, a pitch word
    std::int32_t bottom;          // lowest place
    std::int32_t start;           // ticks: the time of the chunk's event in its measure
    std::int32_t end;             // start plus the written length
    std::int32_t endOrder;        // -1 until CVoicesStruct::ComputeRanks
    std::int32_t stem;            // -1 down, +1 up, 0 for no stem (rests, grace events, breves and whole notes)
    const CDurationChunk* chunk;  // not owned
};

class CVoicesStruct {
public:
    virtual ~CVoicesStruct() = default;

    // A snapshot of the event's slots taken with the arrangement (null: the identity): slot k describes the
    // event's chunk in slot arrangement[k].
    void Fill(const CVerticalEventChunk& event, const TVoiceOrder* arrangement);
    // The end order of each filled slot: the first index of its end among the four ends sorted ascending (an
    // empty slot counting as -1), less offset, not below 0.
    void ComputeRanks(int offset);
    // The next event along the staff (grace events included); empty when there is none.
    void FillFromNext(const CVerticalEventChunk& event);
    // What still sounds at the previous non-grace event of the measure: that event's voices, with empty slots
    // taken by the same slot of earlier events whose chunk has not ended; ranked against the event's voices.
    void FillFromPrevious(const CVerticalEventChunk& event);
    // Slot by slot, both empty or both the same chunk.
    bool IsSameAs(const CVoicesStruct& other) const;

    const VoiceSlot* GetSlot(int k) const { return m_slots[static_cast<std::size_t>(k)].get(); }
    const TVoiceOrder& GetArrangement() const { return m_arrangement; }
    int GetCount() const { return m_count; }

private:
    friend void OrderVoices(const CVerticalEventChunk& event, TVoiceOrder& out);

    std::array<std::unique_ptr<VoiceSlot>, 4> m_slots;
    TVoiceOrder m_arrangement{0, 1, 2, 3};
    int m_count = 0;
    std::int32_t m_start = 0;
    const CVerticalEventChunk* m_event = nullptr;
};

// By height alone: voices with a permanent voice keep their slots, the others move toward slot 0 in order of
// descending top, an upward stem first among equal tops, empty slots last.
void OrderVoices(const CVerticalEventChunk& event, TVoiceOrder& out);

class CVoiceOrderer {
public:
    // Snapshots the event with the arrangement and keeps it as a candidate unless it repeats one or breaks a
    // voice the chunk must keep (its permanent voice, its beam's, its tremolo's, its tie chain's).
    void AddCandidate(const CVerticalEventChunk& event, const TVoiceOrder& arrangement);
    // The 24 arrangements in lexicographic order.
    void AddAllCandidates(const CVerticalEventChunk& event);
    // How badly a candidate continues the context: distance in pitch, stem changes and early-ending context
    // voices per filled pair, a large cost per unmatched slot, and 1 per slot that leaves the simple order.
    static std::int64_t Cost(const CVoicesStruct& context, const CVoicesStruct& candidate, const TVoiceOrder& simple);
    // The order the event's slots should take; always true.
    bool ComputeOrder(const CVerticalEventChunk& event, TVoiceOrder& out);

    int GetCandidateCount() const { return static_cast<int>(m_candidates.size()); }

private:
    std::vector<std::unique_ptr<CVoicesStruct>> m_candidates;
    std::vector<std::unique_ptr<CVoicesStruct>> m_discarded;
};

}  // namespace corv
