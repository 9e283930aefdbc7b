/*
 * Loads a NIFF file into one byte image, checks its structure and lets callers walk its pages,
 * systems, staves and chunks. Chunks, lists and tags are handled as byte offsets into that image,
 * so it must stay unchanged while offsets are in use. Loading runs in a fixed order: header, setup
 * section with its length table, version, units, data section, then rectangles and page sizes. The
 * page, system and staff tables built on the way refer to each other by index. Afterwards numbered
 * cursors step through these tables and hand out chunk offsets, whose tags are found through the
 * length table.
 */
#include "interchange/niff/CNiffRead.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>

#include "interchange/niff/NiffFormat.h"

namespace corv {
namespace {

constexpr std::uint32_t kIdStaffHeader = niff::kIdStaffHeader;
// Lists nest page, system, staff below the data section; a file nesting deeper than this is not one we read.
constexpr int kMaxListDepth = 8;
// The signature of the earlier product in an "ISFT" text.
constexpr char kEarlierProduct[] = "TARQUEL's QUARTELO";

// The position of an id in this table is its kind number, and entry 0 stands for an unknown id.
// The two constants below the table are such positions ("stem" is entry 8, "tmsl" entry 10), so
// inserting or reordering entries means changing them as well.
constexpr std::array<std::uint32_t, 41> kChunkKinds = {
    0,
    niff::FourCC("pghd"),
    niff::FourCC("syhd"),
    niff::FourCC("sthd"),
    niff::FourCC("barl"),
    niff::FourCC("clef"),
    niff::FourCC("time"),
    niff::FourCC("keys"),
    niff::FourCC("stem"),
    niff::FourCC("note"),
    niff::FourCC("tmsl"),
    niff::FourCC("rest"),
    niff::FourCC("beam"),
    niff::FourCC("slur"),
    niff::FourCC("tie "),
    niff::FourCC("acdl"),
    niff::FourCC("augd"),
    niff::FourCC("artc"),
    niff::FourCC("ornm"),
    niff::FourCC("rept"),
    niff::FourCC("dynm"),
    niff::FourCC("hrpn"),
    niff::FourCC("tmlo"),
    niff::FourCC("tupl"),
    niff::FourCC("arpg"),
    niff::FourCC("fing"),
    niff::FourCC("glis"),
    niff::FourCC("gttb"),
    niff::FourCC("port"),
    niff::FourCC("chrd"),
    niff::FourCC("figb"),
    niff::FourCC("pren"),
    niff::FourCC("pdlo"),
    niff::FourCC("text"),
    niff::FourCC("tmpo"),
    niff::FourCC("altg"),
    niff::FourCC("pdlp"),
    niff::FourCC("lyrc"),
    niff::FourCC("octv"),
    niff::FourCC("gtgr"),
    niff::FourCC("user"),
};
constexpr int kKindTimeSlice = 10;
constexpr int kKindStem = 8;

// Replaces the first occurrence of the mark only, and returns the text unchanged when the mark
// does not occur.
std::string Replace(std::string text, const char* mark, const std::string& value) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos)
        text.replace(at, std::strlen(mark), value);
    return text;
}

// Division in C++ rounds toward zero; this rounds down instead. For -7 / 2 the quotient starts as
// -3, the remainder is not zero and the signs differ, so the result is -4. b must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Layout sums are done in 64 bits and stored in 32; a value outside the range becomes the nearest
// limit instead of wrapping.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// Builds the message for a code, with %1 standing for the path and %2 for the version, which only
// the version message uses. An unlisted code gives just the path as its text and sets no message
// id here.
TNiffReadError CNiffRead::MakeError(int code, const std::string& path, const std::string& version) {
    TNiffReadError error;
    error.code = code;
    switch (code) {
        case kSizeMismatch:
            error.messageId = 57360;
            error.text = "File \"\"%1\"\" has size mismatch !";
            break;
        case kNotNiff:
            error.messageId = 57365;
            error.text = "\"\"%1\"\" is not a valid NIFF file !";
            break;
        case kNoMemory:
            error.messageId = 57366;
            error.text = "Could not allocate memory for file \"\"%1\"\"  !";
            break;
        case kBadSetup:
            error.messageId = 57361;
            error.text = "Invalid NIFF Setup Section in file \"\"%1\"\" !";
            break;
        case kBadData:
            error.messageId = 57362;
            error.text = "Errors in NIFF Data Section in file\"\"%1\"\" !";
            break;
        case kBadVersion:
            error.messageId = 57363;
            error.text = "File \"\"%1\"\" :\nNIFF version %2 is not supported .";
            break;
        case kNoGraphics:
            error.messageId = 57364;
            error.text = "File \"\"%1\"\" has not enough graphical data .";
            break;
        default:
            error.text = "%1";
            break;
    }
    error.text = Replace(Replace(error.text, "%1", path), "%2", version);
    return error;
}

// The constant false lets a reader record the error and leave in one return statement.
bool CNiffRead::Fail(int code, const std::string& path, const std::string& version) {
    m_error = MakeError(code, path, version);
    return false;
}

// Checks the first 13 bytes and sets n to the number of bytes the image needs. The stored size is
// rounded up to even and the 8 bytes of id and size are added: a stored 101 gives 102 + 8 = 110. A
// file longer than n is accepted, a shorter one is a size mismatch. n is only set once the ids
// have matched.
int CNiffRead::CheckHeader(const std::vector<std::uint8_t>& head, std::uint64_t fileSize, std::uint64_t& n) {
    if (head.size() < 13)
        return kNotNiff;
    const auto be32 = [&head](std::size_t at) {
        return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
               (std::uint32_t{head[at + 2]} << 8) | std::uint32_t{head[at + 3]};
    };
    if (be32(0) != niff::kIdRiff)
        return kNotNiff;
    const std::uint32_t form = be32(8);
    if (form != niff::kFormNiff)
        return kNotNiff;  // "FFIN" and every other form
    // In 64 bits: a size of 0xFFFFFFFF must not wrap to a small image.
    n = ((std::uint64_t{be32(4)} + 1) & ~std::uint64_t{1}) + 8;
    if (fileSize < n)
        return kSizeMismatch;
    return 0;
}

