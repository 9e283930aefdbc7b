#pragma once
// One circular buffer of event records: the program puts at one end, the sequencer takes at the other. Going
// backward (scrubbing) the records are still taken in put order, since the program puts them in the order it
// wants them played. The engine's lock guards every buffer; the buffer itself does no locking.

#include <cstdint>
#include <vector>

#include "platform/TimerAbi.h"

namespace corv {

class CCircularBuffer {
public:
    explicit CCircularBuffer(std::uint32_t capacity);

    bool IsFull() const { return m_count == m_records.size(); }
    bool IsEmpty() const { return m_count == 0; }
    std::uint32_t Count() const { return m_count; }
    std::uint32_t Capacity() const { return static_cast<std::uint32_t>(m_records.size()); }
    // False when full.
    bool Put(const TTimerRecord& record);
    // The oldest record, or null when empty.
    const TTimerRecord* Peek() const;
    bool Take(TTimerRecord& record);
    void Clear();
    std::int32_t LastPutTick() const { return m_lastPutTick; }
    int Direction() const { return m_direction; }
    void SetDirection(int direction) { m_direction = direction < 0 ? -1 : 1; }

private:
    std::vector<TTimerRecord> m_records;
    std::uint32_t m_first = 0;
    std::uint32_t m_count = 0;
    std::int32_t m_lastPutTick = 0;
    int m_direction = 1;
};

}  // namespace corv
