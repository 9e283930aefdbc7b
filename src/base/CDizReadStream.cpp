/*
 * Reads big-endian data through one window of bytes, which is either the whole data or a piece of
 * an open file. The readers get their bytes from Take, which serves them from the window, or
 * checks the bounds with Have and refills with Fill. Position and size count from the start of the
 * data, and m_windowStart maps them to the window. A failed read marks damage that stays set, so a
 * loader can read on and check once. Loading comes first, then the header where there is one,
 * since the version decides how strings are stored.
 */
#include "base/CDizReadStream.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"
#include "platform/CodePage.h"
#include "platform/FileIo.h"

namespace corv {
namespace {

// A file is read in pieces of this size: small enough to stay in the processor's caches while the records in it
// are built, large enough that the reads cost little. A read longer than a piece gets a window of its own size.
constexpr int kWindowBytes = 64 * 1024;

}  // namespace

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
    : m_bytes(std::move(bytes)), m_size(static_cast<int>(m_bytes.size())), m_document(document) {
    InitDrumKeyMaps(m_drumKeyMaps);
}

CDizReadStream::~CDizReadStream() {
    CloseFile();
}

bool CDizReadStream::LoadFile(std::string* error) {
    std::uint64_t size = 0;
    const int file = OpenFileToRead(m_path, size, error);
    if (file < 0)
        return false;
    // Done only after the open succeeded, so a failed open leaves the earlier data in place. It
    // keeps the damage mark, which is therefore cleared separately below.
    ReleaseBytes();
    m_file = file;
    m_size = static_cast<int>(size);
    m_damaged = false;
    // The first piece is read here, so that a file that can't be read at all is reported as such.
    m_bytes.resize(static_cast<std::size_t>(std::min(m_size, kWindowBytes)));
    const std::int64_t got = ReadFileAt(m_file, 0, m_bytes.data(), m_bytes.size());
    if (got < 0) {
        // Saved first, because building the message may change errno.
        const int reason = errno;
        if (error)
            *error = "Cannot read \"" + m_path + "\": " + std::strerror(reason);
        ReleaseBytes();
        return false;
    }
    m_bytes.resize(static_cast<std::size_t>(got));
    if (got < std::min(m_size, kWindowBytes))
        m_size = static_cast<int>(got);  // the file shrank since its size was taken
    // Also true after a short first read: if 50000 bytes came of an expected 100000, the size is
    // now 50000 and the window holds it all.
    if (static_cast<int>(m_bytes.size()) == m_size)
        CloseFile();  // the whole data is at hand
    return true;
}

void CDizReadStream::TakeBytes(std::vector<std::uint8_t> bytes) {
    CloseFile();
    m_bytes = std::move(bytes);
    m_windowStart = 0;
    m_size = static_cast<int>(m_bytes.size());
    m_position = 0;
    m_damaged = false;
}

void CDizReadStream::ReleaseBytes() {
    CloseFile();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(m_bytes);
    m_windowStart = 0;
    m_size = 0;
    m_position = 0;
}

void CDizReadStream::CloseFile() {
    if (m_file >= 0)
        corv::CloseFile(m_file);
    m_file = -1;
}

bool CDizReadStream::Have(int n) {
    // Compared by subtraction, since position + n could overflow for a huge n. The position never
    // passes the size, so the difference isn't negative.
    if (n >= 0 && n <= Size() - m_position)
        return true;
    m_damaged = true;
    m_position = Size();
    return false;
}

bool CDizReadStream::Fill(int n) {
    if (m_file < 0)
        return false;
    // With 100000 bytes of data, position 65530 and n = 4, the window becomes the remaining 34470
    // bytes. Take has already checked that n bytes remain.
    const int length = std::min(std::max(n, kWindowBytes), m_size - m_position);
    // The buffer is reused, so a pointer from an earlier Take is no longer valid once the window
    // is refilled.
    m_bytes.resize(static_cast<std::size_t>(length));
    const std::int64_t got = ReadFileAt(m_file, static_cast<std::uint64_t>(m_position), m_bytes.data(), m_bytes.size());
    m_windowStart = m_position;
    m_bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    // The file ended or failed before the size it had at the open: the data ends where it could be read.
    if (got < length)
        m_size = m_position + static_cast<int>(m_bytes.size());
    return got >= n;
}

// The pointer is good only until the next read, which may refill the window. Callers copy what
// they need at once.
const std::uint8_t* CDizReadStream::Take(int n) {
    // The window lies inside the data, so bytes found in it are in the data.
    const int offset = m_position - m_windowStart;
    // The offset is negative when SetPosition went back before the window, and beyond its end when
    // it went forward; both lead to a refill.
    if (offset < 0 || n < 0 || n > static_cast<int>(m_bytes.size()) - offset) {
        if (!Have(n))
            return nullptr;
        static constexpr std::uint8_t kNothing = 0;
        // Null means failure to the callers, so an empty read outside the window answers a valid
        // address and leaves the file alone.
        if (n == 0)
            return &kNothing;
        if (!Fill(n)) {
            m_damaged = true;
            m_position = m_size;
            return nullptr;
        }
    }
    const std::uint8_t* bytes = m_bytes.data() + (m_position - m_windowStart);
    m_position += n;
    return bytes;
}

// Only the position changes; the window is refilled by the next read that needs it.
void CDizReadStream::SetPosition(int position) {
    m_position = std::clamp(position, 0, Size());
}

void CDizReadStream::ReadHeader() {
    m_magic = ReadBE(4);
    m_version = static_cast<std::uint16_t>(ReadBE(2));
}

std::uint32_t CDizReadStream::ReadBEOutside(int n) {
    assert((n == 1 || n == 2 || n == 4) && "integers are 1, 2 or 4 bytes");
    const std::uint8_t* const bytes = Take(n);
    if (!bytes)
        return 0;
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
        // Reached only where asserts are compiled out: other widths are put together byte by byte,
        // keeping the low 32 bits.
        default:
            for (int i = 0; i < n; ++i)
                value = (value << 8) | bytes[i];
            break;
    }
    return value;
}

