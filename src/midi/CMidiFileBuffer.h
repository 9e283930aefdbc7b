#pragma once
// A whole Standard MIDI File in memory with one cursor: the reads and writes the file format needs (chunk
// tags, big-endian and little-endian integers, variable-length quantities, runs of bytes). The file reader and
// writer derive from it, and the events read their data bytes from it and append their bytes to it. Reads
// never pass the valid bytes: a read that needs more than remain fails and leaves the cursor where it was.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corv {

class CMidiFileBuffer {
public:
    // Files larger than this are refused before anything is allocated for them.
    static constexpr std::size_t kMaxFileSize = 64u << 20;

    explicit CMidiFileBuffer(std::string path = {});
    // A buffer holding a copy of the bytes, the cursor at the start.
    CMidiFileBuffer(std::size_t count, const std::uint8_t* bytes);
    virtual ~CMidiFileBuffer() = default;

    const std::string& GetPath() const { return m_path; }
    void SetPath(std::string path) { m_path = std::move(path); }
    // The text of the last error, empty when none was recorded.
    const std::string& GetMessage() const { return m_message; }
    // Records the string-table text; false, so that a failing step can return it directly.
    bool SetMessage(int stringId);
    void ClearMessage() { m_message.clear(); }

    // Reads the whole file at the path. False when it cannot be opened or read, or is larger than
    // kMaxFileSize, or memory runs out; the buffer is then unchanged.
    bool ReadFile();
    // Writes the valid bytes to the path, replacing the old file only once the new one is complete (truncate)
    // or appending to it. False when the file cannot be written.
    bool WriteFile(bool truncate);

    // Valid bytes and room. SetLength follows the growth policy: it keeps the array while the new length lies
    // between half the capacity and the capacity, else reallocates (doubling when it grows). False when memory
    // runs out (nothing changes then).
    bool SetLength(std::int64_t length);
    bool Reserve(std::size_t count);
    std::size_t GetLength() const { return m_length; }
    std::size_t GetCapacity() const { return m_data.size(); }
    const std::uint8_t* GetData() const { return m_data.data(); }
    std::vector<std::uint8_t> GetBytes() const;

    std::size_t GetOffset() const { return m_cursor; }
    // Clamped to the valid bytes.
    void SetOffset(std::size_t offset) { m_cursor = offset < m_length ? offset : m_length; }
    std::size_t GetRemaining() const { return m_length - m_cursor; }

    bool ReadByte(std::uint8_t& value);
    bool ReadBytes(std::size_t count, std::uint8_t* destination);
    // Empty (and no move) for a negative count or one larger than what remains, checked before allocating.
    std::optional<std::vector<std::uint8_t>> ReadVector(std::int64_t count);
    // Empty text and no move when count is 0 or more than remain.
    std::string ReadString(std::size_t count);
    // 0 and no move when fewer bytes remain.
    std::uint16_t ReadUInt16BE();
    std::uint32_t ReadUInt32BE();
    std::uint32_t ReadUInt32LE();
    // The tag as four ASCII letters, first letter in the top byte ("MThd" is 0x4D546864). False (and the cursor
    // back where it was) when fewer than 8 bytes remain or the tag differs.
    bool ReadChunkHeader(std::uint32_t tag, std::uint32_t& length);
    // A variable-length quantity of at most four bytes (28 bits). Empty (and no move) when the data ends inside
    // it or a fifth byte would be needed.
    std::optional<std::uint32_t> ReadVarLen();

    // Each makes room first and fails when it cannot.
    bool WriteByte(std::uint8_t value);
    bool WriteBytes(std::size_t count, const std::uint8_t* source);
    bool WriteString(const std::string& text);
    bool WriteUInt16BE(std::uint32_t value);
    bool WriteUInt32BE(std::uint32_t value);
    // A value below 128 (negative ones included) is one byte, value & 0x7F; larger ones are split into 7-bit
    // groups, most significant first, every byte but the last carrying 0x80.
    bool WriteVarLen(std::int32_t value);

    static constexpr std::uint32_t MakeTag(const char (&text)[5]) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
    }

private:
    std::vector<std::uint8_t> m_data;  // size() is the capacity
    std::size_t m_length = 0;
    std::size_t m_cursor = 0;
    std::string m_path;
    std::string m_message;
};

}  // namespace corv