// Works in two steps so that memory is taken only after the header has been accepted: first up to
// 13 bytes for CheckHeader, then the n bytes it asks for, read again from the start of the file.
bool CNiffRead::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // This error is built by hand rather than through Fail, because its text carries the
        // system's reason for the failed open.
        m_error = {kNotNiff, 0, "Cannot open \"" + path + "\": " + std::strerror(errno)};
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0);
    if (end < 0)
        return Fail(kNotNiff, path);
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::streamoff>(end, 13)));
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    std::uint64_t n = 0;
    const int code = CheckHeader(head, static_cast<std::uint64_t>(end), n);
    if (code < 0)
        return Fail(code, path);
    try {
        m_image.assign(static_cast<std::size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        return Fail(kNoMemory, path);
    } catch (const std::length_error&) {
        return Fail(kNoMemory, path);
    }
    in.seekg(0);
    in.read(reinterpret_cast<char*>(m_image.data()), static_cast<std::streamsize>(n));
    // The size was measured before this read, so the count of bytes really read is compared again;
    // a short read would otherwise leave zeros at the end of the image.
    if (static_cast<std::uint64_t>(in.gcount()) != n)
        return Fail(kSizeMismatch, path);
    return Load(path) == 0;
}

bool CNiffRead::ReadBytes(const std::vector<std::uint8_t>& bytes, const std::string& path) {
    const std::vector<std::uint8_t> head(
        bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 13)));
    std::uint64_t n = 0;
    const int code = CheckHeader(head, bytes.size(), n);
    if (code < 0)
        return Fail(code, path);
    // Copies n bytes and not the whole input, so bytes after the NIFF form are dropped and the
    // bounds checks against the image size match those of ReadFile.
    m_image.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return Load(path) == 0;
}

// Each step relies on the ones before it: the version and units lie in the information chunk found
// by the setup section, tags need its length table, and the geometry needs the staves collected
// from the data section. The first failing step stops the chain and its code becomes the stored
// error.
int CNiffRead::Load(const std::string& path) {
    std::string version;
    int code = ReadSetupSection();
    if (code == 0)
        code = CheckVersion(version);
    if (code == 0)
        code = ReadUnits();
    if (code == 0)
        code = ReadDataSection();
    if (code == 0)
        code = ComputeGeometry();
    if (code < 0) {
        Fail(code, path, code == kBadVersion ? version : std::string());
        return code;
    }
    // Runs last because it compares the page sizes with the system rectangles that ComputeGeometry
    // fills in.
    FixPageSizes();
    m_error = {};
    return 0;
}

// ---- Values and walking ----

std::uint8_t CNiffRead::Byte(std::int64_t at) const {
    return at >= 0 && static_cast<std::uint64_t>(at) < m_image.size() ? m_image[static_cast<std::size_t>(at)] : 0;
}

// The high byte comes first and the result is signed: the bytes FF 38 give -200. Coordinates may
// therefore be negative.
std::int16_t CNiffRead::Short(std::int64_t at) const {
    return static_cast<std::int16_t>((std::uint16_t{Byte(at)} << 8) | Byte(at + 1));
}

std::int32_t CNiffRead::Long(std::int64_t at) const {
    return static_cast<std::int32_t>((std::uint32_t{Byte(at)} << 24) | (std::uint32_t{Byte(at + 1)} << 16) |
                                     (std::uint32_t{Byte(at + 2)} << 8) | std::uint32_t{Byte(at + 3)});
}

std::uint32_t CNiffRead::ChunkId(std::int64_t chunk) const {
    return static_cast<std::uint32_t>(Long(chunk));
}

// Cast back to unsigned, so a size with the top bit set stays a large number. Callers add it to
// 64-bit offsets, where it fails the bounds tests rather than wrapping.
std::uint32_t CNiffRead::ChunkSize(std::int64_t chunk) const {
    return static_cast<std::uint32_t>(Long(chunk + 4));
}

// Gives 0 for a chunk that is no list or is too short to hold a type, so callers can compare the
// result with a list type without testing the id first.
std::uint32_t CNiffRead::ListType(std::int64_t chunk) const {
    return ChunkId(chunk) == niff::kIdList && ChunkSize(chunk) >= 4 ? ChunkId(chunk + 8) : 0;
}

// Steps to the chunk that follows on the same level, bounded by the image only. Bodies of odd size
// are followed by a padding byte: a chunk at 12 with size 21 ends at 41, and the next one starts
// at 42.
std::int64_t CNiffRead::NextChunk(std::int64_t chunk) const {
    if (chunk < 0)
        return kNone;
    const std::int64_t size = ChunkSize(chunk);
    const std::int64_t next = chunk + 8 + size + (size & 1);
    const auto image = static_cast<std::int64_t>(m_image.size());
    if (next + 8 > image || next + 8 + std::int64_t{ChunkSize(next)} > image)
        return kNone;
    return next;
}

