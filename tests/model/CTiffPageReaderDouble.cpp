/*
 * Writes small TIFF files in memory and reads back their page count, sizes and resolution. After
 * the 8-byte header, each page is laid out as its directory, an optional 8-byte resolution and a
 * strip of zero bytes, and each directory links to the next. The reader follows those links first
 * to count the pages, then scans the entries of the one asked for; it does not read the strips.
 * Put and Get share the low-byte-first order that both sides depend on.
 */
#include "model/CTiffPageReaderDouble.h"

#include "base/CPageBitmap.h"

namespace corv::test {
namespace {

void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int n) {
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Builds the value from its highest byte down. Bytes past the end count as 0, so a cut-off file
// yields zeros instead of a read outside the span.
std::uint32_t Get(std::span<const std::uint8_t> file, std::size_t offset, int n) {
    std::uint32_t value = 0;
    for (int i = n - 1; i >= 0; --i)
        value = (value << 8) | (offset + i < file.size() ? file[offset + i] : 0);
    return value;
}

}  // namespace

std::vector<std::uint8_t> MakeTestTiff(const std::vector<TTiffPage>& pages) {
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
    // The first directory follows the header directly. With no pages this offset equals the file's
    // size, which the reader takes as the end of the chain.
    Put(out, 8, 4);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const TTiffPage& page = pages[p];
        // Rows are padded to whole bytes: a page 10 wide and 3 high takes (10 + 7) / 8 * 3 = 6
        // bytes.
        const std::uint32_t stripBytes = static_cast<std::uint32_t>((page.width + 7) / 8 * page.height);
        struct TEntry {
            std::uint16_t tag, type;
            std::uint32_t value;
        };
        // TIFF wants entries in ascending tag order, so the resolution tags can simply be appended
        // after 279.
        std::vector<TEntry> entries = {{256, 4, static_cast<std::uint32_t>(page.width)},
                                       {257, 4, static_cast<std::uint32_t>(page.height)},
                                       {258, 3, 1},
                                       {259, 3, 1},
                                       {262, 3, 0},
                                       {273, 4, 0},  // strip offset, set below
                                       {277, 3, 1},
                                       {278, 4, static_cast<std::uint32_t>(page.height)},
                                       {279, 4, stripBytes}};
        if (page.dotsPerInch > 0) {
            entries.push_back({282, 5, 0});  // rational offset, set below
            entries.push_back({283, 5, 0});
            entries.push_back({296, 3, 2});
        }
        const std::uint32_t directory = static_cast<std::uint32_t>(out.size());
        // Two bytes of count, 12 per entry and 4 for the link: a first page without resolution has
        // 9 entries and ends at 8 + 2 + 108 + 4 = 122.
        const std::uint32_t after = directory + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
        const std::uint32_t rational = after;
        const std::uint32_t strip = after + (page.dotsPerInch > 0 ? 8 : 0);
        Put(out, static_cast<std::uint32_t>(entries.size()), 2);
        for (TEntry& entry : entries) {
            if (entry.tag == 273)
                entry.value = strip;
            if (entry.tag == 282 || entry.tag == 283)
                entry.value = rational;
            Put(out, entry.tag, 2);
            Put(out, entry.type, 2);
            Put(out, 1, 4);
            // The value field is always four bytes wide; a short value fills two and is padded
            // below, which keeps each entry at 12 bytes.
            Put(out, entry.value, entry.type == 3 ? 2 : 4);
            if (entry.type == 3)
                Put(out, 0, 2);
        }
        const bool last = p + 1 == pages.size();
        // The next directory starts where this page's strip ends; 0 closes the chain.
        Put(out, last ? 0 : strip + stripBytes, 4);
        if (page.dotsPerInch > 0) {
            Put(out, static_cast<std::uint32_t>(page.dotsPerInch), 4);
            Put(out, 1, 4);
        }
        out.resize(out.size() + stripBytes, 0);
    }
    return out;
}

int CTiffPageReaderDouble::ReadPage(std::span<const std::uint8_t> file, int page, CPageBitmap& bitmap,
                                    std::int32_t& pixelsPerMetre) {
    // Calls are counted and the outputs reset before any check, so a refused file or page leaves
    // no earlier result behind.
    ++m_calls;
    bitmap = CPageBitmap();
    pixelsPerMetre = 0;
    if (file.size() < 8 || file[0] != 'I' || file[1] != 'I' || Get(file, 2, 2) != 42)
        return 0;
    std::vector<std::uint32_t> directories;
    // The limit of 100 ends the walk when links form a loop. An offset of 0 or one past the file
    // ends it too.
    for (std::uint32_t offset = Get(file, 4, 4); offset != 0 && offset < file.size() && directories.size() < 100;
         offset = Get(file, offset + 2 + 12 * Get(file, offset, 2), 4))
        directories.push_back(offset);
    const int count = static_cast<int>(directories.size());
    if (page < 0 || page >= count)
        return count;
    const std::uint32_t directory = directories[static_cast<std::size_t>(page)];
    int width = 0;
    int height = 0;
    for (std::uint32_t i = 0; i < Get(file, directory, 2); ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        const std::uint32_t tag = Get(file, entry, 2);
        const std::uint32_t value = Get(file, entry + 8, 4);
        if (tag == 256)
            width = static_cast<int>(value);
        else if (tag == 257)
            height = static_cast<int>(value);
        else if (tag == 282)
            pixelsPerMetre = static_cast<std::int32_t>(Get(file, value, 4) / 0.0254 + 0.5);
    }
    bitmap = CPageBitmap::Blank(width, height);
    return count;
}

}  // namespace corv::test
