// CMeasure's finders and counters over its chunk list and the voices of its vertical events, the staff
// position passes over the chunks of a kind, the rectangle setter, and handing the whole list to another
// measure.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CLongChunk.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/COpGridValue.h"
#include "model/CStaff.h"
#include "spans/CTieChunkData.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CVeBaseChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// Answers questions about one measure by scanning its chunk list, and makes a few bulk changes
// over the same list. Vertical events are chunks of that list which hold voices in numbered slots,
// so many searches have two levels: AsEvent picks out the events, then their slots are read. The
// chunk finders answer null when nothing matches. The staff position setter and the hand-over walk
// a copy of the list, so the list may change under them. The tie chain and the nearest-note search
// also reach measures in other systems.
CVerticalEventChunk* AsEvent(CMeasureChunk* chunk) {
    return chunk && chunk->GetKind() == kVerticalEventKind ? dynamic_cast<CVerticalEventChunk*>(chunk) : nullptr;
}

// The first listed chunk (the last with fromEnd) that matches.
template <typename TMatch>
CMeasureChunk* FindListed(std::span<CMeasureChunk* const> chunks, bool fromEnd, TMatch matches) {
    if (fromEnd) {
        const auto found = std::find_if(chunks.rbegin(), chunks.rend(), matches);
        return found == chunks.rend() ? nullptr : *found;
    }
    const auto found = std::find_if(chunks.begin(), chunks.end(), matches);
    return found == chunks.end() ? nullptr : *found;
}

// Kind 0 stands for a voice of any kind; another value must equal the voice's kind exactly. Empty
// slots are passed over.
bool HasVoiceSelectedOfKind(const CVerticalEventChunk& event, TKindCode kind) {
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* voice = event.GetVoiceChunk(slot);
        if (voice && voice->IsSelected() && (kind == 0 || voice->GetKind() == kind))
            return true;
    }
    return false;
}

}  // namespace

bool CMeasure::IsPercussion() const {
    return m_staff && m_staff->IsPercussion();
}

CMeasureChunk* CMeasure::FindFirstSelectedChunkOfKind(TKindCode kind) const {
    return FindListed(GetChunks(), false,
                      [kind](const CMeasureChunk* chunk) { return chunk->GetKind() == kind && chunk->IsSelected(); });
}

// Asking for kClefKind itself gives null even when the measure holds clefs, since the two
// conditions then exclude each other.
CMeasureChunk* CMeasure::FindFirstNonClefChunkOfKind(TKindCode kind) const {
    return FindListed(GetChunks(), false, [kind](const CMeasureChunk* chunk) {
        return chunk->GetKind() == kind && chunk->GetKind() != kClefKind;
    });
}

// The search runs backwards from the chunk just ahead of `before`, or from the end of the list
// when `before` is null. Grace events are passed over, so the answer can lie several events back.
CVerticalEventChunk* CMeasure::FindPreviousVerticalEvent(const CMeasureChunk* before) const {
    const auto chunks = GetChunks();
    auto end = chunks.end();
    if (before) {
        end = std::find(chunks.begin(), chunks.end(), before);
        // A chunk that is not in this measure has no predecessor here; without this return the
        // search would run from the end of the list and answer an unrelated event.
        if (end == chunks.end())
            return nullptr;
    }
    // A reverse iterator made from `end` refers to the element before it, so `before` itself is
    // never a candidate.
    for (auto it = std::make_reverse_iterator(end); it != chunks.rend(); ++it) {
        CVerticalEventChunk* event = AsEvent(*it);
        if (event && !event->IsGrace())
            return event;
    }
    return nullptr;
}

// The position must match exactly, with no tolerance. When several events share it, `fromEnd`
// decides whether the last or the first listed one is answered.
CVerticalEventChunk* CMeasure::FindVerticalEventAtPosition(std::int32_t position, bool skipGrace, bool fromEnd) const {
    return AsEvent(FindListed(GetChunks(), fromEnd, [&](CMeasureChunk* chunk) {
        const CVerticalEventChunk* event = AsEvent(chunk);
        return event && event->GetPosition() == position && !(skipGrace && event->IsGrace());
    }));
}

