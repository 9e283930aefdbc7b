/*
 * Walks the voices in display order over a table that holds, for each row, how far right it is
 * already taken, and moves each voice past what earlier voices left there. Once the voices have
 * their offsets, the accidentals are gathered by row, ordered into columns and placed one after
 * another against the heads, stems, rests and accidentals already standing. The steps depend on
 * each other's results and must keep this order. Voice offsets grow to the right from the event's
 * x, while the accidental columns are measured leftward from the heads.
 */
#include "symbols/CRestStemCollisionResolver.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "model/StaffPosition.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/SmallStableSort.h"

namespace corv {
namespace {

// Rows the table keeps above and below the voices, and the units a second head column, a head and a flag take.
constexpr std::int32_t kSpareRows = 5;
constexpr std::int32_t kSecondColumnUnits = 4;
constexpr std::int32_t kHeadUnits = 4;
constexpr std::int32_t kFlagUnits = 6;
constexpr std::int32_t kFlagRows = 6;
constexpr std::int32_t kStep = 256;

// The stem end is included, so a chord claims rows along its stem as well as between its outer
// heads.
std::int32_t TopRow(const CDurationChunk& voice) {
    return voice.GetTopY(true) >> 8;
}

std::int32_t BottomRow(const CDurationChunk& voice) {
    return voice.GetBottomY(true) >> 8;
}

bool IsLeftOfStem(const CNoteChunk& note) {
    return note.GetSide() == 1;
}

bool HasSecondColumn(const CStemChunk& chord) {
    return chord.GetSecondFlag() != 0;
}

// A note's head offset: the chord's offset, one head width more right of the stem beside a second column.
std::int32_t HeadOffset(const CNoteChunk& note, const CStemChunk& chord) {
    const bool shifted = !IsLeftOfStem(note) && HasSecondColumn(chord);
    return chord.GetHorizontalShift() + (shifted ? kSecondColumnUnits : 0);
}

std::int32_t Add(std::int32_t a, std::int32_t b) {
    return ClampPosition(std::int64_t{a} + b);
}

}  // namespace

CRestStemCollisionResolver::CRestStemCollisionResolver(CVerticalEventChunk& event) : m_event(event) {
    // A resolver made while another runs on this thread (none does today) finds the scratch taken and starts
    // from empty lists of its own.
    TScratch& scratch = Scratch();
    // The swap takes the scratch lists with their capacity. The rows are not cleared here, because
    // BuildRowTable assigns the whole table before a row is read.
    m_voices.swap(scratch.voices);
    m_rows.swap(scratch.rows);
    m_slots.swap(scratch.slots);
    m_voices.clear();
    m_slots.clear();
}

CRestStemCollisionResolver::~CRestStemCollisionResolver() {
    TScratch& scratch = Scratch();
    // A list goes back only if it has at least the room of the one in the scratch, so the larger
    // storage is kept when two resolvers overlap.
    if (m_voices.capacity() >= scratch.voices.capacity())
        m_voices.swap(scratch.voices);
    if (m_rows.capacity() >= scratch.rows.capacity())
        m_rows.swap(scratch.rows);
    if (m_slots.capacity() >= scratch.slots.capacity())
        m_slots.swap(scratch.slots);
}

CRestStemCollisionResolver::TScratch& CRestStemCollisionResolver::Scratch() {
    // One scratch per thread lets resolvers on different threads work without a lock.
    thread_local TScratch scratch;
    return scratch;
}

void CRestStemCollisionResolver::Resolve() {
    if (!CollectVoices() || !BuildRowTable())
        return;
    // Earlier voices claim their rows first and later ones yield to them, so the display order
    // decides which voice stays at the left.
    for (const TVoice& voice : m_voices) {
        if (voice.chord)
            PlaceChord(*voice.chord);
        else
            PlaceRest(*voice.chunk);
    }
    // Accidentals stand against final head offsets, so they are collected only after the last
    // voice has been placed.
    CollectAccidentals();
    if (m_slots.empty())
        return;
    OrderAccidentals();
    PlaceAccidentals();
    StoreAccidentalOffsets();
}

bool CRestStemCollisionResolver::CollectVoices() {
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (CDurationChunk* voice = m_event.GetVoiceChunk(slot)) {
            // The reset comes before any early exit of Resolve, so offsets from an earlier run do
            // not survive when no table can be built.
            voice->SetHorizontalShift(0);
            m_voices.push_back({voice, dynamic_cast<CStemChunk*>(voice)});
        }
    }
    // A stable sort leaves voices with equal order keys in slot order, so the same event gives the
    // same layout each time.
    SmallStableSort(m_voices,
                    [](const TVoice& a, const TVoice& b) { return a.chunk->GetOrderKey() < b.chunk->GetOrderKey(); });
    return !m_voices.empty();
}

