/*
 * Chooses which of an event's four voice slots each of its chunks should take, so that the voices
 * follow on from a neighbouring event. A snapshot of the neighbour serves as context: the next
 * event for a grace, otherwise the previous one with the voices still sounding at it. Every
 * arrangement of the four slots is tried, those that break a fixed voice, beam, tremolo or tie are
 * set aside, and the cheapest of the rest against the context wins. A plain order by pitch
 * position serves when there is no neighbour or no arrangement is left.
 */
#include "model/CVoiceOrderer.h"
#include "base/ScoreKinds.h"

#include <algorithm>
#include <cstdlib>

#include "model/CLongChunkData.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// Stays below 1000, the weight of one stem step in the cost, so distance can only decide between
// candidates whose stems and end ranks cost the same.
constexpr std::int64_t kGapCap = 999;
// Larger than four matched slots can cost together, so candidates that line up more voices with
// the context come first.
constexpr std::int64_t kMissingSlotCost = 10000000;

// Gives 1 for stem up, -1 for stem down and 0 where direction should not count: graces, chunks of
// another kind and duration codes below the half.
std::int32_t StemOf(const CDurationChunk& chunk) {
    const CVerticalEventChunk* event = chunk.GetVerticalEvent();
    if ((event && event->IsGrace()) || chunk.GetKind() != kStemKind || chunk.GetDurationCode() < CDurationChunk::kHalf)
        return 0;
    return chunk.IsStemDown() ? -1 : 1;
}

// Every slot's chunk, tested by one rule before the next rule is tried.
template <typename TRule>
bool AnySlotBreaks(const CVoicesStruct& snapshot, TRule rule) {
    for (int k = 0; k < 4; ++k) {
        const VoiceSlot* slot = snapshot.GetSlot(k);
        if (slot && rule(*slot->chunk, k))
            return true;
    }
    return false;
}

}  // namespace

// The end is summed in 64 bits before it is narrowed. The end rank stays -1 until ComputeRanks
// sets it, and the chunk is only pointed to, so a snapshot must not outlive it.
VoiceSlot::VoiceSlot(const CDurationChunk& c)
    : top(c.GetTopPosition()),
      bottom(c.GetBottomPosition()),
      start(c.GetVeTime()),
      end(static_cast<std::int32_t>(std::int64_t{c.GetVeTime()} + c.GetDuration(true))),
      endOrder(-1),
      stem(StemOf(c)),
      chunk(&c) {}

void CVoicesStruct::Fill(const CVerticalEventChunk& event, const TVoiceOrder* arrangement) {
    m_event = &event;
    // Entry k names the source slot whose chunk lands in slot k: {1, 0, 2, 3} swaps the first two
    // voices.
    m_arrangement = arrangement ? *arrangement : TVoiceOrder{0, 1, 2, 3};
    m_count = 0;
    for (int k = 0; k < 4; ++k) {
        const int from = m_arrangement[static_cast<std::size_t>(k)];
        const CDurationChunk* chunk = event.GetVoiceChunk(from);
        auto& slot = m_slots[static_cast<std::size_t>(k)];
        slot.reset();
        if (from >= 0 && chunk) {
            slot = std::make_unique<VoiceSlot>(*chunk);
            m_start = slot->start;
            ++m_count;
        }
    }
}

// Ranks each filled slot by when it ends, lowered by `offset` and never below 0; equal ends share
// a rank. Empty slots sort first as -1 and so push the others up: ends 480 and 960 with two empty
// slots rank 2 and 3, and with offset 2 become 0 and 1.
void CVoicesStruct::ComputeRanks(int offset) {
    std::array<std::int64_t, 4> ends{};
    for (int k = 0; k < 4; ++k)
        ends[static_cast<std::size_t>(k)] =
            m_slots[static_cast<std::size_t>(k)] ? m_slots[static_cast<std::size_t>(k)]->end : -1;
    std::array<std::int64_t, 4> sorted = ends;
    std::stable_sort(sorted.begin(), sorted.end());
    for (int k = 0; k < 4; ++k) {
        VoiceSlot* slot = m_slots[static_cast<std::size_t>(k)].get();
        if (!slot)
            continue;
        const auto first = std::find(sorted.begin(), sorted.end(), ends[static_cast<std::size_t>(k)]) - sorted.begin();
        slot->endOrder = std::max(static_cast<int>(first) - offset, 0);
    }
}