CVerticalEventChunk* CMeasure::FindVerticalEventAtTime(std::int32_t ticks, bool fromEnd) const {
    return AsEvent(FindListed(GetChunks(), fromEnd, [ticks](CMeasureChunk* chunk) {
        const CVerticalEventChunk* event = AsEvent(chunk);
        return event && event->GetTime() == ticks;
    }));
}

// Steps through the voices column by column: first the higher slots of the chunk's own event, then
// the later events from slot 0 up. From a voice in slot 1, slots 2 and up of that event are tried
// before the next column. Passing null starts at the first column, so feeding each answer back in
// visits the filled slots in order.
CDurationChunk* CMeasure::FindNextVoiceChunk(const CDurationChunk* chunk) const {
    CVerticalEventChunk* event = chunk ? chunk->GetVerticalEvent() : nullptr;
    // A voice that belongs to no event has no place in the order, so it must not be treated like
    // the null that starts from the beginning.
    if (chunk && !event)
        return nullptr;
    if (event) {
        for (int slot = chunk->GetVoice() + 1; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (CDurationChunk* voice = event->GetVoiceChunk(slot))
                return voice;
        }
    }
    // The first filled voice of a later column (of any column without a chunk to start from).
    const auto chunks = GetChunks();
    const auto start = event ? std::find(chunks.begin(), chunks.end(), event) : chunks.begin();
    // The event's own column was dealt with above and is stepped over. If the event is not listed
    // here, `start` is already the end and must not be advanced; the loop then does not run and
    // the answer is null.
    for (auto it = start == chunks.end() ? start : start + (event ? 1 : 0); it != chunks.end(); ++it) {
        const CVerticalEventChunk* column = AsEvent(*it);
        for (int slot = 0; column && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (CDurationChunk* voice = column->GetVoiceChunk(slot))
                return voice;
        }
    }
    return nullptr;
}

// The measure must hold exactly one vertical event with a voice count of one; a second event, or a
// second voice beside the rest, gives null. The slots are still searched because the single voice
// need not sit in slot 0.
CRestChunk* CMeasure::GetSingleWholeRest() const {
    std::vector<CVerticalEventChunk*> events;
    CollectVerticalEvents(events);
    if (events.size() != 1 || events.front()->CountVoices(false) != 1)
        return nullptr;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        CDurationChunk* voice = events.front()->GetVoiceChunk(slot);
        if (voice && voice->GetKind() == kRestKind && voice->GetDurationCode() == CDurationChunk::kWhole)
            return dynamic_cast<CRestChunk*>(voice);
    }
    return nullptr;
}

// Whatever the caller left in the array is cleared first. A slot then turns true as soon as one
// event fills it, and later events with that slot empty do not reset it.
void CMeasure::GetVoiceUsage(std::array<bool, 4>& used) const {
    used.fill(false);
    std::vector<CVerticalEventChunk*> events;
    CollectVerticalEvents(events);
    for (const CVerticalEventChunk* event : events) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
            used[static_cast<std::size_t>(slot)] = used[static_cast<std::size_t>(slot)] || event->GetVoiceChunk(slot);
    }
}

int CMeasure::CountUsedVoices() const {
    std::array<bool, 4> used{};
    GetVoiceUsage(used);
    return static_cast<int>(std::count(used.begin(), used.end(), true));
}

// Counts events, not voices: a chord and a rest selected in the same event add one.
int CMeasure::CountVerticalEventsWithSelection() const {
    std::vector<CVerticalEventChunk*> events;
    CollectVerticalEvents(events);
    return static_cast<int>(std::count_if(events.begin(), events.end(), [](const CVerticalEventChunk* event) {
        return HasVoiceSelectedOfKind(*event, 0);
    }));
}