void CDizReadStream::ReadBytes(void* destination, int n) {
    if (n <= 0)
        return;
    const std::uint8_t* bytes = Take(n);
    if (!bytes) {
        // The destination is zeroed whole, so a failed read leaves no partial or uninitialised
        // bytes.
        std::memset(destination, 0, static_cast<std::size_t>(n));
        return;
    }
    std::memcpy(destination, bytes, static_cast<std::size_t>(n));
}

std::string CDizReadStream::ReadString(int wantedCode) {
    const int code = m_version >= kDizFirstCodedTextVersion ? static_cast<int>(ReadBE(1)) : kTextCodeWindows1252;
    const int length = static_cast<int>(ReadBE(2));
    const std::uint8_t* bytes = Take(length);
    if (!bytes)
        return {};
    std::string stored(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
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
    // Cleared before the text is taken, so a failed read leaves an empty string.
    std::memset(field, 0, static_cast<std::size_t>(fieldSize));
    // Takes the full stored length even if the field is shorter, so the next read starts after the
    // text.
    const std::uint8_t* bytes = Take(length);
    if (!bytes)
        return;
    // The last byte of the field is kept for the terminator, so a text that fills the field still ends.
    const int kept = std::min(length, fieldSize - 1);
    std::memcpy(field, bytes, static_cast<std::size_t>(kept));
    if (code == wantedCode)
        return;
    std::string converted;
    ConvertStringCode(std::string_view(field, static_cast<std::size_t>(kept)), code, converted, wantedCode);
    // Strictly less keeps room for the NUL: a 32-byte field accepts up to 31 converted bytes. A
    // longer result is dropped and the field keeps the text in its stored code.
    if (converted.size() < static_cast<std::size_t>(fieldSize)) {
        std::memset(field, 0, static_cast<std::size_t>(fieldSize));
        std::memcpy(field, converted.data(), converted.size());
    }
}

// The answer can exceed what was copied: with 300 bytes stored and a capacity of 256, 256 are
// copied, 300 is returned and the position passes all 300. Callers must not use it as the count of
// bytes in the buffer.
int CDizReadStream::ReadBlob(std::uint8_t* destination, int capacity) {
    const int length = static_cast<int>(ReadBE(2));
    const std::uint8_t* bytes = Take(length);
    if (!bytes)
        return 0;
    const int kept = std::min(length, std::max(capacity, 0));
    if (kept > 0)
        std::memcpy(destination, bytes, static_cast<std::size_t>(kept));
    if (kept < length)
        m_damaged = true;
    return length;
}

int CDizReadStream::ReadIdCount() {
    const int count = static_cast<int>(ReadBE(2));
    // Have only checks and leaves the position at the first id. The largest count, 65535, needs
    // 262140 bytes, so the product fits an int.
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
    // Emptied before the read, so a failure doesn't leave the caller's old bytes.
    bytes.clear();
    const std::uint8_t* stored = Take(length);
    if (!stored)
        return;
    bytes.assign(stored, stored + length);
}

bool CDizReadStream::BeginRecord(TDizRecord& record) {
    if (AtEnd())
        return false;
    record.start = m_position;
    if (!Have(kDizRecordHeaderSize))
        return false;
    // The order is fixed by the format: kind 4, length 2 and id 4 make the 10 header bytes.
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
        // A stored length of 4 at offset 100 moves on to 110.
        length = kDizRecordHeaderSize;
    }
    if (length > Size() - record.start)
        m_damaged = true;
    // Counted from the record's start, not from the position: a 30-byte record at 100 ends at 130
    // whether its reader stopped early or ran over.
    SetPosition(record.start + std::min(length, Size() - record.start));
}

}  // namespace corv
