// The chunk list views: collecting by kind, keeping one staff or one column, and the score orders.

#include "model/CChunkListManager.h"

#include <algorithm>
#include <array>
#include <climits>
#include <tuple>

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// (system index, position) of a column; (-1, -1) for none, which sorts before every column.
using TColumnKey = std::pair<std::int32_t, std::int32_t>;
constexpr TColumnKey kNoColumn{-1, -1};

// Steps from the event through its measure chunk to the measure object. A null event, a missing
// measure or an object of another type all give null, so callers need only one check.
const CMeasure* MeasureOf(const CVerticalEventChunk* event) {
    return event && event->GetMeasure() ? dynamic_cast<const CMeasure*>(&event->GetMeasure()->GetMeasureObject())
                                        : nullptr;
}

// Pairs compare by their first member, so {1, 960} sorts before {2, 0}: the position only decides
// within one system index.
TColumnKey ColumnKey(const CVerticalEventChunk* event) {
    const CMeasure* measure = MeasureOf(event);
    return measure ? TColumnKey{measure->GetSystemIndex(), event->GetPosition()} : kNoColumn;
}

// A null item or one of another type gives null, which ColumnKey and OnStaff accept, so the
// callers pass the result on unchecked.
const CVerticalEventChunk* EventOfDuration(const CScoreObject* item) {
    const auto* chunk = dynamic_cast<const CDurationChunk*>(item);
    return chunk ? chunk->GetVerticalEvent() : nullptr;
}

// A note has no event of its own here: it is reached through the chord, and a note without a chord
// gives null.
const CVerticalEventChunk* EventOfNote(const CScoreObject* item) {
    const auto* note = dynamic_cast<const CNoteChunk*>(item);
    const CDurationChunk* chord = note ? note->GetStem() : nullptr;
    return chord ? chord->GetVerticalEvent() : nullptr;
}

const CVerticalEventChunk* EventItself(const CScoreObject* item) {
    return dynamic_cast<const CVerticalEventChunk*>(item);
}

// Staves are compared by address, so the caller must pass the very object the measure refers to,
// not a copy.
bool OnStaff(const CVerticalEventChunk* event, const CStaff& staff) {
    const CMeasure* measure = MeasureOf(event);
    return measure && measure->GetStaff() == &staff;
}

// The key is computed anew for both sides of every comparison, so it must not change during the
// sort. Items with equal keys keep the order they had in the list.
template <typename TKey>
void StableSortBy(std::vector<CScoreObject*>& items, TKey key) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const CScoreObject* a, const CScoreObject* b) { return key(a) < key(b); });
}

// The search starts at 0, which is therefore also the lowest possible result. Extremes of 40 and
// 75 give 75; items without an event are passed over.
template <typename TEventOf>
std::int32_t TopExtreme(const std::vector<CScoreObject*>& items, TEventOf eventOf) {
    std::int32_t top = 0;
    for (const CScoreObject* item : items) {
        if (const CVerticalEventChunk* event = eventOf(item))
            top = std::max(top, event->GetTopExtreme());
    }
    return top;
}

// The mirror search: starting from INT_MAX lets the first event found set the value, so extremes
// of 40 and 75 give 40.
template <typename TEventOf>
std::int32_t BottomExtreme(const std::vector<CScoreObject*>& items, TEventOf eventOf) {
    std::int32_t bottom = INT_MAX;
    for (const CScoreObject* item : items) {
        if (const CVerticalEventChunk* event = eventOf(item))
            bottom = std::min(bottom, event->GetBottomExtreme());
    }
    return bottom;
}

}  // namespace

// Null entries are skipped. An object that occurs twice in the source, or is already in the view,
// is appended again and counted again.
int CChunkListManager::CollectKinds(std::span<CScoreObject* const> source, std::span<const TKindCode> kinds) {
    int added = 0;
    for (CScoreObject* object : source) {
        if (object && std::find(kinds.begin(), kinds.end(), object->GetKind()) != kinds.end()) {
            m_items.push_back(object);
            ++added;
        }
    }
    return added;
}