// Without a next event the snapshot is emptied, so no slots from an earlier fill remain. Ranks are
// not computed here, so each slot keeps the same -1 and the rank favours no slot.
void CVoicesStruct::FillFromNext(const CVerticalEventChunk& event) {
    if (const CVerticalEventChunk* next = event.GetNext(false, false)) {
        Fill(*next, nullptr);
        return;
    }
    for (auto& slot : m_slots)
        slot.reset();
    m_count = 0;
    m_event = nullptr;
}

void CVoicesStruct::FillFromPrevious(const CVerticalEventChunk& event) {
    const CVerticalEventChunk* previous = event.GetPrevious(true, true);
    if (!previous)
        return;
    // The reference time is that of the previous event, not of the event being ordered.
    const std::int64_t t = previous->GetTime();
    Fill(*previous, nullptr);
    for (const CVerticalEventChunk* earlier = previous->GetPrevious(true, true); earlier;
         earlier = earlier->GetPrevious(true, true)) {
        for (int i = 0; i < 4; ++i) {
            auto& slot = m_slots[static_cast<std::size_t>(i)];
            const CDurationChunk* chunk = earlier->GetVoiceChunk(i);
            if (slot || !chunk)
                continue;
            // A voice missing from the previous event is filled from an earlier chunk only if that
            // chunk sounds past t. With t = 480, a chunk from 0 lasting 960 is taken, and one
            // lasting 480 is not. Walking backwards makes the nearest such chunk win.
            if (t < std::int64_t{chunk->GetVeTime()} + chunk->GetDuration(false)) {
                slot = std::make_unique<VoiceSlot>(*chunk);
                ++m_count;
            }
        }
    }
    // Runs after the walk, since the ranks depend on all the slots that were filled.
    ComputeRanks(event.CountVoices(false) - 1);
}

// Compares chunks by identity and ignores the arrangement, so orders that differ only in which
// empty slot goes where count as one. Two voices thus give 12 distinct placements out of 24.
bool CVoicesStruct::IsSameAs(const CVoicesStruct& other) const {
    for (int k = 0; k < 4; ++k) {
        const VoiceSlot* a = GetSlot(k);
        const VoiceSlot* b = other.GetSlot(k);
        if ((a == nullptr) != (b == nullptr) || (a && a->chunk != b->chunk))
            return false;
    }
    return true;
}

// Sorts the slots by falling top position, with an up stem first on equal tops and empty slots
// last. Tops 3, none, 7, none come out as 7, 3, none, none with `out` = {2, 0, 1, 3}. Chunks with
// a permanent voice keep their slot, and the others are sorted around them.
void OrderVoices(const CVerticalEventChunk& event, TVoiceOrder& out) {
    CVoicesStruct snapshot;
    snapshot.Fill(event, nullptr);
    out = {0, 1, 2, 3};
    std::vector<int> movable;
    for (int slot = 0; slot < 4; ++slot) {
        const VoiceSlot* entry = snapshot.GetSlot(slot);
        if (!entry || entry->chunk->GetPermanentVoice() == -1)
            movable.push_back(slot);
    }
    const int m = static_cast<int>(movable.size());
    auto& slots = snapshot.m_slots;
    for (int k = 1; k < m; ++k) {
        for (int l = m - 1; l >= k; --l) {
            const auto lower = static_cast<std::size_t>(movable[static_cast<std::size_t>(l - 1)]);
            const auto upper = static_cast<std::size_t>(movable[static_cast<std::size_t>(l)]);
            const VoiceSlot* a = slots[lower].get();
            const VoiceSlot* b = slots[upper].get();
            if (b && (!a || a->top < b->top || (a->top == b->top && b->stem == 1 && a->stem != 1))) {
                std::swap(slots[lower], slots[upper]);
                // Swapped in step with the slots, so that `out` keeps naming the source slot of
                // each chunk.
                std::swap(out[lower], out[upper]);
            }
        }
    }
}