bool CRestStemCollisionResolver::BuildRowTable() {
    std::int32_t highest = 0;
    std::optional<std::int32_t> lowest;
    for (const TVoice& voice : m_voices) {
        if (voice.chord && voice.chord->GetNotes().empty())
            return false;
        // Since the search starts at 0, an event with no row above 0 leaves this at 0 and is
        // refused below.
        highest = std::max(highest, TopRow(*voice.chunk));
        lowest = std::min(lowest.value_or(INT32_MAX), BottomRow(*voice.chunk));
    }
    if (highest == 0 || !lowest || *lowest == highest)
        return false;
    // Voices from row 0x88000 to 0x88008 give a table from 0x87FFB up to but not including
    // 0x8800D, which is 18 entries.
    m_highestRow = std::clamp(Add(highest, kSpareRows), kLowestTableRow, kHighestTableRow);
    m_lowestRow = std::clamp(Add(*lowest, -kSpareRows), kLowestTableRow, kHighestTableRow);
    // An event that lies wholly beyond one table limit has both ends clamped to that limit, which
    // leaves no rows and ends the run.
    if (m_highestRow <= m_lowestRow)
        return false;
    m_rows.assign(static_cast<std::size_t>(m_highestRow - m_lowestRow), RowEntry{});
    return true;
}

CRestStemCollisionResolver::RowEntry* CRestStemCollisionResolver::Row(std::int32_t row) {
    if (row < m_lowestRow || row >= m_highestRow)
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row - m_lowestRow)];
}

// In a table of only a few rows the lower bound wins and may lie past the top; Row then answers
// null and Fill writes nothing.
std::int32_t CRestStemCollisionResolver::ClampRow(std::int32_t row) const {
    return std::max(std::min(row, m_highestRow - 2), m_lowestRow + 2);
}

// Extents are overwritten, not merged, so callers must write the wider part last. Clearing the
// owner means a head can be shared only until something else takes its row.
void CRestStemCollisionResolver::Fill(std::int32_t from, std::int32_t to, std::int32_t extent) {
    for (std::int32_t r = std::max(from, m_lowestRow); r <= to && r < m_highestRow; ++r) {
        RowEntry* entry = Row(r);
        entry->extent = extent;
        entry->owner = nullptr;
    }
}

void CRestStemCollisionResolver::PlaceRest(CDurationChunk& rest) {
    // One more row on each side is tested and taken, which keeps a free row between the rest and
    // its neighbours. If the largest extent there is 5 and the rest is 4 wide, it shifts by 5 and
    // the rows end at 9.
    const std::int32_t from = ClampRow(Add(BottomRow(rest), -1));
    const std::int32_t to = ClampRow(Add(TopRow(rest), 1));
    std::int32_t offset = 0;
    for (std::int32_t r = from; r <= to; ++r) {
        if (const RowEntry* entry = Row(r))
            offset = std::max(offset, entry->extent);
    }
    rest.SetHorizontalShift(offset);
    Fill(from, to, Add(offset, CRestChunk::GetCodeWidthUnits(rest.GetDurationCode())));
}

