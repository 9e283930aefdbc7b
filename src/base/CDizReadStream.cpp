#include "base/CDizReadStream.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"
#include "platform/CodePage.h"
#include "platform/FileIo.h"

namespace corv {

CDizReadStream::CDizReadStream(std::string path, IDizDocument* document)
    : m_path(std::move(path)), m_document(document) {
    InitDrumKeyMaps(m_drumKeyMaps);
}

CDizReadStream::CDizReadStream(const CDizWriteStream& writer, IDizDocument* document)
    : m_document(document), m_magic(kDizMagic), m_version(kDizVersion) {
    InitDrumKeyMaps(m_drumKeyMaps);
    writer.CopyTo(*this);
}

CDizReadStream::CDizReadStream(std::vector<std::uint8_t> bytes, IDizDocument* document)
    : m_bytes(std::move(bytes)), m_document(document) {
    InitDrumKeyMaps(m_drumKeyMaps);
}

bool CDizReadStream::LoadFile(std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(m_path, bytes, error))
        return false;
    TakeBytes(std::move(bytes));
    return true;
}

void CDizReadStream::TakeBytes(std::vector<std::uint8_t> bytes) {
    m_bytes = std::move(bytes);
    m_position = 0;
    m_damaged = false;
}

void CDizReadStream::ReleaseBytes() {
    std::vector<std::uint8_t>().swap(m_bytes);
    m_position = 0;
}

bool CDizReadStream::Have(int n) {
    if (n >= 0 && n <= Size() - m_position)
        return true;
    m_damaged = true;
    m_position = Size();
    return false;
}

void CDizReadStream::SetPosition(int position) {
    m_position = std::clamp(position, 0, Size());
}

void CDizReadStream::ReadHeader() {
    m_magic = ReadBE(4);
    m_version = static_cast<std::uint16_t>(ReadBE(2));
}

std::uint32_t CDizReadStream::ReadBE(int n) {
    assert((n == 1 || n == 2 || n == 4) && "integers are 1, 2 or 4 bytes");
    if (!Have(n))
        return 0;
    // A document's load reads millions of these: the widths the format has are put together directly.
    const std::uint8_t* const bytes = m_bytes.data() + m_position;
    std::uint32_t value = 0;
    switch (n) {
        case 1:
            value = bytes[0];
            break;
        case 2:
            value = (std::uint32_t{bytes[0]} << 8) | bytes[1];
            break;
        case 4:
            value = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
                    bytes[3];
            break;
        default:
            for (int i = 0; i < n; ++i)
                value = (value << 8) | bytes[i];
            break;
    }
    m_position += n;
    return value;
}

void CDizReadStream::ReadBytes(void* destination, int n) {
    if (n <= 0)
        return;
    if (!Have(n)) {
        std::memset(destination, 0, static_cast<std::size_t>(n));
        return;
    }
    std::memcpy(destination, m_bytes.data() + m_position, static_cast<std::size_t>(n));
    m_position += n;
}

std::string CDizReadStream::ReadString(int wantedCode) {
    const int code = m_version >= kDizFirstCodedTextVersion ? static_cast<int>(ReadBE(1)) : kTextCodeWindows1252;
    const int length = static_cast<int>(ReadBE(2));
    if (!Have(length))
        return {};
    std::string stored(reinterpret_cast<const char*>(m_bytes.data() + m_position), static_cast<std::size_t>(length));
    m_position += length;
    if (code == wantedCode)
        return stored;
    std::string converted;
    ConvertStringCode(stored, code, converted, wantedCode);
    return converted;
}

void CDizReadStream::ReadStringToBuffer(char* field, int fieldSize, int wantedCode) {
    if (fieldSize <= 0)
        return;
    const int code = m_version >= kDizFirstCodedTextVersion ? static_cast<int>(ReadBE(1)) : kTextCodeWindows1252;
    const int length = static_cast<int>(ReadBE(2));
    std::memset(field, 0, static_cast<std::size_t>(fieldSize));
    if (!Have(length))
        return;
    // The last byte of the field is kept for the terminator, so a text that fills the field still ends.
    const int kept = std::min(length, fieldSize - 1);
    std::memcpy(field, m_bytes.data() + m_position, static_cast<std::size_t>(kept));
    m_position += length;
    if (code == wantedCode)
        return;
    std::string converted;
    ConvertStringCode(std::string_view(field, static_cast<std::size_t>(kept)), code, converted, wantedCode);
    if (converted.size() < static_cast<std::size_t>(fieldSize)) {
        std::memset(field, 0, static_cast<std::size_t>(fieldSize));
        std::memcpy(field, converted.data(), converted.size());
    }
}

int CDizReadStream::ReadBlob(std::uint8_t* destination, int capacity) {
    const int length = static_cast<int>(ReadBE(2));
    if (!Have(length))
        return 0;
    const int kept = std::min(length, std::max(capacity, 0));
    if (kept > 0)
        std::memcpy(destination, m_bytes.data() + m_position, static_cast<std::size_t>(kept));
    if (kept < length)
        m_damaged = true;
    m_position += length;
    return length;
}

int CDizReadStream::ReadIdCount() {
    const int count = static_cast<int>(ReadBE(2));
    return Have(count * 4) ? count : 0;
}

void CDizReadStream::ReadIdList(std::vector<std::uint32_t>& ids) {
    const int count = ReadIdCount();
    ids.resize(static_cast<std::size_t>(count));
    for (auto& id : ids)
        id = ReadBE(4);
}

void CDizReadStream::ReadByteVector(std::vector<std::uint8_t>& bytes) {
    const int length = static_cast<int>(ReadBE(2));
    bytes.clear();
    if (!Have(length))
        return;
    bytes.assign(m_bytes.begin() + m_position, m_bytes.begin() + m_position + length);
    m_position += length;
}

bool CDizReadStream::BeginRecord(TDizRecord& record) {
    if (AtEnd())
        return false;
    record.start = m_position;
    if (!Have(kDizRecordHeaderSize))
        return false;
    record.kind = ReadBE(4);
    record.length = static_cast<int>(ReadBE(2));
    record.id = ReadBE(4);
    return true;
}

void CDizReadStream::EndRecord(const TDizRecord& record) {
    int length = record.length;
    if (length < kDizRecordHeaderSize) {
        // Never written by a save; step over the header so the loop goes on instead of reading it again.
        m_damaged = true;
        length = kDizRecordHeaderSize;
    }
    if (length > Size() - record.start)
        m_damaged = true;
    SetPosition(record.start + std::min(length, Size() - record.start));
}

}  // namespace corv
