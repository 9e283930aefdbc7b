#pragma once
// Builds a DIZ document or fragment in memory: big-endian integers, records framed by kind, length and id,
// coded strings, blobs. The document save writes it to disk in one go; the clipboard and part cloning hand
// the bytes to a CDizReadStream instead.
//
// Lengths in the format are 16-bit. A value that does not fit is never written wrapped: the stream records
// the failure (Failed(), ErrorId()) and SaveToFile refuses to write, so the user gets a clear error instead
// of a file that loads wrong.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/KindCode.h"

namespace corv {

class CDizReadStream;

class CDizWriteStream {
public:
    static constexpr int kInitialCapacity = 102400;

    explicit CDizWriteStream(std::string path = {});

    // Appends the n (1, 2 or 4) low-order bytes of value, most significant first.
    void WriteBE(std::uint32_t value, int n);
    // Stores the n low-order bytes of value at offset, most significant first (inside what was written).
    void PutReversed(std::uint32_t value, int offset, int n);

    // Opens a record: kind, a length placeholder and the object id. Records never nest.
    void BeginChunk(TKindCode kind, std::uint32_t id);
    // Closes the open record by storing its length.
    void EndChunk();
    // Magic "DIZ " and version 585; only a whole document starts with it.
    void WriteHeader();

    // A string: code byte, 16-bit length, bytes. Text given in another code than 3 is stored as UTF-8.
    void WriteStringBytes(const char* bytes, std::size_t length, int code);
    void WriteString(std::string_view text, int code);
    // 16-bit length and the bytes, no code byte.
    void WriteBlob(const std::uint8_t* bytes, std::size_t length);
    // 16-bit count and that many 4-byte ids.
    void WriteIdList(std::span<const std::uint32_t> ids);

    // Writes the bytes to the path (safely: temporary file, then rename). False, with the reason in
    // `error`, when the stream failed earlier or the file can't be written; the old file then stays.
    bool SaveToFile(std::string* error = nullptr) const;
    // Gives the reader a copy of the bytes (no header needed) and answers the size.
    int CopyTo(CDizReadStream& reader) const;

    std::span<const std::uint8_t> Bytes() const { return {m_bytes.data(), static_cast<std::size_t>(m_size)}; }
    int Size() const { return m_size; }
    int Capacity() const { return static_cast<int>(m_bytes.size()); }
    const std::string& GetPath() const { return m_path; }
    bool IsRecordOpen() const { return m_recordStart >= 0; }

    // Set when something could not be written as asked (an over-long length, a document past 2 GB).
    bool Failed() const { return m_errorId != 0; }
    // String-table id of the first failure, 0 when none.
    int ErrorId() const { return m_errorId; }

private:
    // Makes room for n more bytes, doubling the buffer; false (and failed) when it would pass 2 GB.
    bool Reserve(int n);
    void Fail(int errorId);
    void WriteLength(std::size_t length);

    std::vector<std::uint8_t> m_bytes;  // m_bytes.size() is the capacity
    int m_size = 0;
    int m_recordStart = -1;
    std::string m_path;
    int m_errorId = 0;
};

}  // namespace corv