// Passing kNone as the child gives the first child, which starts after the list's id, size and
// type (12 bytes). Otherwise the step goes past the child's 8-byte head, its body and any padding:
// from a child at 100 with size 5 to 114. The offset passed must be one handed out for the same
// list.
std::int64_t CNiffRead::NextInList(std::int64_t list, std::int64_t child) const {
    if (list < 0 || ChunkId(list) != niff::kIdList || ChunkSize(list) < 4)
        return kNone;
    const std::int64_t first = list + 12;
    const std::int64_t end =
        std::min<std::int64_t>(list + 8 + ChunkSize(list), static_cast<std::int64_t>(m_image.size()));
    std::int64_t next = first;
    if (child != kNone) {
        if (child < first)
            return kNone;
        const std::int64_t size = ChunkSize(child);
        next = child + 8 + size + (size & 1);
    }
    // A child is handed out only when the whole of it lies inside the list.
    if (next + 8 > end || next + 8 + std::int64_t{ChunkSize(next)} > end)
        return kNone;
    return next;
}

// A linear search that starts at 1, so that entry 0 is left to mean "not in the table".
int CNiffRead::ChunkKindIndex(std::uint32_t id) {
    for (std::size_t i = 1; i < kChunkKinds.size(); ++i) {
        if (kChunkKinds[i] == id)
            return static_cast<int>(i);
    }
    return 0;
}

// The length table has rows of 8 bytes, an id and the length of the fixed fields of such chunks.
// An id without a row gives -1, and the tag functions then treat the chunk as having no tags. When
// an id occurs twice, the first row counts.
std::int32_t CNiffRead::FindChunkLength(std::uint32_t id, int* row) const {
    for (std::int32_t i = 0; m_lengthTable != kNone && i < m_lengthRows; ++i) {
        const std::int64_t at = m_lengthTable + 8 + 8 * std::int64_t{i};
        if (static_cast<std::uint32_t>(Long(at)) == id) {
            if (row)
                *row = i;
            return Long(at + 4);
        }
    }
    if (row)
        *row = -1;
    return -1;
}

// Tags follow the fixed fields of a chunk, each with a 2-byte head, its data and a padding byte
// when the data is odd. With a chunk at 200 and 4 fixed bytes the first tag is at 212; if it holds
// 3 bytes, the next is at 218. A tag that does not fit wholly inside the chunk ends the walk.
std::int64_t CNiffRead::NextTag(std::int64_t chunk, std::int64_t tag) const {
    if (chunk < 0)
        return kNone;
    const std::int32_t fixed = FindChunkLength(ChunkId(chunk));
    if (fixed < 0)
        return kNone;
    const std::int64_t end =
        std::min<std::int64_t>(chunk + 8 + ChunkSize(chunk), static_cast<std::int64_t>(m_image.size()));
    std::int64_t next = chunk + 8 + fixed;
    if (tag != kNone) {
        if (tag < next)
            return kNone;
        const std::int64_t size = TagSize(tag);
        next = tag + 2 + size + (size & 1);
    }
    if (next + 2 > end || next + 2 + std::int64_t{TagSize(next)} > end)
        return kNone;
    return next;
}

// Returns the first tag with the id. Callers must still check TagSize before reading the data,
// since a tag may be shorter than the value they expect.
std::int64_t CNiffRead::FindTag(std::int64_t chunk, std::uint8_t id) const {
    for (std::int64_t tag = NextTag(chunk, kNone); tag != kNone; tag = NextTag(chunk, tag)) {
        if (TagId(tag) == id)
            return tag;
    }
    return kNone;
}

// The offset counts from the start of the string table's body. The text ends at a zero byte or at
// the end of the table, and an offset outside the table gives an empty string.
std::string CNiffRead::GetString(std::int64_t offset) const {
    if (offset < 0 || m_strings == kNone || offset >= std::int64_t{ChunkSize(m_strings)})
        return {};
    const std::int64_t body = m_strings + 8;
    const std::int64_t end = body + ChunkSize(m_strings);
    std::string text;
    for (std::int64_t at = body + offset; at < end && Byte(at) != 0; ++at)
        text.push_back(static_cast<char>(Byte(at)));
    return text;
}

// Checks that the tags fill the chunk without running over its end. A chunk whose id has no row in
// the length table passes, because its tags cannot be located. The padding byte of the last tag
// may lie outside the chunk: the loop just ends when the position has gone past the end.
bool CNiffRead::TagsFit(std::int64_t chunk) const {
    const std::int32_t fixed = FindChunkLength(ChunkId(chunk));
    if (fixed < 0)
        return true;
    const std::int64_t size = ChunkSize(chunk);
    if (fixed > size)
        return false;
    const std::int64_t end = chunk + 8 + size;
    std::int64_t tag = chunk + 8 + fixed;
    while (tag < end) {
        if (tag + 2 > end)
            return false;
        const std::int64_t n = TagSize(tag);
        if (tag + 2 + n > end)
            return false;
        tag += 2 + n + (n & 1);
    }
    return true;
}

// Walks a list and the lists inside it, so that a wrong size is refused here instead of quietly
// cutting a later walk short. Child lists are checked by recursion and plain chunks by TagsFit.
// The depth limit keeps a file with deeply nested lists from using up the stack.
bool CNiffRead::ListFits(std::int64_t list, int depth) const {
    if (depth > kMaxListDepth || ChunkSize(list) < 4)
        return false;
    const std::int64_t end = list + 8 + ChunkSize(list);
    if (end > static_cast<std::int64_t>(m_image.size()))
        return false;
    std::int64_t child = list + 12;
    while (child < end) {
        if (child + 8 > end)
            return false;
        const std::int64_t size = ChunkSize(child);
        if (child + 8 + size > end)
            return false;
        if (ChunkId(child) == niff::kIdList ? !ListFits(child, depth + 1) : !TagsFit(child))
            return false;
        child += 8 + size + (size & 1);
    }
    return true;
}

