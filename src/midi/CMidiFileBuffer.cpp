/*
 * Holds a MIDI file as bytes with one cursor shared by reads and writes, and loads or saves it as
 * a whole. The size of m_data is the capacity, m_length marks the valid bytes, and the cursor
 * stays within them. Reads move the cursor only when enough bytes remain. The write methods end in
 * WriteBytes, which has Reserve extend the valid length where needed and then copies at the
 * cursor, so writing in the middle replaces bytes and does not insert.
 */
#include "midi/CMidiFileBuffer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "base/StringTable.h"

namespace corv {

CMidiFileBuffer::CMidiFileBuffer(std::string path) : m_path(std::move(path)) {}

CMidiFileBuffer::CMidiFileBuffer(std::size_t count, const std::uint8_t* bytes) {
    // A count of 0, a null source or a lack of memory leaves the buffer empty.
    if (count > 0 && bytes && SetLength(static_cast<std::int64_t>(count)))
        std::copy_n(bytes, count, m_data.begin());
    m_cursor = 0;
}

bool CMidiFileBuffer::SetMessage(int stringId) {
    m_message = std::string(GetString(stringId));
    return false;
}

bool CMidiFileBuffer::ReadFile() {
    std::error_code error;
    const auto size = std::filesystem::file_size(m_path, error);
    if (error || size > kMaxFileSize)
        return false;
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return false;
    std::vector<std::uint8_t> bytes;
    try {
        // The file is read into a local vector and moved into m_data only after a complete read,
        // so a failure leaves the buffer as it was.
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return false;
    m_data = std::move(bytes);
    m_length = m_data.size();
    // The cursor is not reset: a shorter file pulls it back to the end, a longer one leaves it
    // where it was.
    m_cursor = std::min(m_cursor, m_length);
    return true;
}

bool CMidiFileBuffer::WriteFile(bool truncate) {
    if (!truncate) {
        std::ofstream out(m_path, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(m_data.data()), static_cast<std::streamsize>(m_length));
        return static_cast<bool>(out.flush());
    }
    // The old file stays until the new one is complete.
    const std::string temporary = m_path + ".part";
    {
        // The inner scope closes the stream before the rename, which on Windows can fail while the
        // file is still open.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(m_data.data()), static_cast<std::streamsize>(m_length));
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, m_path, error);
    if (error) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool CMidiFileBuffer::SetLength(std::int64_t length) {
    // A length of 0 or less gives the array's memory up and also rewinds the cursor.
    if (length <= 0) {
        m_data = {};
        m_length = 0;
        m_cursor = 0;
        return true;
    }
    const auto wanted = static_cast<std::size_t>(length);
    const std::size_t capacity = m_data.size();
    // With a capacity of 100, lengths from 50 to 100 keep the array; 120 reallocates to 200, and
    // 30 to exactly 30.
    if (capacity >= wanted && wanted >= capacity / 2) {
        m_length = wanted;
        m_cursor = std::min(m_cursor, m_length);
        return true;
    }
    const std::size_t size = capacity >= wanted ? wanted : std::max(capacity * 2, wanted);
    try {
        std::vector<std::uint8_t> grown(size);
        std::copy_n(m_data.begin(), std::min(m_length, wanted), grown.begin());
        m_data = std::move(grown);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_length = wanted;
    m_cursor = std::min(m_cursor, m_length);
    return true;
}

bool CMidiFileBuffer::Reserve(std::size_t count) {
    // Room is counted from the cursor, and making it moves the valid end: with the cursor at 10,
    // 12 valid bytes and a count of 4, the length becomes 14.
    if (GetRemaining() < count && !SetLength(static_cast<std::int64_t>(m_cursor + count)))
        return false;
    return GetRemaining() >= count;
}

std::vector<std::uint8_t> CMidiFileBuffer::GetBytes() const {
    return {m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(m_length)};
}

bool CMidiFileBuffer::ReadByte(std::uint8_t& value) {
    if (GetRemaining() < 1)
        return false;
    value = m_data[m_cursor++];
    return true;
}

bool CMidiFileBuffer::ReadBytes(std::size_t count, std::uint8_t* destination) {
    if (GetRemaining() < count)
        return false;
    std::copy_n(m_data.begin() + static_cast<std::ptrdiff_t>(m_cursor), count, destination);
    m_cursor += count;
    return true;
}

std::optional<std::vector<std::uint8_t>> CMidiFileBuffer::ReadVector(std::int64_t count) {
    if (count < 0 || static_cast<std::uint64_t>(count) > GetRemaining())
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    // The result can be ignored because the count was checked against the remaining bytes above.
    ReadBytes(bytes.size(), bytes.data());
    return bytes;
}

std::string CMidiFileBuffer::ReadString(std::size_t count) {
    if (count == 0 || GetRemaining() < count)
        return {};
    std::string text(reinterpret_cast<const char*>(m_data.data() + m_cursor), count);
    m_cursor += count;
    return text;
}

std::uint16_t CMidiFileBuffer::ReadUInt16BE() {
    // A stored value of 0 looks the same as this failure, so a caller that must tell them apart
    // has to check GetRemaining first.
    if (GetRemaining() < 2)
        return 0;
    const auto value = static_cast<std::uint16_t>(m_data[m_cursor] << 8 | m_data[m_cursor + 1]);
    m_cursor += 2;
    return value;
}

std::uint32_t CMidiFileBuffer::ReadUInt32BE() {
    if (GetRemaining() < 4)
        return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | m_data[m_cursor++];
    return value;
}

std::uint32_t CMidiFileBuffer::ReadUInt32LE() {
    if (GetRemaining() < 4)
        return 0;
    std::uint32_t value = 0;
    // The first byte is the lowest: 01 00 00 00 gives 1 here, but 0x01000000 in ReadUInt32BE.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(m_data[m_cursor++]) << (8 * i);
    return value;
}

bool CMidiFileBuffer::ReadChunkHeader(std::uint32_t tag, std::uint32_t& length) {
    // Asking for all 8 bytes at once means the length read cannot fail after the tag has matched.
    if (GetRemaining() < 8)
        return false;
    const std::size_t start = m_cursor;
    if (ReadUInt32BE() != tag) {
        m_cursor = start;
        return false;
    }
    length = ReadUInt32BE();
    return true;
}

std::optional<std::uint32_t> CMidiFileBuffer::ReadVarLen() {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // The index looks ahead and the cursor moves only once the last byte is found. The bytes
        // 0x81 0x48 give 1 << 7 | 0x48, which is 200.
        if (m_cursor + i >= m_length)
            return std::nullopt;
        const std::uint8_t byte = m_data[m_cursor + i];
        value = value << 7 | (byte & 0x7Fu);
        if (!(byte & 0x80u)) {
            m_cursor += i + 1;
            return value;
        }
    }
    return std::nullopt;
}

bool CMidiFileBuffer::WriteByte(std::uint8_t value) {
    return WriteBytes(1, &value);
}

bool CMidiFileBuffer::WriteBytes(std::size_t count, const std::uint8_t* source) {
    // A count of 0 succeeds before the source is looked at, so an empty string or a null source
    // does no harm.
    if (count == 0)
        return true;
    if (!Reserve(count))
        return false;
    std::copy_n(source, count, m_data.begin() + static_cast<std::ptrdiff_t>(m_cursor));
    m_cursor += count;
    return true;
}

bool CMidiFileBuffer::WriteString(const std::string& text) {
    return WriteBytes(text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
}

bool CMidiFileBuffer::WriteUInt16BE(std::uint32_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    return WriteBytes(2, bytes);
}

bool CMidiFileBuffer::WriteUInt32BE(std::uint32_t value) {
    // Room for all four bytes is made first, so the second half cannot fail after the first has
    // been written.
    return Reserve(4) && WriteUInt16BE(value >> 16) && WriteUInt16BE(value & 0xFFFFu);
}

bool CMidiFileBuffer::WriteVarLen(std::int32_t value) {
    if (value < 128)
        return WriteByte(static_cast<std::uint8_t>(value & 0x7F));
    // A positive 32-bit signed value has at most 31 bits, which fit in five groups of 7.
    std::uint8_t bytes[5];
    int count = 0;
    auto rest = static_cast<std::uint32_t>(value);
    bytes[4] = static_cast<std::uint8_t>(rest & 0x7Fu);
    count = 1;
    rest >>= 7;
    // The groups are filled from the back: 200 puts 0x48 in bytes[4] and 0x81 in bytes[3], and the
    // two bytes from bytes + 3 are written.
    while (rest > 0) {
        bytes[4 - count] = static_cast<std::uint8_t>(0x80u | (rest & 0x7Fu));
        ++count;
        rest >>= 7;
    }
    return WriteBytes(static_cast<std::size_t>(count), bytes + 5 - count);
}

}  // namespace corv