void CRestStemCollisionResolver::PlaceChord(CStemChunk& chord) {
    const std::int32_t from = ClampRow(BottomRow(chord));
    const std::int32_t to = ClampRow(Add(TopRow(chord), 1));
    const std::vector<CNoteChunk*>& notes = chord.GetNotes();

    // The heads left of the stem move right past what stands on their rows, unless the first of them can share
    // the head already there.
    std::int32_t e = 0;
    // Both flags follow the heads from low to high: shared says that the last head handled could
    // share, counted that some head has already claimed its own place.
    bool shared = false;
    bool counted = false;
    for (const CNoteChunk* note : notes) {
        const RowEntry* entry = IsLeftOfStem(*note) ? Row(note->GetPitch()) : nullptr;
        if (!entry)
            continue;
        // A head that can share ignores the extent of its row, since that extent belongs to the
        // very head it will sit on. After one head has been counted, later ones no longer get this
        // choice.
        if (!counted && entry->owner && entry->owner->CanShareHead(*note)) {
            shared = true;
            continue;
        }
        // A free row counts too: with extent 0 it adds no offset but still ends the sharing,
        // because the chord now has a head of its own to place.
        e = std::max(e, entry->extent);
        shared = false;
        counted = true;
    }

    // The stem and the heads right of it move past the rest of the chord's span; a shared head costs one unit.
    const std::int32_t f = HasSecondColumn(chord) ? kSecondColumnUnits : 0;
    // Rows with a head right of the stem are left out of the span test below, so what stands on
    // them does not push the chord.
    const auto hasRightHeadOn = [&notes](std::int32_t row) {
        return std::any_of(notes.begin(), notes.end(),
                           [row](const CNoteChunk* note) { return !IsLeftOfStem(*note) && note->GetPitch() == row; });
    };
    for (std::int32_t r = from; r <= to; ++r) {
        const RowEntry* entry = Row(r);
        if (!entry || entry->extent == 0 || entry->extent <= e + f || hasRightHeadOn(r))
            continue;
        // The stem stands f units right of the chord's offset, so the chord moves by that much
        // less: with f 4 and an extent of 7 it moves to 3, and the stem clears the row at 7.
        e = std::max(e, entry->extent - f);
        if (shared) {
            // The extra unit is added once, at the first row that pushes a sharing chord.
            e += 1;
            shared = false;
        }
    }
    chord.SetHorizontalShift(e);

    // The stem's narrow extent is written first over the whole span, then the heads widen their
    // own rows; the other order would erase the heads.
    Fill(from, to, e + f + 1);
    for (const CNoteChunk* note : notes) {
        const std::int32_t r = note->GetPitch();
        RowEntry* entry = IsLeftOfStem(*note) ? nullptr : Row(r);
        if (!entry)
            continue;
        // A head takes the rows directly above and below it as well. The owner is set after the
        // fill, which clears it, and a next head one row higher clears the owner of this one
        // again.
        Fill(r - 1, r + 1, e + f + kHeadUnits);
        entry->owner = note;
    }

    // An unbeamed flag takes the rows beside the stem end.
    if (chord.GetDurationCode() < CDurationChunk::kEighth || chord.IsInBeam())
        return;
    // Two codes beyond an eighth give n 1, a reach of 7 rows or 1792 position units.
    const std::int32_t n = (chord.GetDurationCode() - CDurationChunk::kEighth) / 2;
    // The reach is 64-bit because a chord's stem end may be clamped to the 32-bit limits, where
    // adding the reach would overflow.
    const std::int64_t reach = std::int64_t{kFlagRows + n} * kStep;
    const bool down = chord.IsStemDown();
    const std::int64_t tip = down ? chord.GetBottomY(true) : chord.GetTopY(true);
    const std::int64_t lower = down ? tip : tip - reach;
    const std::int64_t upper = down ? tip + reach : tip;
    // Both end rows are left out: an eighth with its upward stem end at row 0x8800B takes rows
    // 0x88006 to 0x8800A.
    std::int64_t lo = (lower >> 8) + 1;
    std::int64_t hi = (upper >> 8) - 1;
    // The first note is the lowest, so a downward flag ends below it and the entry of that head's
    // row, with its owner, stays as written above.
    if (down && !notes.empty())
        hi = std::min<std::int64_t>(hi, std::int64_t{notes.front()->GetPitch()} - 1);
    lo = std::min<std::int64_t>(lo, m_highestRow - 1);
    hi = std::min<std::int64_t>(hi, m_highestRow - 1);
    const auto first = static_cast<std::int32_t>(std::max<std::int64_t>(m_lowestRow + 1, lo));
    const auto last = static_cast<std::int32_t>(std::max<std::int64_t>(m_lowestRow + 1, hi));
    Fill(first, last, e + f + kFlagUnits);
}

void CRestStemCollisionResolver::CollectAccidentals() {
    for (const TVoice& voice : m_voices) {
        const CStemChunk* chord = voice.chord;
        if (!chord)
            continue;
        for (const CNoteChunk* note : chord->GetNotes()) {
            if (note->GetAccidental() == 0)
                continue;
            const CNoteChunk::TAccidentalMetrics metrics = CNoteChunk::GetAccidentalMetrics(note->GetAccidental());
            AccidentalSlot slot;
            slot.row = note->GetPitch();
            slot.headOffset = HeadOffset(*note, *chord);
            slot.above = metrics.above;
            slot.below = metrics.below;
            slot.width = metrics.width;
            slot.headRightOfStem = !IsLeftOfStem(*note);
            AddAccidental(slot);
        }
    }
}

// Notes on one row share one slot, which keeps the smallest head offset and the largest extents,
// so the shared column suits them all. Merging offsets 0 and 4 keeps 0. The side of the stem stays
// that of the first note.
void CRestStemCollisionResolver::AddAccidental(const AccidentalSlot& slot) {
    const auto same =
        std::find_if(m_slots.begin(), m_slots.end(), [&slot](const AccidentalSlot& s) { return s.row == slot.row; });
    if (same == m_slots.end()) {
        m_slots.push_back(slot);
        return;
    }
    same->headOffset = std::min(same->headOffset, slot.headOffset);
    same->above = std::max(same->above, slot.above);
    same->below = std::max(same->below, slot.below);
    same->width = std::max(same->width, slot.width);
}