// ---- Setup section ----

int CNiffRead::ReadSetupSection() {
    // The setup list starts right after the 12 bytes of the outer id, size and form type.
    const std::int64_t setup = 12;
    const auto image = static_cast<std::int64_t>(m_image.size());
    if (setup + 12 > image || ListType(setup) != niff::kListSetup || setup + 8 + std::int64_t{ChunkSize(setup)} > image)
        return kBadSetup;
    m_setup = setup;
    // The tables first (tags are known only from the length table), then every child checked against it.
    for (std::int64_t child = NextInList(setup, kNone); child != kNone; child = NextInList(setup, child)) {
        const std::uint32_t id = ChunkId(child);
        if (id == niff::kIdNiffInfo) {
            m_info = child;
        } else if (id == niff::kIdLengthTable) {
            m_lengthTable = child;
            // A last row that is not complete is left out: a table of 20 bytes has 2 rows.
            m_lengthRows = static_cast<std::int32_t>(ChunkSize(child) / 8);
        } else if (id == niff::kIdStringTable) {
            m_strings = child;
        }
    }
    // ListFits has to come after the loop that finds the length table: without the table every
    // plain chunk would pass its tag check.
    if (m_info == kNone || m_lengthTable == kNone || m_lengthRows < 1 || !ListFits(setup, 0))
        return kBadSetup;
    int row = -1;
    const std::int32_t partLength = FindChunkLength(niff::kIdPart, &row);
    // The length the file declares for a part description tells which of two record layouts it
    // uses. The flag also decides how long a font description must be, 11 bytes or 9. With any
    // other declared length the flag keeps the value it had.
    if (partLength == 14)
        m_longOffsets = true;
    else if (partLength == 10)
        m_longOffsets = false;
    const std::uint32_t partBytes = m_longOffsets ? 14 : 10;
    const std::uint32_t fontBytes = m_longOffsets ? 11 : 9;
    for (std::int64_t child = NextInList(setup, kNone); child != kNone; child = NextInList(setup, child)) {
        const std::uint32_t type = ListType(child);
        if (type == niff::kListParts) {
            for (std::int64_t part = NextInList(child, kNone); part != kNone; part = NextInList(child, part)) {
                if (ChunkId(part) != niff::kIdPart)
                    continue;
                // A description shorter than its fields would be read past its end.
                if (ChunkSize(part) < partBytes)
                    return kBadSetup;
                m_parts.push_back(part);
            }
        } else if (type == niff::kListFonts) {
            for (std::int64_t font = NextInList(child, kNone); font != kNone; font = NextInList(child, font)) {
                if (ChunkId(font) != niff::kIdFont)
                    continue;
                if (ChunkSize(font) < fontBytes)
                    return kBadSetup;
                m_fonts.push_back(font);
            }
        } else if (type == niff::kListInfo) {
            m_infoList = child;
            for (std::int64_t info = NextInList(child, kNone); info != kNone; info = NextInList(child, info)) {
                // The terminating zero of the constant is not part of the comparison, so longer
                // software texts that begin with the signature match too. The size test also
                // covers the memcmp below, which reads the image directly and not through Byte.
                if (ChunkId(info) != niff::kIdSoftware || ChunkSize(info) < sizeof kEarlierProduct - 1)
                    continue;
                if (std::memcmp(&m_image[static_cast<std::size_t>(info + 8)], kEarlierProduct,
                                sizeof kEarlierProduct - 1) == 0)
                    m_earlierProduct = true;
            }
        }
    }
    // The information chunk holds the version (8 bytes) and the units (to byte 11).
    if (m_parts.empty() || ChunkSize(m_info) < 12)
        return kBadSetup;
    return 0;
}

// The version is up to 8 characters, ended early by a zero. It is handed back as the file spells
// it, for the error message, while the comparison uses a lowered copy. Only A to Z are lowered, so
// the locale has no influence.
int CNiffRead::CheckVersion(std::string& version) const {
    const std::int64_t body = m_info + 8;
    for (int i = 0; i < 8 && Byte(body + i) != 0; ++i)
        version.push_back(static_cast<char>(Byte(body + i)));
    std::string lower = version;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return lower == "6a" || lower == "6b" ? 0 : kBadVersion;
}

// A positive unit value in the file is used as it stands. Zero asks for the default of the
// standard, and standard 0 has none, so that pair is refused along with negative values and
// standards above 3.
int CNiffRead::ReadUnits() {
    const std::int64_t body = m_info + 8;
    const auto standard = static_cast<std::int8_t>(Byte(body + 9));
    if (standard < 0 || standard > 3)
        return kNoGraphics;
    std::int32_t absolute = Short(body + 10);
    if (absolute < 0)
        return kNoGraphics;
    if (absolute == 0) {
        switch (standard) {
            case 1:
                absolute = 300;
                break;
            case 2:
                absolute = static_cast<std::int32_t>(std::floor(300 * 0.3937 + 0.5));  // 118
                break;
            case 3:
                absolute = 1;
                break;
            default:
                return kNoGraphics;
        }
    }
    m_standardUnits = standard;
    m_absoluteUnits = absolute;
    return 0;
}

// ---- Data section ----

