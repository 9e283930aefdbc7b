#pragma once
// Places the voices of one vertical event side by side where they overlap in height, and stacks the accidentals
// of its chords to the left without touching heads, stems, rests or each other. It writes a horizontal offset
// into every voice chunk and an accidental column into every note that shows an accidental, both in quarter head
// widths right of the event's own x.
//
// Made on the stack by CVerticalEventChunk::ResolveCollisions whenever the event's content changes; it keeps
// pointers into the event only while it runs. Its lists are taken from its thread's scratch and handed back when
// it goes, so resolving event after event (a load resolves every one) allocates nothing once they have grown.
//
// Rows are staff steps (a staff position shifted right by 8, with the staff flag: the own staff's bottom line is
// row 0x88000). The row table covers the event's height with five rows to spare, within 256 rows either side of
// that line; rows outside it are never read or written.

#include <cstdint>
#include <vector>

namespace corv {

class CDurationChunk;
class CNoteChunk;
class CStemChunk;
class CVerticalEventChunk;

class CRestStemCollisionResolver {
public:
    // The table's limits: 256 rows either side of the own staff's bottom line.
    static constexpr std::int32_t kLowestTableRow = 0x87F00;
    static constexpr std::int32_t kHighestTableRow = 0x88100;

    explicit CRestStemCollisionResolver(CVerticalEventChunk& event);
    ~CRestStemCollisionResolver();
    CRestStemCollisionResolver(const CRestStemCollisionResolver&) = delete;
    CRestStemCollisionResolver& operator=(const CRestStemCollisionResolver&) = delete;

    // Computes and stores every offset. Without voices, or when the table cannot be built (a chord without
    // notes, an event of no height), every voice keeps offset 0 and no accidental moves.
    void Resolve();

private:
    // A voice and, when it is a chord, the same chunk as one (asked once: the rows ask every voice again).
    struct TVoice {
        CDurationChunk* chunk = nullptr;
        CStemChunk* chord = nullptr;
    };
    struct RowEntry {
        const CNoteChunk* owner = nullptr;  // the head at the row's current right edge
        std::int32_t extent = 0;            // everything placed on the row ends before this; 0 free
    };
    struct AccidentalSlot {
        std::int32_t row = 0;
        bool placed = false;
        std::int32_t rightEdge = 0;
        std::int32_t order = 0;
        std::int32_t headOffset = 0;  // the leftmost head offset among the row's notes
        std::int32_t above = 0;
        std::int32_t below = 0;
        std::int32_t width = 0;
        bool headRightOfStem = false;
    };

    // The lists a resolver of this thread left behind, emptied but keeping their room.
    struct TScratch {
        std::vector<TVoice> voices;
        std::vector<RowEntry> rows;
        std::vector<AccidentalSlot> slots;
    };
    static TScratch& Scratch();

    bool CollectVoices();
    bool BuildRowTable();
    void PlaceChord(CStemChunk& chord);
    void PlaceRest(CDurationChunk& rest);
    void CollectAccidentals();
    void AddAccidental(const AccidentalSlot& slot);
    void OrderAccidentals();
    void PlaceAccidentals();
    std::int32_t LeftLimit(std::int32_t row) const;
    void StoreAccidentalOffsets();

    // The entry of a row, null outside the table.
    RowEntry* Row(std::int32_t row);
    // A row kept two rows inside the table for placement.
    std::int32_t ClampRow(std::int32_t row) const;
    // Every table row from..to gets the extent and no owner.
    void Fill(std::int32_t from, std::int32_t to, std::int32_t extent);

    std::vector<TVoice> m_voices;  // display order
    std::vector<RowEntry> m_rows;  // m_rows[r - m_lowestRow] for m_lowestRow <= r < m_highestRow
    std::vector<AccidentalSlot> m_slots;
    CVerticalEventChunk& m_event;
    std::int32_t m_lowestRow = 0;
    std::int32_t m_highestRow = 0;
};

}  // namespace corv