// The key signature counts only if this measure owns it, and it is tested before `kind` is looked
// at. After that a chunk matches either through a selected voice of its event or by itself. Kind 0
// is a wildcard for the voices only; the chunk's own kind is compared exactly.
bool CMeasure::HasSelection(TKindCode kind) const {
    if (m_keySignature && OwnsKeySignature() && m_keySignature->IsSelected())
        return true;
    return std::any_of(GetChunks().begin(), GetChunks().end(), [kind](CMeasureChunk* chunk) {
        if (const CVerticalEventChunk* event = AsEvent(chunk); event && HasVoiceSelectedOfKind(*event, kind))
            return true;
        return chunk->GetKind() == kind && chunk->IsSelected();
    });
}

// INT32_MAX means that no chunk matched, so a caller must test for it before calculating with the
// result. Matching chunks at 4, -2 and 7 give -2.
std::int32_t CMeasure::GetMinStaffPositionOfKind(TKindCode kind, bool selectedOnly) const {
    std::int32_t lowest = INT32_MAX;
    for (const CMeasureChunk* chunk : GetChunks()) {
        if (chunk->GetKind() == kind && (!selectedOnly || chunk->IsSelected()))
            lowest = std::min(lowest, chunk->GetStaffPosition());
    }
    return lowest;
}

bool CMeasure::SetStaffPositionOfKindWithUndo(COperationRecorder* recorder, TKindCode kind, bool selectedOnly,
                                              std::int32_t position) {
    // A copy is walked because setting a position may change the measure's list, which would upset
    // an iteration over the list itself.
    const std::vector<CMeasureChunk*> chunks(GetChunks().begin(), GetChunks().end());
    for (CMeasureChunk* chunk : chunks) {
        // Membership is tested first, so a chunk that has left the list during the pass is skipped
        // before its kind or selection is read. The first refusal ends the pass, and chunks set
        // before it are not put back here.
        if (IndexOfChunk(*chunk) >= 0 && chunk->GetKind() == kind && (!selectedOnly || chunk->IsSelected()) &&
            !chunk->SetStaffPositionWithUndo(recorder, position))
            return false;
    }
    return true;
}

// Appends to what the list already holds, with the measure itself after its chunks. The cast is
// needed because the list takes non-const pointers while this method is const.
void CMeasure::CollectChunks(std::vector<CScoreObject*>& list) const {
    list.insert(list.end(), GetChunks().begin(), GetChunks().end());
    list.push_back(const_cast<CMeasure*>(this));
}

void CMeasure::CollectNoteKeys(std::vector<std::pair<CNoteBaseChunk*, std::int32_t>>& list) const {
    for (CMeasureChunk* chunk : GetChunks()) {
        // The test is on the class rather than the kind code, so every chunk derived from
        // CVeBaseChunk contributes its keys.
        if (const auto* column = dynamic_cast<const CVeBaseChunk*>(chunk))
            column->CollectNoteKeys(list);
    }
}

// Without a recorder nothing is changed and the answer is false. The operation's ownership passes
// to the recorder.
bool CMeasure::SetSourceImageRectWithUndo(COperationRecorder* recorder, const SourceImageRect& rect) {
    return recorder && recorder->Do(std::make_unique<COpMeasureRecogRect>(this, rect));
}

void CMeasure::HandOverAllChunks(CMeasure& other) {
    // Handing over to itself has to stop here, as the final clear would otherwise empty the
    // measure that had just received the chunks.
    if (&other == this)
        return;
    // Each chunk leaves this list as it joins the other's; nothing is deleted.
    const std::vector<CMeasureChunk*> chunks(GetChunks().begin(), GetChunks().end());
    for (CMeasureChunk* chunk : chunks)
        chunk->AttachToMeasure(other);
    m_chunks.clear();
}