int CNiffRead::ReadDataSection() {
    // The data list must directly follow the setup section. It is checked as a whole before the
    // walks below use it.
    const std::int64_t data = NextChunk(m_setup);
    if (data == kNone || ListType(data) != niff::kListData || !ListFits(data, 0))
        return kBadData;
    m_data = data;
    // The first walk only counts, so that the three tables can be reserved in one place where
    // running out of memory is turned into an error code. The second walk must skip the same lists
    // as this one for the counts to hold.
    std::size_t pages = 0;
    std::size_t systems = 0;
    std::size_t staves = 0;
    for (std::int64_t page = NextInList(data, kNone); page != kNone; page = NextInList(data, page)) {
        if (ListType(page) != niff::kListPage)
            continue;
        ++pages;
        for (std::int64_t system = NextInList(page, kNone); system != kNone; system = NextInList(page, system)) {
            if (ListType(system) != niff::kListSystem)
                continue;
            ++systems;
            for (std::int64_t staff = NextInList(system, kNone); staff != kNone; staff = NextInList(system, staff)) {
                if (ListType(staff) == niff::kListStaff)
                    ++staves;
            }
        }
    }
    if (pages == 0 || systems == 0 || staves == 0)
        return kNoMemory;
    try {
        m_pages.reserve(pages);
        m_systems.reserve(systems);
        m_staves.reserve(staves);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    for (std::int64_t page = NextInList(data, kNone); page != kNone; page = NextInList(data, page)) {
        if (ListType(page) != niff::kListPage)
            continue;
        TNiffPage p;
        p.list = page;
        // Indexes are taken from the current table sizes before the entry itself is added. A
        // page's systems, and likewise a system's staves, therefore lie next to each other in
        // their tables, and a first index with a count describes them.
        p.firstSystem = static_cast<std::int32_t>(m_systems.size());
        for (std::int64_t system = NextInList(page, kNone); system != kNone; system = NextInList(page, system)) {
            if (ListType(system) != niff::kListSystem)
                continue;
            TNiffSystem s;
            s.list = system;
            // The page is appended only after its systems, so the present size of the page table
            // is the index it will get.
            s.page = static_cast<std::int32_t>(m_pages.size());
            s.firstStaff = static_cast<std::int32_t>(m_staves.size());
            for (std::int64_t staff = NextInList(system, kNone); staff != kNone; staff = NextInList(system, staff)) {
                if (ListType(staff) != niff::kListStaff)
                    continue;
                TNiffStaff t;
                t.list = staff;
                t.system = static_cast<std::int32_t>(m_systems.size());
                const std::int64_t header = NextInList(staff, kNone);
                const std::int64_t lines = FindTag(header, niff::kTagNumStaffLines.id);
                if (lines != kNone && TagSize(lines) >= 1)
                    t.lines = Byte(TagData(lines));
                const std::int64_t id = FindTag(header, niff::kTagId.id);
                if (id != kNone && TagSize(id) >= 2)
                    t.id = Short(TagData(id));
                m_staves.push_back(t);
                ++s.staffCount;
            }
            m_systems.push_back(s);
            ++p.systemCount;
        }
        m_pages.push_back(p);
    }
    return 0;
}

// Fills in the page sizes and the rectangles of staves and systems. Page and staff headers must be
// the first child of their lists. Staff rectangles come from the tags when every staff has them;
// otherwise FallbackLayout places all staves of the file.
int CNiffRead::ComputeGeometry() {
    // Leaves the value untouched and returns false when the tag is absent or shorter than 2 bytes.
    const auto shortTag = [this](std::int64_t chunk, std::uint8_t id, std::int32_t& value) {
        const std::int64_t tag = FindTag(chunk, id);
        if (tag == kNone || TagSize(tag) < 2)
            return false;
        value = Short(TagData(tag));
        return true;
    };
    for (TNiffPage& page : m_pages) {
        const std::int64_t header = NextInList(page.list, kNone);
        if (header == kNone || ChunkId(header) != niff::kIdPageHeader)
            return kBadData;
        if (!shortTag(header, niff::kTagWidth.id, page.width) || !shortTag(header, niff::kTagHeight.id, page.height))
            return kNoGraphics;
    }
    m_fallback = false;
    for (TNiffStaff& staff : m_staves) {
        const std::int64_t header = NextInList(staff.list, kNone);
        if (header == kNone || ChunkId(header) != kIdStaffHeader)
            return kBadData;
        // Once one staff lacks its place or size, the rectangles of the others are not read any
        // more, but the loop goes on so that each staff header is still checked.
        if (m_fallback)
            continue;
        const std::int64_t place = FindTag(header, niff::kTagAbsPlace.id);
        std::int32_t w = 0;
        std::int32_t h = 0;
        if (place == kNone || TagSize(place) < 4 || !shortTag(header, niff::kTagWidth.id, w) ||
            !shortTag(header, niff::kTagHeight.id, h)) {
            m_fallback = true;
            continue;
        }
        // A staff of no extent gives nothing to place symbols on (and divides by zero later).
        if (w <= 0 || h <= 0)
            return kNoGraphics;
        const std::int32_t x = Short(TagData(place));
        const std::int32_t y = Short(TagData(place) + 2);
        // Right and bottom are the last units inside the staff: x 100 with width 500 gives a right
        // edge of 599.
        staff.rect = {x, y, x + w - 1, y + h - 1};
    }
    if (m_fallback) {
        const int code = FallbackLayout();
        if (code < 0)
            return code;
    }
    for (TNiffSystem& system : m_systems) {
        if (system.staffCount == 0)
            continue;
        const TNiffStaff& first = m_staves[static_cast<std::size_t>(system.firstStaff)];
        const TNiffStaff& last = m_staves[static_cast<std::size_t>(system.firstStaff + system.staffCount - 1)];
        // Top comes from the first staff and bottom from the last, so staves are taken to be in
        // order down the page. Left and right are widened over all staves in the loop below.
        system.rect = {first.rect.left, first.rect.top, first.rect.right, last.rect.bottom};
        for (int i = 0; i < system.staffCount; ++i) {
            const TNiffRect32& r = m_staves[static_cast<std::size_t>(system.firstStaff + i)].rect;
            system.rect.left = std::min(system.rect.left, r.left);
            system.rect.right = std::max(system.rect.right, r.right);
        }
        // For files of the earlier product each staff is stretched to the right edge of its
        // system. This must wait until that edge has been gathered from all its staves.
        if (m_earlierProduct) {
            for (int i = 0; i < system.staffCount; ++i)
                m_staves[static_cast<std::size_t>(system.firstStaff + i)].rect.right = system.rect.right;
        }
    }
    return 0;
}

// Lays out the pages from the symbols when the staves carry no complete rectangles. A first walk
// derives a width and a height for each staff from its time slices; then the staves are placed
// down the page with equal gaps. It replaces all staff rectangles, and any page that cannot be
// laid out fails the load.
int CNiffRead::FallbackLayout() {
    for (const TNiffPage& page : m_pages) {
        if (page.systemCount == 0)
            return kBadData;
        std::vector<std::int64_t> widths;
        std::vector<std::int64_t> heights;
        std::int64_t widest = 0;
        std::int64_t total = 0;
        int staves = 0;
        for (int s = 0; s < page.systemCount; ++s) {
            const TNiffSystem& system = m_systems[static_cast<std::size_t>(page.firstSystem + s)];
            for (int t = 0; t < system.staffCount; ++t) {
                const TNiffStaff& staff = m_staves[static_cast<std::size_t>(system.firstStaff + t)];
                // One sum per ending number. The number is a single byte, so 256 entries cover
                // every index.
                std::array<std::int64_t, 256> sums{};
                std::int64_t ySum = 0;
                std::int64_t count = 0;
                for (std::int64_t child = NextInList(staff.list, kNone); child != kNone;
                     child = NextInList(staff.list, child)) {
                    const int kind = ChunkKindIndex(ChunkId(child));
                    if (kind == kKindTimeSlice) {
                        const std::int64_t place = FindTag(child, niff::kTagAbsPlace.id);
                        // The place is demanded of each time slice, even of those the next test
                        // skips.
                        if (place == kNone || TagSize(place) < 4)
                            return kNoGraphics;
                        if (ChunkSize(child) < 1 || Byte(child + 8) != 1)
                            continue;
                        const std::int64_t x = Short(TagData(place));
                        const std::int64_t ending = FindTag(child, niff::kTagAltEnding.id);
                        // A slice that names an ending adds to that ending only, one without
                        // counts for all of them. Plain slices at 400 and 300, one of 200 in
                        // ending 1 and one of 250 in ending 2 give sums of 700, 900 and 950; the
                        // largest, 950, becomes the width.
                        if (ending != kNone && TagSize(ending) >= 1) {
                            sums[Byte(TagData(ending))] += x;
                        } else {
                            for (std::int64_t& sum : sums)
                                sum += x;
                        }
                        ySum += Short(TagData(place) + 2);
                        ++count;
                    } else if (kind == kKindStem) {
                        // Stems add nothing to the layout, but without a height and a logical
                        // place on each of them the file is refused as lacking graphical data.
                        if (FindTag(child, niff::kTagHeight.id) == kNone ||
                            FindTag(child, niff::kTagLogPlace.id) == kNone)
                            return kNoGraphics;
                    }
                }
                // Without a counted slice there is neither a width nor a mean, and the division
                // below would be by zero.
                if (count == 0)
                    return kBadData;
                const std::int64_t width = std::max<std::int64_t>(0, *std::max_element(sums.begin(), sums.end()));
                // The height is the mean vertical place of the counted slices, rounded to the
                // nearest unit: 40 and 41 give 41.
                const auto height = static_cast<std::int64_t>(std::floor(static_cast<double>(ySum) / count + 0.5));
                if (width <= 0 || height <= 0)
                    return kNoGraphics;
                widths.push_back(width);
                heights.push_back(height);
                widest = std::max(widest, width);
                total += height;
                ++staves;
            }
        }
        if (staves == 0 || widest > page.width || total > page.height)
            return kBadData;
        // The widest staff is centred, and the margin this leaves at the sides is used at the top
        // and bottom too. On a page 1000 wide with a widest staff of 800 it is 100.
        const std::int64_t margin = FloorDiv(std::int64_t{page.width} - widest, 2);
        const std::int64_t free = std::int64_t{page.height} - 2 * margin - total;
        // There is one gap between neighbouring staves, staves - 1 in all, and one more between
        // systems, systems - 1. Two systems of two staves have 2 + 4 - 2 = 4. A count of zero is
        // refused before it becomes the divisor.
        const std::int64_t gaps = std::int64_t{page.systemCount} + staves - 2;
        if (gaps <= 0)
            return kBadData;
        // With a height of 1400, margins of 100 and four staves of 100, 800 units are free; over 4
        // gaps that is 200 each. The staves then start at 100, 400, 900 and 1200, and the last one
        // ends at 1300, a margin above the page end.
        const auto gap = static_cast<std::int64_t>(std::floor(static_cast<double>(free) / gaps + 0.5));
        if (gap <= 0)
            return kBadData;
        std::int64_t y = margin;
        // Runs over the staves of the whole page, not of one system, in the order in which the
        // widths and heights were collected.
        std::size_t k = 0;
        for (int s = 0; s < page.systemCount; ++s) {
            const TNiffSystem& system = m_systems[static_cast<std::size_t>(page.firstSystem + s)];
            for (int t = 0; t < system.staffCount; ++t, ++k) {
                TNiffStaff& staff = m_staves[static_cast<std::size_t>(system.firstStaff + t)];
                // Staves are aligned at the right margin, so a narrower one starts further right:
                // on a page 1000 wide with a margin of 100, a width of 600 starts at 300.
                const std::int64_t left = std::int64_t{page.width} - margin - widths[k];
                staff.rect = {Clamp32(left), Clamp32(y), Clamp32(left + widths[k]), Clamp32(y + heights[k])};
                y += heights[k] + gap;
            }
            // Added to the gap after the last staff, this makes the space between systems twice
            // that between staves.
            y += gap;
        }
    }
    return 0;
}

// Corrects pages whose size does not hold their music. A page that is not square has its width and
// height swapped, without testing the result again; a square one gets a new height below its last
// system.
void CNiffRead::FixPageSizes() {
    for (TNiffPage& page : m_pages) {
        if (page.systemCount == 0)
            continue;
        TNiffRect32 all = m_systems[static_cast<std::size_t>(page.firstSystem)].rect;
        for (int s = 1; s < page.systemCount; ++s) {
            const TNiffRect32& r = m_systems[static_cast<std::size_t>(page.firstSystem + s)].rect;
            all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                   std::max(all.bottom, r.bottom)};
        }
        // The corner inside (0, 0, width - 1, height - 1), right and bottom edges excluded.
        const bool inside = all.right >= 0 && all.bottom >= 0 &&
                            std::int64_t{all.right} < std::int64_t{page.width} - 1 &&
                            std::int64_t{all.bottom} < std::int64_t{page.height} - 1;
        if (inside)
            continue;
        if (page.width != page.height) {
            std::swap(page.width, page.height);
            continue;
        }
        const TNiffSystem& last = m_systems[static_cast<std::size_t>(page.firstSystem + page.systemCount - 1)];
        if (last.staffCount == 0)
            continue;
        const TNiffRect32& staff = m_staves[static_cast<std::size_t>(last.firstStaff + last.staffCount - 1)].rect;
        // Leaves twice the height of the last staff below the music. With the lowest edge at 1200
        // and a last staff from 1160 to 1200, the page becomes 1200 + 80 + 1 = 1281 high.
        page.height = Clamp32(std::int64_t{all.bottom} + 2 * (std::int64_t{staff.bottom} - staff.top) + 1);
    }
}

