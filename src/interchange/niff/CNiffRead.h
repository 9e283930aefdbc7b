#pragma once
// Reads one NIFF file for the import: the whole file (as far as its RIFX size says) into one read-only image,
// the setup section indexed (information chunk, chunk length table, string table, part and font descriptions,
// INFO list), the data section indexed as pages, systems and staves with a rectangle each, and cursors with
// which the import walks pages, systems, staves, the chunks of a staff and the tags of a chunk.
//
// The reader never builds score objects and never changes the image. Before it hands out anything it checks
// that every list child, chunk, tag and fixed part lies inside its parent and the image, so that no walk can
// leave the image, whatever the file holds: a damaged file is refused with its code and message instead.
// Chunks and tags are named by their byte offset in the image (kNone: none).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corv {

struct TNiffRect32 {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct TNiffPage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t firstSystem = 0;
    std::int32_t systemCount = 0;
    std::int64_t list = -1;  // its LIST "page"
};

struct TNiffSystem {
    TNiffRect32 rect;
    std::int32_t page = 0;
    std::int32_t firstStaff = 0;
    std::int32_t staffCount = 0;
    std::int64_t list = -1;  // its LIST "syst"
};

struct TNiffStaff {
    TNiffRect32 rect;
    std::int32_t system = 0;
    std::uint8_t lines = 5;
    std::int16_t id = -1;
    std::int64_t list = -1;  // its LIST "staf"
};

// What refused a file: the code (-1 to -7), the message id and the message text for the user.
struct TNiffReadError {
    int code = 0;
    int messageId = 0;
    std::string text;
};

class CNiffRead {
public:
    static constexpr std::int64_t kNone = -1;
    static constexpr int kCursorSlots = 8;
    // Codes of a refused load.
    static constexpr int kSizeMismatch = -1;
    static constexpr int kNotNiff = -2;
    static constexpr int kNoMemory = -3;
    static constexpr int kBadSetup = -4;
    static constexpr int kBadData = -5;
    static constexpr int kBadVersion = -6;
    static constexpr int kNoGraphics = -7;
    // Move targets of the cursors besides an index.
    static constexpr int kLast = -1;
    static constexpr int kNext = -2;
    static constexpr int kPrevious = -3;
    static constexpr int kReset = -4;

    CNiffRead() = default;
    CNiffRead(const CNiffRead&) = delete;
    CNiffRead& operator=(const CNiffRead&) = delete;

    // The whole load of the file at the path. False with Error() set when the file is refused.
    bool ReadFile(const std::string& path);
    // The same load from bytes already in memory (the file's contents); `path` names the file in messages.
    bool ReadBytes(const std::vector<std::uint8_t>& bytes, const std::string& path);
    const TNiffReadError& Error() const { return m_error; }
    // The message of a code for the file (a version text for -6), as the user reads it.
    static TNiffReadError MakeError(int code, const std::string& path, const std::string& version = {});

    const std::vector<std::uint8_t>& Image() const { return m_image; }

    // Setup index.
    std::int64_t InfoChunk() const { return m_info; }
    std::int64_t StringTable() const { return m_strings; }
    const std::vector<std::int64_t>& Parts() const { return m_parts; }
    const std::vector<std::int64_t>& Fonts() const { return m_fonts; }
    std::int64_t InfoList() const { return m_infoList; }
    bool LongStringOffsets() const { return m_longOffsets; }
    bool EarlierProduct() const { return m_earlierProduct; }
    int StandardUnits() const { return m_standardUnits; }
    int AbsoluteUnits() const { return m_absoluteUnits; }

    // Data index.
    const std::vector<TNiffPage>& Pages() const { return m_pages; }
    const std::vector<TNiffSystem>& Systems() const { return m_systems; }
    const std::vector<TNiffStaff>& Staves() const { return m_staves; }
    // Whether the staves were laid out from their time slices (a staff header lacked a placement or size).
    bool UsedFallbackLayout() const { return m_fallback; }

    // Chunks. A chunk's id, body size, and the offset of its body; the list type of a LIST (0 for another).
    std::uint32_t ChunkId(std::int64_t chunk) const;
    std::uint32_t ChunkSize(std::int64_t chunk) const;
    std::int64_t ChunkBody(std::int64_t chunk) const { return chunk + 8; }
    std::uint32_t ListType(std::int64_t chunk) const;
    std::int64_t NextChunk(std::int64_t chunk) const;
    std::int64_t NextInList(std::int64_t list, std::int64_t child) const;
    static int ChunkKindIndex(std::uint32_t id);
    // The fixed length of the id from the file's own chunk length table, -1 when it has no row (row: its index).
    std::int32_t FindChunkLength(std::uint32_t id, int* row = nullptr) const;