void CVoiceOrderer::AddCandidate(const CVerticalEventChunk& event, const TVoiceOrder& arrangement) {
    auto snapshot = std::make_unique<CVoicesStruct>();
    snapshot->Fill(event, &arrangement);
    // Only kept candidates are compared; a repeat of a discarded one fails the same rules again.
    const bool repeats = std::any_of(m_candidates.begin(), m_candidates.end(),
                                     [&](const auto& kept) { return kept->IsSameAs(*snapshot); });
    const bool rejected =
        repeats ||
        AnySlotBreaks(*snapshot, [](const CDurationChunk& c,
                                    int k) { return c.GetPermanentVoice() != -1 && c.GetPermanentVoice() != k; }) ||
        AnySlotBreaks(*snapshot,
                      [](const CDurationChunk& c, int k) {
                          // The chunk that starts a beam may take any slot; those after it must
                          // stay in the beam's voice. The tremolo rule below works the same way.
                          const CLongChunkData* beam = c.GetBeam();
                          return beam && !c.IsFirstInBeam() && k != beam->GetVoice();
                      }) ||
        AnySlotBreaks(*snapshot,
                      [](const CDurationChunk& c, int k) {
                          const CLongChunkData* tremolo = c.GetTremoloData();
                          return tremolo && !c.IsTremoloStart() && k != tremolo->GetVoice();
                      }) ||
        AnySlotBreaks(*snapshot, [](const CDurationChunk& c, int k) {
            // A tied chunk must stay in the voice of the stem it is tied to.
            const CDurationChunk* previous = c.GetTiedStem(0);
            return previous && previous->GetTiedStem(1) && k != previous->GetVoice();
        });
    (rejected ? m_discarded : m_candidates).push_back(std::move(snapshot));
}

void CVoiceOrderer::AddAllCandidates(const CVerticalEventChunk& event) {
    // Must start in ascending order, or next_permutation would stop before all 24 arrangements had
    // been seen.
    TVoiceOrder arrangement{0, 1, 2, 3};
    do {
        AddCandidate(event, arrangement);
    } while (std::next_permutation(arrangement.begin(), arrangement.end()));
}

// Lower is better. Stem difference and end rank weigh most, then the squared distance between
// ranges that do not overlap. Stems 1 and -1, end rank 1 and a distance of 3 cost ((2 + 10) * 1000
// + 9) * 10 = 120090.
std::int64_t CVoiceOrderer::Cost(const CVoicesStruct& context, const CVoicesStruct& candidate,
                                 const TVoiceOrder& simple) {
    std::int64_t cost = 0;
    for (int i = 0; i < 4; ++i) {
        const VoiceSlot* x = context.GetSlot(i);
        const VoiceSlot* y = candidate.GetSlot(i);
        if (x && y) {
            std::int64_t gap = 0;
            if (x->top < y->bottom)
                gap = (std::int64_t{y->bottom} - x->top) * (std::int64_t{y->bottom} - x->top);
            else if (x->bottom > y->top)
                gap = (std::int64_t{x->bottom} - y->top) * (std::int64_t{x->bottom} - y->top);
            gap = std::min(gap, kGapCap);
            cost += ((std::abs(std::int64_t{x->stem} - y->stem) + 10 * std::int64_t{x->endOrder}) * 1000 + gap) * 10;
        } else {
            // Charged when either side is empty, and also when both are.
            cost += kMissingSlotCost;
        }
        // Adds at most 4 over all slots, less than the factor of 10 on the other terms, so
        // closeness to the simple order only breaks ties.
        if (y && candidate.GetArrangement()[static_cast<std::size_t>(i)] != simple[static_cast<std::size_t>(i)])
            cost += 1;
    }
    return cost;
}

// Each path fills `out` and returns true.
bool CVoiceOrderer::ComputeOrder(const CVerticalEventChunk& event, TVoiceOrder& out) {
    CVoicesStruct context;
    if (event.IsGrace()) {
        if (!event.GetNext(false, false)) {
            OrderVoices(event, out);
            return true;
        }
        context.FillFromNext(event);
    } else {
        if (!event.GetPrevious(true, true)) {
            OrderVoices(event, out);
            return true;
        }
        context.FillFromPrevious(event);
    }
    AddAllCandidates(event);
    if (m_candidates.empty())
        m_discarded.clear();
    TVoiceOrder simple;
    OrderVoices(event, simple);
    // The fallback when the rules rejected every arrangement.
    out = simple;
    const CVoicesStruct* winner = nullptr;
    std::int64_t best = 0;
    for (const auto& candidate : m_candidates) {
        const std::int64_t cost = Cost(context, *candidate, simple);
        // The strict comparison keeps the earlier candidate on equal cost, so the order in which
        // permutations are added matters.
        if (!winner || cost < best) {
            winner = candidate.get();
            best = cost;
        }
    }
    if (winner)
        out = winner->GetArrangement();
    return true;
}

}  // namespace corv