// Refills the list in its old order with the items that pass. The template is defined in this
// source file, so only code here can instantiate it; a view implemented elsewhere could not call
// it.
template <typename TTest>
int CChunkListManager::KeepIf(TTest test) {
    std::vector<CScoreObject*> old = std::move(m_items);
    // A moved-from vector is valid but its contents are unspecified, so it is cleared before being
    // refilled.
    m_items.clear();
    for (CScoreObject* item : old) {
        if (test(item))
            m_items.push_back(item);
    }
    return GetCount();
}

int CDurationChunkListManager::Collect(std::span<CScoreObject* const> source) {
    static constexpr std::array kinds{kStemKind, kRestKind, kTabulatureStemKind};
    return CollectKinds(source, kinds);
}

int CDurationChunkListManager::KeepStaff(const CStaff& staff) {
    return KeepIf([&](const CScoreObject* item) { return OnStaff(EventOfDuration(item), staff); });
}

void CDurationChunkListManager::Sort() {
    // Chords and rests in the same column have equal keys and stay in collected order. Items
    // without a column come first, because -1 sorts below any real system index from 0 up.
    StableSortBy(m_items, [](const CScoreObject* item) { return ColumnKey(EventOfDuration(item)); });
}

std::int32_t CDurationChunkListManager::GetTopExtreme() const {
    return TopExtreme(m_items, EventOfDuration);
}

std::int32_t CDurationChunkListManager::GetBottomExtreme() const {
    return BottomExtreme(m_items, EventOfDuration);
}

// Only the accepted kinds are narrowed; filtering, sorting and extremes are inherited and reach
// the event through EventOfDuration as before.
int CStemListManager::Collect(std::span<CScoreObject* const> source) {
    static constexpr std::array kinds{kStemKind};
    return CollectKinds(source, kinds);
}

int CNoteChunkListManager::Collect(std::span<CScoreObject* const> source) {
    static constexpr std::array kinds{kNoteKind};
    return CollectKinds(source, kinds);
}

int CNoteChunkListManager::KeepStaff(const CStaff& staff) {
    return KeepIf([&](const CScoreObject* item) { return OnStaff(EventOfNote(item), staff); });
}

void CNoteChunkListManager::Sort() {
    StableSortBy(m_items, [](const CScoreObject* item) {
        const auto* note = dynamic_cast<const CNoteChunk*>(item);
        // The column decides first: pitch 67 in column {1, 0} precedes pitch 60 in {1, 480}.
        // Within one column the lower pitch comes first, whichever chord it belongs to.
        return std::tuple(ColumnKey(EventOfNote(item)), note ? note->GetPitch() : 0);
    });
}

// Compares addresses. A note without a chord yields null, which never equals the address of an
// event, so it is dropped.
int CNoteChunkListManager::KeepVerticalEvent(const CVerticalEventChunk& event) {
    return KeepIf([&](const CScoreObject* item) { return EventOfNote(item) == &event; });
}

// Without notes, lowest stays above highest, and a caller can recognise the empty case by that.
// Pitches 64, 60 and 67 give 60 and 67.
void CNoteChunkListManager::GetPitchRange(std::int32_t& lowest, std::int32_t& highest) const {
    lowest = INT_MAX;
    highest = 0;
    for (const CScoreObject* item : m_items) {
        if (const auto* note = dynamic_cast<const CNoteChunk*>(item)) {
            lowest = std::min(lowest, note->GetPitch());
            highest = std::max(highest, note->GetPitch());
        }
    }
}

int CVeListManager::Collect(std::span<CScoreObject* const> source) {
    static constexpr std::array kinds{kVerticalEventKind};
    return CollectKinds(source, kinds);
}

int CVeListManager::KeepStaff(const CStaff& staff) {
    return KeepIf([&](const CScoreObject* item) { return OnStaff(EventItself(item), staff); });
}

void CVeListManager::Sort() {
    // The listed items are the columns themselves, so the key needs no step through a chord.
    StableSortBy(m_items, [](const CScoreObject* item) { return ColumnKey(EventItself(item)); });
}

// Reads the listed events directly, so an event without chords or rests counts too, unlike in the
// duration view, which reaches events only through its items.
std::int32_t CVeListManager::GetTopExtreme() const {
    return TopExtreme(m_items, EventItself);
}

std::int32_t CVeListManager::GetBottomExtreme() const {
    return BottomExtreme(m_items, EventItself);
}

}  // namespace corv
