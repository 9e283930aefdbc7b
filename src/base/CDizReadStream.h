#pragma once
// Reads a DIZ document or fragment: record readers take big-endian integers, coded strings, blobs and id lists
// from a read position anywhere in the data. The data is bytes in memory, or a file that LoadFile opens and
// reads in pieces: a window of the file around the position is held, and a read that leaves it fills it again
// from the file, so a long document's open does not hold the whole file while its objects are built.
//
// Reads are bounded: a read past the end yields zeros, leaves the position at the end and marks the stream
// damaged, so a truncated or corrupted file can never make a record reader leave the buffer. Loaders check
// IsDamaged() and report the file instead of loading part of it silently.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "base/DrumKeyMaps.h"
#include "base/KindCode.h"

namespace corv {

class CDizWriteStream;
class IDizDocument;

// The header of one record, as read by BeginRecord.
struct TDizRecord {
    TKindCode kind = 0;
    std::uint32_t id = 0;
    int start = 0;   // offset of the record's first byte
    int length = 0;  // as stored: the whole record, header included
};

class CDizReadStream {
public:
    // A stream over the file at path; LoadFile reads it.
    explicit CDizReadStream(std::string path = {}, IDizDocument* document = nullptr);
    // A stream over a copy of a writer's bytes: no header to read, magic "DIZ " and version 585 preset.
    explicit CDizReadStream(const CDizWriteStream& writer, IDizDocument* document = nullptr);
    // A stream over bytes already in memory; the header, if any, is still to be read.
    explicit CDizReadStream(std::vector<std::uint8_t> bytes, IDizDocument* document = nullptr);

    ~CDizReadStream();
    CDizReadStream(const CDizReadStream&) = delete;
    CDizReadStream& operator=(const CDizReadStream&) = delete;

    // Opens the file and reads its first piece; false (with the reason in `error`) when it can't be opened or
    // read. The data is then the file's bytes as its size was at the open; where a later piece can't be read
    // (the file shrank or failed since), the data ends there.
    bool LoadFile(std::string* error = nullptr);
    // Replaces the data with these bytes (used by CDizWriteStream::CopyTo); position 0, damage cleared.
    void TakeBytes(std::vector<std::uint8_t> bytes);
    // Frees the bytes and closes the file once a loader has read every record it needs, so that neither is held
    // through the steps that follow. The stream is then empty: position 0, every further read past the end
    // (zeros and damage); version, magic, damage and the drum maps stay as they were.
    void ReleaseBytes();

    // Magic (4) and version (2) from the current position.
    void ReadHeader();

    // The next n (1, 2 or 4) bytes as an unsigned big-endian integer.
    std::uint32_t ReadBE(int n) {
        // A document's load reads millions of these: one found in the window is put together here, where the
        // caller's constant width leaves one case; any other read is ReadBEOutside's.
        const int offset = m_position - m_windowStart;
        if ((n == 1 || n == 2 || n == 4) && offset >= 0 && n <= static_cast<int>(m_bytes.size()) - offset) {
            const std::uint8_t* const bytes = m_bytes.data() + offset;
            m_position += n;
            if (n == 1)
                return bytes[0];
            if (n == 2)
                return (std::uint32_t{bytes[0]} << 8) | bytes[1];
            return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
                   bytes[3];
        }
        return ReadBEOutside(n);
    }
    // The same, stored into an integer of the caller's type; the value wraps as a cast would, which is how
    // 16-bit signed fields are read.
    template <typename T>
    void ReadBE(T& destination, int n) {
        static_assert(std::is_integral_v<T>);
        destination = static_cast<T>(ReadBE(n));
    }
    // The next n bytes in file order.
    void ReadBytes(void* destination, int n);
    void ReadRaw(void* destination, int n) { ReadBytes(destination, n); }

    // A string (code byte from version 583 on, else code 1), converted to wantedCode.
    std::string ReadString(int wantedCode);
    // A string into a fixed character field of fieldSize bytes. Only what fits is kept, converted to
    // wantedCode when the converted text fits, and the field always ends with a NUL.
    void ReadStringToBuffer(char* field, int fieldSize, int wantedCode);
    // A blob into a buffer of `capacity` bytes; answers the stored length. A blob longer than the buffer
    // is damage: the buffer gets what fits and the stream is marked damaged.
    int ReadBlob(std::uint8_t* destination, int capacity);
    // 16-bit count and that many 4-byte ids.
    void ReadIdList(std::vector<std::uint32_t>& ids);
    // The 16-bit count of an id list, for a reader that takes its ids one by one with ReadBE(4) where they go,
    // without a list in between. A count whose ids run past the data is damage: the answer is then 0 and the
    // position is at the end, as ReadIdList leaves an empty list.
    int ReadIdCount();
    // 16-bit length and that many bytes.
    void ReadByteVector(std::vector<std::uint8_t>& bytes);

    // Record framing. BeginRecord reads a record header at the position; false at the end of the data (and
    // damaged when fewer than 10 bytes are left). EndRecord moves to the record's end whatever its body reader
    // consumed, never past the data; a length below 10 (never written) or past the data marks damage.
    bool BeginRecord(TDizRecord& record);
    void EndRecord(const TDizRecord& record);

    const std::string& GetPath() const { return m_path; }
    IDizDocument* GetDocument() const { return m_document; }
    int Size() const { return m_size; }
    int Position() const { return m_position; }
    // Moves the position, clamped to the data.
    void SetPosition(int position);
    bool AtEnd() const { return m_position >= Size(); }
    std::uint32_t GetMagic() const { return m_magic; }
    std::uint16_t GetVersion() const { return m_version; }
    // For fragments and tests that read records of a given version without a header.
    void SetVersion(std::uint16_t version) { m_version = version; }

    bool IsDamaged() const { return m_damaged; }
    void MarkDamaged() { m_damaged = true; }

    TDrumKeyMaps& DrumKeyMaps() { return m_drumKeyMaps; }

private:
    // ReadBE where the bytes are not in the window (or the width is another).
    std::uint32_t ReadBEOutside(int n);
    // True when n more bytes are there; otherwise marks damage and moves to the end.
    bool Have(int n);
    // The next n bytes, at hand in the window (filled from the file when they are not there); the position moves
    // past them. Null, with damage marked and the position at the end, when the data lacks them (also where the
    // file lost them since the open: the data then ends where the file does).
    const std::uint8_t* Take(int n);
    // Reads the window from the file: a piece, or n bytes when more, from the position. Where the file has
    // fewer bytes than it had at the open (it shrank or failed since), the data ends where the read ended.
    // False when the window holds fewer than n bytes.
    bool Fill(int n);
    void CloseFile();

    // The whole data, or the window of a file read in pieces: the bytes from m_windowStart on.
    std::vector<std::uint8_t> m_bytes;
    int m_windowStart = 0;
    int m_size = 0;   // the data's size
    int m_file = -1;  // the file read in pieces, or -1 when the data is in memory
    std::string m_path;
    int m_position = 0;
    IDizDocument* m_document = nullptr;
    std::uint32_t m_magic = 0;
    std::uint16_t m_version = 0;
    bool m_damaged = false;
    TDrumKeyMaps m_drumKeyMaps{};
};

}  // namespace corv