// ---- Counts ----

int CNiffRead::SystemCount(int page) const {
    return page >= 0 && page < PageCount() ? m_pages[static_cast<std::size_t>(page)].systemCount : -1;
}

int CNiffRead::StaffCount(int page, int system) const {
    const int systems = SystemCount(page);
    // For a bad page SystemCount gives -1, and every system number from 0 up is then refused by
    // the same test. StaffLineCount uses StaffCount in the same way.
    if (system < 0 || system >= systems)
        return -1;
    return m_systems[static_cast<std::size_t>(m_pages[static_cast<std::size_t>(page)].firstSystem + system)].staffCount;
}

int CNiffRead::StaffLineCount(int page, int system, int staff) const {
    const int staves = StaffCount(page, system);
    if (staff < 0 || staff >= staves)
        return -1;
    const TNiffSystem& s =
        m_systems[static_cast<std::size_t>(m_pages[static_cast<std::size_t>(page)].firstSystem + system)];
    return m_staves[static_cast<std::size_t>(s.firstStaff + staff)].lines;
}

// ---- Cursors ----

int CNiffRead::OpenCursor() {
    for (int c = 0; c < kCursorSlots; ++c) {
        if (!m_cursors[c].inUse) {
            m_cursors[c] = TNiffCursor{};
            m_cursors[c].inUse = true;
            return c;
        }
    }
    return -3;
}