    // Tags: id, data size and the offset of the data.
    std::int64_t NextTag(std::int64_t chunk, std::int64_t tag) const;
    std::int64_t FindTag(std::int64_t chunk, std::uint8_t id) const;
    std::uint8_t TagId(std::int64_t tag) const { return Byte(tag); }
    std::uint8_t TagSize(std::int64_t tag) const { return Byte(tag + 1); }
    std::int64_t TagData(std::int64_t tag) const { return tag + 2; }

    // Values of the image, big-endian; 0 for a read that would leave it.
    std::uint8_t Byte(std::int64_t at) const;
    std::int16_t Short(std::int64_t at) const;
    std::int32_t Long(std::int64_t at) const;

    // The text at the offset of the string table; empty for a negative offset, without a table or past its end.
    // A text not ended inside the table ends with the table.
    std::string GetString(std::int64_t offset) const;

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    int SystemCount(int page) const;
    int StaffCount(int page, int system) const;
    int StaffLineCount(int page, int system, int staff) const;

    // Cursors.
    int OpenCursor();
    int CloseCursor(int c);
    int CloneCursor(int c);
    int MovePage(int c, int where);
    int MoveSystem(int c, int where);
    int MoveStaff(int c, int where);
    std::int64_t NextStaffChunk(int c, int mode);
    std::int64_t CurrentChunk(int c) const;
    int CurrentStaffIndex(int c) const;
    std::int16_t CurrentStaffId(int c) const;
    std::int64_t FindTagInCurrent(int c, std::uint8_t id) const;
    void CurrentPageSize(int c, std::int32_t& width, std::int32_t& height) const;
    TNiffRect32 CurrentSystemRect(int c) const;
    TNiffRect32 CurrentStaffRect(int c) const;
    bool GetAbsolutePlacement(int c, std::int16_t& x, std::int16_t& y) const;
    // The number of cursors open.
    int OpenCursorCount() const;

private:
    struct TNiffCursor {
        bool inUse = false;
        int page = -1;
        int system = -1;  // within the page
        int staff = -1;   // within the system
        std::int64_t chunk = kNone;
    };

    int Load(const std::string& path);
    static int CheckHeader(const std::vector<std::uint8_t>& head, std::uint64_t fileSize, std::uint64_t& n);
    int ReadSetupSection();
    int CheckVersion(std::string& version) const;
    int ReadUnits();
    int ReadDataSection();
    int ComputeGeometry();
    int FallbackLayout();
    void FixPageSizes();
    // Whether the chunk's tags fill its body as the file's own table says (no fixed part: nothing to check).
    bool TagsFit(std::int64_t chunk) const;
    // Whether every child of the list lies inside it (and, below, every child of its child lists), and the tags
    // of every chunk fit.
    bool ListFits(std::int64_t list, int depth) const;
    bool Fail(int code, const std::string& path, const std::string& version = {});
    bool ValidCursor(int c) const { return c >= 0 && c < kCursorSlots && m_cursors[c].inUse; }
    const TNiffSystem* CursorSystem(const TNiffCursor& cursor) const;
    const TNiffStaff* CursorStaff(const TNiffCursor& cursor) const;

    std::vector<std::uint8_t> m_image;
    TNiffReadError m_error;
    std::int64_t m_info = kNone;
    std::int64_t m_lengthTable = kNone;
    std::int32_t m_lengthRows = 0;
    std::int64_t m_strings = kNone;
    std::vector<std::int64_t> m_parts;
    std::vector<std::int64_t> m_fonts;
    std::int64_t m_infoList = kNone;
    std::int64_t m_setup = kNone;
    std::int64_t m_data = kNone;
    bool m_longOffsets = false;
    bool m_earlierProduct = false;
    int m_standardUnits = 0;
    int m_absoluteUnits = 0;
    bool m_fallback = false;
    std::vector<TNiffPage> m_pages;
    std::vector<TNiffSystem> m_systems;
    std::vector<TNiffStaff> m_staves;
    std::array<TNiffCursor, kCursorSlots> m_cursors{};
};

// One cursor of a reader for as long as the object lives: opened on construction, closed on every way out.
class CNiffCursor {
public:
    explicit CNiffCursor(CNiffRead& reader) : m_reader(reader), m_slot(reader.OpenCursor()) {}
    ~CNiffCursor() {
        if (m_slot >= 0)
            m_reader.CloseCursor(m_slot);
    }
    CNiffCursor(const CNiffCursor&) = delete;
    CNiffCursor& operator=(const CNiffCursor&) = delete;

    // The slot, or -3 when all eight were open.
    int Slot() const { return m_slot; }
    bool IsOpen() const { return m_slot >= 0; }

private:
    CNiffRead& m_reader;
    int m_slot;
};

}  // namespace corv