void CRestStemCollisionResolver::OrderAccidentals() {
    // Accidentals of the rightmost heads come first, then those of heads right of the stem, then
    // higher rows. Those placed first end up nearest the heads.
    SmallStableSort(m_slots, [](const AccidentalSlot& a, const AccidentalSlot& b) {
        if (a.headOffset != b.headOffset)
            return a.headOffset > b.headOffset;
        if (a.headRightOfStem != b.headRightOfStem)
            return a.headRightOfStem;
        return a.row > b.row;
    });
    // Each pass is one column of accidentals from the top down; a slot that would touch the one above it in
    // the column waits for a later pass. Every pass places at least its first waiting slot.
    std::int32_t order = 0;
    bool waiting = true;
    while (waiting) {
        waiting = false;
        std::optional<std::int32_t> last;
        std::int32_t lastBelow = 0;
        for (AccidentalSlot& slot : m_slots) {
            if (slot.placed)
                continue;
            // With the last accidental on row 0x8800A reaching 3 down and this one reaching 3 up,
            // row 0x88005 still fits and row 0x88006 waits for a later pass.
            const bool fits = !last || std::int64_t{*last} - slot.above - lastBelow + 1 >= std::int64_t{slot.row};
            if (!fits) {
                waiting = true;
                continue;
            }
            slot.order = order++;
            slot.placed = true;
            last = slot.row;
            lastBelow = slot.below;
        }
    }
    SmallStableSort(m_slots, [](const AccidentalSlot& a, const AccidentalSlot& b) { return a.order < b.order; });
}

void CRestStemCollisionResolver::PlaceAccidentals() {
    // The flag is used afresh: from here it marks slots whose right edge is known, and LeftLimit
    // passes over the others.
    for (AccidentalSlot& slot : m_slots)
        slot.placed = false;
    for (AccidentalSlot& slot : m_slots) {
        std::int32_t edge = INT32_MAX;
        // The smallest limit over the rows the accidental covers decides its edge, so one far-left
        // head or accidental moves the whole sign.
        for (std::int64_t r = std::int64_t{slot.row} - slot.below; r <= std::int64_t{slot.row} + slot.above - 1; ++r)
            edge = std::min(edge, LeftLimit(static_cast<std::int32_t>(r)));
        // A byte that is no accidental has no extent; it stands against its own head rather than at infinity.
        slot.rightEdge = edge == INT32_MAX ? slot.headOffset : edge;
        slot.placed = true;
    }
}

// Gives the leftmost thing on a row, or INT32_MAX when the row is empty. Accidentals already
// placed count too, which is how later ones move into columns further left.
std::int32_t CRestStemCollisionResolver::LeftLimit(std::int32_t row) const {
    std::int32_t limit = INT32_MAX;
    for (const TVoice& voice : m_voices) {
        if (TopRow(*voice.chunk) < row || BottomRow(*voice.chunk) > row)
            continue;
        const std::int32_t offset = voice.chunk->GetHorizontalShift();
        const CStemChunk* chord = voice.chord;
        if (!chord || !HasSecondColumn(*chord)) {
            limit = std::min(limit, offset);
            continue;
        }
        // On a row without a head, such a chord shows only its stem, one column right of its
        // offset. At offset 2 the limit is 6, and a head left of the stem on this row lowers it to
        // 2.
        limit = std::min(limit, offset + kSecondColumnUnits);
        for (const CNoteChunk* note : chord->GetNotes()) {
            if (note->GetPitch() == row)
                limit = std::min(limit, HeadOffset(*note, *chord));
        }
    }
    for (const AccidentalSlot& slot : m_slots) {
        // Both bounds are exclusive, so accidentals that merely meet at the edge of their extents
        // do not push each other.
        if (slot.placed && std::int64_t{slot.row} - slot.below < row && row < std::int64_t{slot.row} + slot.above)
            limit = std::min(limit, Add(slot.rightEdge, -slot.width));
    }
    return limit;
}

void CRestStemCollisionResolver::StoreAccidentalOffsets() {
    for (const TVoice& voice : m_voices) {
        CStemChunk* chord = voice.chord;
        if (!chord)
            continue;
        for (CNoteChunk* note : chord->GetNotes()) {
            if (note->GetAccidental() == 0)
                continue;
            // Slots were merged by row, so notes of different chords on the same row get the same
            // column.
            const auto slot = std::find_if(m_slots.begin(), m_slots.end(),
                                           [note](const AccidentalSlot& s) { return s.row == note->GetPitch(); });
            if (slot != m_slots.end())
                note->SetAccidentalColumn(Add(slot->rightEdge, -1));
        }
    }
}

}  // namespace corv
