/*
 * Integers, strings, blobs and id lists are appended to one growing byte buffer, whose used part
 * ends at m_size. Reserve runs before bytes are added, and PutReversed lays out integers,
 * including a record's length once EndChunk knows it. The first error sticks in m_errorId: later
 * writes may still add bytes, but SaveToFile then refuses. Callers bracket a record's fields with
 * BeginChunk and EndChunk.
 */
#include "base/CDizWriteStream.h"

#include <cassert>
#include <limits>

#include "base/CDizReadStream.h"
#include "base/DizFormat.h"
#include "base/StringTable.h"
#include "platform/CodePage.h"
#include "platform/FileIo.h"

namespace corv {

// The vector is sized, not just reserved, because its size serves as the capacity. It must start
// above zero, since Reserve grows it by doubling.
CDizWriteStream::CDizWriteStream(std::string path) : m_bytes(kInitialCapacity), m_path(std::move(path)) {}

// Keeps the first error, so a follow-up failure can't hide the cause.
void CDizWriteStream::Fail(int errorId) {
    if (m_errorId == 0)
        m_errorId = errorId;
}

bool CDizWriteStream::Reserve(int n) {
    // The buffer doubles as soon as the write would reach the capacity, so the size stays below it.
    if (static_cast<std::int64_t>(m_size) + n < static_cast<std::int64_t>(m_bytes.size()))
        return true;
    std::int64_t capacity = static_cast<std::int64_t>(m_bytes.size());
    // Computed in 64 bits so that doubling can't overflow int. With 102399 bytes used, one more
    // byte reaches 102400 and the buffer grows to 204800.
    while (static_cast<std::int64_t>(m_size) + n >= capacity)
        capacity *= 2;
    if (capacity > std::numeric_limits<int>::max()) {
        Fail(kStrDocumentTooLarge);
        return false;
    }
    m_bytes.resize(static_cast<std::size_t>(capacity));
    return true;
}

// Fills from the last byte backwards, taking the low byte each time: 585 (0x0249) in 2 bytes puts
// 0x49 at offset + 1, then 0x02 at offset.
void CDizWriteStream::PutReversed(std::uint32_t value, int offset, int n) {
    assert(offset >= 0 && offset + n <= m_size && "PutReversed outside what was written");
    for (int i = n - 1; i >= 0; --i) {
        m_bytes[offset + i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

void CDizWriteStream::WriteBE(std::uint32_t value, int n) {
    assert((n == 1 || n == 2 || n == 4) && "integers are 1, 2 or 4 bytes");
    if (!Reserve(n))
        return;
    // The size grows first because PutReversed asserts that its range lies within m_size.
    m_size += n;
    PutReversed(value, m_size - n, n);
}

void CDizWriteStream::BeginChunk(TKindCode kind, std::uint32_t id) {
    assert(m_recordStart < 0 && "records never nest");
    m_recordStart = m_size;
    WriteBE(kind, 4);
    WriteBE(0, 2);
    WriteBE(id, 4);
}

void CDizWriteStream::EndChunk() {
    assert(m_recordStart >= 0 && "EndChunk without BeginChunk");
    if (m_recordStart < 0)
        return;
    // The length counts from the kind field, so the 10 header bytes are included: a record with
    // one 4-byte field stores 14.
    const int length = m_size - m_recordStart;
    if (length > kDizMaxLength)
        Fail(kStrFieldTooLong);
    else if (m_recordStart + kDizRecordHeaderSize <= m_size)
        PutReversed(static_cast<std::uint32_t>(length), m_recordStart + 4, 2);
    m_recordStart = -1;
}

void CDizWriteStream::WriteHeader() {
    WriteBE(kDizMagic, 4);
    WriteBE(kDizVersion, 2);
}

void CDizWriteStream::WriteLength(std::size_t length) {
    if (length > static_cast<std::size_t>(kDizMaxLength)) {
        Fail(kStrFieldTooLong);
        WriteBE(0, 2);  // keeps the bytes well-formed; the failed stream is never saved
        return;
    }
    WriteBE(static_cast<std::uint32_t>(length), 2);
}

void CDizWriteStream::WriteStringBytes(const char* bytes, std::size_t length, int code) {
    WriteBE(static_cast<std::uint32_t>(code), 1);
    WriteLength(length);
    // WriteLength doesn't report a refusal, so the limit is tested again here; otherwise the bytes
    // would follow a stored length of 0.
    if (length > static_cast<std::size_t>(kDizMaxLength) || !Reserve(static_cast<int>(length)))
        return;
    std::copy(bytes, bytes + length, m_bytes.begin() + m_size);
    m_size += static_cast<int>(length);
}

void CDizWriteStream::WriteString(std::string_view text, int code) {
    if (code == kTextCodeUtf8) {
        WriteStringBytes(text.data(), text.size(), kTextCodeUtf8);
        return;
    }
    std::string utf8;
    ConvertToUtf8(text, code, utf8);
    WriteStringBytes(utf8.data(), utf8.size(), kTextCodeUtf8);
}

void CDizWriteStream::WriteBlob(const std::uint8_t* bytes, std::size_t length) {
    WriteLength(length);
    if (length > static_cast<std::size_t>(kDizMaxLength) || !Reserve(static_cast<int>(length)))
        return;
    std::copy(bytes, bytes + length, m_bytes.begin() + m_size);
    m_size += static_cast<int>(length);
}

void CDizWriteStream::WriteIdList(std::span<const std::uint32_t> ids) {
    WriteLength(ids.size());
    if (ids.size() > static_cast<std::size_t>(kDizMaxLength))
        return;
    // The stored length counts ids, not bytes: three ids take 2 + 12 bytes.
    for (std::uint32_t id : ids)
        WriteBE(id, 4);
}

bool CDizWriteStream::SaveToFile(std::string* error) const {
    if (Failed()) {
        if (error)
            *error = std::string(GetString(m_errorId));
        return false;
    }
    return WriteFileAtomically(m_path, Bytes(), error);
}

int CDizWriteStream::CopyTo(CDizReadStream& reader) const {
    reader.TakeBytes(std::vector<std::uint8_t>(m_bytes.begin(), m_bytes.begin() + m_size));
    return m_size;
}

}  // namespace corv