int CNiffRead::CloseCursor(int c) {
    if (!ValidCursor(c))
        return -2;
    m_cursors[c] = TNiffCursor{};
    return 0;
}

// The copy starts at the same place and then moves independently, which allows looking ahead
// without losing the position. It takes a slot of its own and must be closed separately.
int CNiffRead::CloneCursor(int c) {
    if (!ValidCursor(c))
        return -2;
    const int copy = OpenCursor();
    if (copy >= 0)
        m_cursors[copy] = m_cursors[c];
    return copy;
}

int CNiffRead::OpenCursorCount() const {
    return static_cast<int>(
        std::count_if(m_cursors.begin(), m_cursors.end(), [](const TNiffCursor& c) { return c.inUse; }));
}

namespace {

// The index a move leads to among count entries from current (-1 none): -1 outside the range, -4 for an explicit
// index not below the count.
int MoveTarget(int current, int count, int where) {
    if (where >= 0)
        return where < count ? where : -4;
    switch (where) {
        case CNiffRead::kLast:
            return count > 0 ? count - 1 : -1;
        case CNiffRead::kNext: {
            const int next = current < 0 ? 0 : current + 1;
            return next < count ? next : -1;
        }
        case CNiffRead::kPrevious: {
            const int previous = current < 0 ? count - 1 : current - 1;
            return previous >= 0 && previous < count ? previous : -1;
        }
        default:
            return -1;
    }
}

}  // namespace

// Returns the new index or a negative code: -2 for a bad cursor, -1 for a reset or no such page,
// -4 for an explicit index too high. A failed move leaves the cursor where it was.
int CNiffRead::MovePage(int c, int where) {
    if (!ValidCursor(c))
        return -2;
    TNiffCursor& cursor = m_cursors[c];
    if (where == kReset) {
        // Clears the whole slot, so it has to be marked as in use again or OpenCursor would give
        // it away.
        cursor = TNiffCursor{};
        cursor.inUse = true;
        return -1;
    }
    const int target = MoveTarget(cursor.page, PageCount(), where);
    // Moving to the page the cursor is already on keeps its system, staff and chunk; going back to
    // the start of that page needs a reset of the system.
    if (target < 0 || target == cursor.page)
        return target;
    cursor.page = target;
    // System and staff numbers count within their parent, so they mean nothing on another page and
    // are dropped.
    cursor.system = cursor.staff = -1;
    cursor.chunk = kNone;
    return target;
}