namespace {

// The system index of the measure that holds the tie's start note (end note with `forward`), -1 without one.
int TieEndSystemIndex(const CMeasureChunk& piece, bool forward) {
    // Every link from the piece to its tie, note, measure and system may be absent, and a gap at
    // any of them ends in -1.
    const auto* tiePiece = dynamic_cast<const CLongChunk*>(&piece);
    const auto* tie = tiePiece ? dynamic_cast<const CTieChunkData*>(tiePiece->GetData()) : nullptr;
    const CNoteChunk* note = tie ? (forward ? tie->GetEndNote() : tie->GetStartNote()) : nullptr;
    const CMeasure* measure = note ? note->GetMeasure() : nullptr;
    return measure && measure->GetSystem() ? measure->GetSystemIndex() : -1;
}

// One step along the ties shown in the measure: the staff's measure at the earliest (latest) system index their
// start (end) notes lie in, when that lies before (after) the measure; null otherwise.
CMeasure* StepAlongTies(const CMeasure& measure, bool forward) {
    const int own = measure.GetSystemIndex();
    // Starting from the measure's own index lets an unchanged value mean that no tie leads
    // further. In system 3, ties starting in systems 2 and 1 bring it down to 1 when going
    // backward.
    int reached = own;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (chunk->GetKind() != kTiePieceKind || chunk->IsHidden())
            continue;
        const int index = TieEndSystemIndex(*chunk, forward);
        // An unresolved end answers -1 and must be left out, or the minimum would take it for the
        // earliest system.
        if (index >= 0)
            reached = forward ? std::max(reached, index) : std::min(reached, index);
    }
    if (reached == own || reached < 0 || !measure.GetStaff())
        return nullptr;
    return measure.GetStaff()->GetMeasure(reached);
}

}  // namespace

// Both results start as this measure and stay so when no tie leads out of it, so neither is null.
// The walks are independent, each repeating StepAlongTies from the measure just reached. If this
// measure's tie starts in system 1, and a tie shown there starts in system 0, `first` ends in
// system 0.
void CMeasure::GetTieChain(CMeasure*& first, CMeasure*& last) {
    first = this;
    while (CMeasure* previous = StepAlongTies(*first, false))
        first = previous;
    last = this;
    while (CMeasure* next = StepAlongTies(*last, true))
        last = next;
}

// The measures searched share one running minimum. With no note found the answer is null and
// `distance` stays INT64_MAX.
CNoteChunk* CMeasure::FindNearestNote(std::int32_t x, std::int32_t y, bool toLeft, bool below, bool searchNeighbours,
                                      std::int64_t& distance) const {
    distance = INT64_MAX;
    CNoteChunk* nearest = nullptr;
    const auto search = [&](const CMeasure& measure) {
        for (CMeasureChunk* chunk : measure.GetChunks()) {
            const CVerticalEventChunk* event = AsEvent(chunk);
            if (!event)
                continue;
            std::int64_t best = INT64_MAX;
            CNoteChunk* note = event->FindNearestNote(x, y, toLeft, below, best);
            // The strict comparison keeps the first of equally near notes: distances 40, 25, 25 in
            // search order leave the second note as the answer.
            if (note && best < distance) {
                distance = best;
                nearest = note;
            }
        }
    };
    // The previous system's measure comes first, so that on equal distances its note, the earlier one, stays.
    const CMeasure* previous = searchNeighbours ? GetMeasureInPreviousSystem() : nullptr;
    if (previous)
        search(*previous);
    search(*this);
    if (const CMeasure* next = searchNeighbours ? GetMeasureInNextSystem() : nullptr)
        search(*next);
    return nearest;
}

// A key of -1 accepts any valueA; otherwise it must be equal. Passing the last answer as `after`
// continues the search from there.
CMidiChunk* CMeasure::FindMidiChunk(const CMeasureChunk* after, TKindCode kind, std::int32_t key) const {
    const CMeasureChunk* from = after;
    while (CMeasureChunk* chunk = FindNextChunkOfKind(from, kind)) {
        auto* event = dynamic_cast<CMidiChunk*>(chunk);
        if (event && (key == -1 || event->GetValues().valueA == key))
            return event;
        // A chunk that did not match becomes the new starting point; without this the same chunk
        // would be found again and the loop would not end.
        from = chunk;
    }
    return nullptr;
}

}  // namespace corv
