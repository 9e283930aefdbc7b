/*
 * Keeps a fixed ring of records: m_first is the oldest and the other stored ones follow it,
 * wrapping at the end, so Put and Take never shift a stored record.
 */
#include "timer/CCircularBuffer.h"

namespace corv {

// A capacity of 0 becomes 1, so the modulo in Put and Take never divides by zero.
CCircularBuffer::CCircularBuffer(std::uint32_t capacity) : m_records(capacity == 0 ? 1 : capacity) {}

bool CCircularBuffer::Put(const TTimerRecord& record) {
    if (IsFull())
        return false;
    m_records[(m_first + m_count) % m_records.size()] = record;
    ++m_count;
    m_lastPutTick = record.tick;
    return true;
}

const TTimerRecord* CCircularBuffer::Peek() const {
    return m_count == 0 ? nullptr : &m_records[m_first];
}

bool CCircularBuffer::Take(TTimerRecord& record) {
    if (m_count == 0)
        return false;
    record = m_records[m_first];
    m_first = (m_first + 1) % static_cast<std::uint32_t>(m_records.size());
    --m_count;
    return true;
}

void CCircularBuffer::Clear() {
    m_first = 0;
    m_count = 0;
}

}  // namespace corv