int CNiffRead::MoveSystem(int c, int where) {
    if (!ValidCursor(c))
        return -2;
    TNiffCursor& cursor = m_cursors[c];
    if (where == kReset) {
        cursor.system = cursor.staff = -1;
        cursor.chunk = kNone;
        return -1;
    }
    // A cursor without a page goes to page 0 first. After that the move stays within the current
    // page: next on its last system gives -1, and the caller moves the page itself. MoveStaff
    // treats the system in the same way.
    if (cursor.page < 0 && MovePage(c, 0) < 0)
        return -1;
    const int target = MoveTarget(cursor.system, SystemCount(cursor.page), where);
    if (target < 0 || target == cursor.system)
        return target;
    cursor.system = target;
    cursor.staff = -1;
    cursor.chunk = kNone;
    return target;
}

int CNiffRead::MoveStaff(int c, int where) {
    if (!ValidCursor(c))
        return -2;
    TNiffCursor& cursor = m_cursors[c];
    if (where == kReset) {
        cursor.staff = -1;
        cursor.chunk = kNone;
        return -1;
    }
    if (cursor.system < 0 && MoveSystem(c, 0) < 0)
        return -1;
    const int target = MoveTarget(cursor.staff, StaffCount(cursor.page, cursor.system), where);
    if (target < 0 || target == cursor.staff)
        return target;
    cursor.staff = target;
    cursor.chunk = kNone;
    return target;
}

// Turns the cursor's page and system numbers into an entry of the common table by adding the
// page's first index; null when the cursor stands on no system.
const TNiffSystem* CNiffRead::CursorSystem(const TNiffCursor& cursor) const {
    if (cursor.page < 0 || cursor.system < 0 || cursor.system >= SystemCount(cursor.page))
        return nullptr;
    return &m_systems[static_cast<std::size_t>(m_pages[static_cast<std::size_t>(cursor.page)].firstSystem +
                                               cursor.system)];
}

const TNiffStaff* CNiffRead::CursorStaff(const TNiffCursor& cursor) const {
    const TNiffSystem* system = CursorSystem(cursor);
    if (!system || cursor.staff < 0 || cursor.staff >= system->staffCount)
        return nullptr;
    return &m_staves[static_cast<std::size_t>(system->firstStaff + cursor.staff)];
}

// Mode 0 starts at the first chunk after the staff header, kReset drops the position, and any
// other mode steps on. The result is also kept as the cursor's current chunk.
std::int64_t CNiffRead::NextStaffChunk(int c, int mode) {
    if (!ValidCursor(c))
        return kNone;
    TNiffCursor& cursor = m_cursors[c];
    if (cursor.staff < 0 && MoveStaff(c, 0) < 0)
        return kNone;
    const TNiffStaff* staff = CursorStaff(cursor);
    if (!staff || mode == kReset) {
        cursor.chunk = kNone;
        return kNone;
    }
    if (mode == 0)
        cursor.chunk = NextInList(staff->list, NextInList(staff->list, kNone));
    else
        cursor.chunk = NextInList(staff->list, cursor.chunk);
    return cursor.chunk;
}

std::int64_t CNiffRead::CurrentChunk(int c) const {
    return ValidCursor(c) ? m_cursors[c].chunk : kNone;
}

int CNiffRead::CurrentStaffIndex(int c) const {
    return ValidCursor(c) ? m_cursors[c].staff : -2;
}

// Returns 0 when the cursor stands on no staff, which a caller cannot tell from a staff whose id
// is 0.
std::int16_t CNiffRead::CurrentStaffId(int c) const {
    const TNiffStaff* staff = ValidCursor(c) ? CursorStaff(m_cursors[c]) : nullptr;
    return staff ? staff->id : 0;
}

std::int64_t CNiffRead::FindTagInCurrent(int c, std::uint8_t id) const {
    return FindTag(CurrentChunk(c), id);
}

// Both sizes are 0 when the cursor is invalid or stands on no page. Otherwise they are the sizes
// after FixPageSizes, which may differ from those in the file.
void CNiffRead::CurrentPageSize(int c, std::int32_t& width, std::int32_t& height) const {
    width = height = 0;
    if (!ValidCursor(c) || m_cursors[c].page < 0)
        return;
    const TNiffPage& page = m_pages[static_cast<std::size_t>(m_cursors[c].page)];
    width = page.width;
    height = page.height;
}

TNiffRect32 CNiffRead::CurrentSystemRect(int c) const {
    const TNiffSystem* system = ValidCursor(c) ? CursorSystem(m_cursors[c]) : nullptr;
    return system ? system->rect : TNiffRect32{};
}

TNiffRect32 CNiffRead::CurrentStaffRect(int c) const {
    const TNiffStaff* staff = ValidCursor(c) ? CursorStaff(m_cursors[c]) : nullptr;
    return staff ? staff->rect : TNiffRect32{};
}

// Reads the place tag of the cursor's current chunk, x in its first two bytes and y in the next
// two. Both are 0 when it returns false, so the return value is needed to tell that from a real
// place at 0, 0.
bool CNiffRead::GetAbsolutePlacement(int c, std::int16_t& x, std::int16_t& y) const {
    x = y = 0;
    const std::int64_t tag = FindTagInCurrent(c, niff::kTagAbsPlace.id);
    if (tag == kNone || TagSize(tag) < 4)
        return false;
    x = Short(TagData(tag));
    y = Short(TagData(tag) + 2);
    return true;
}

}  // namespace corv
