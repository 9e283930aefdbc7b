#pragma once
// One TIFF file held in memory, open for reading pages or for writing them, over libtiff. Pages are read from
// the bytes of a whole file and written into a byte buffer, so damaged input never reaches past its buffer and
// saving can go through a temporary file. Nothing outside this library sees a libtiff type.

#include "imaging/RasterImage.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct tiff;

namespace corv {

// TIFF Compression tag values the library writes.
constexpr int kTiffCompressionNone = 1;
constexpr int kTiffCompressionGroup4 = 4;
constexpr int kTiffCompressionLzw = 5;
constexpr int kTiffCompressionPackBits = 32773;

class CTiffFile {
public:
    // Opens the file whose bytes are given (they must outlive the handle) at its first page; null when libtiff
    // cannot read its header or first directory.
    static std::unique_ptr<CTiffFile> OpenRead(std::span<const std::uint8_t> bytes);
    // A new, empty file to write pages into; null when memory runs out.
    static std::unique_ptr<CTiffFile> OpenWrite();
    // The file whose bytes are given, open for adding pages after its own, which stay as they are; null when
    // libtiff cannot read it or reports damage, or a directory of its chain cannot be read or lacks its strip
    // sizes.
    static std::unique_ptr<CTiffFile> OpenAppend(std::vector<std::uint8_t> bytes);
    ~CTiffFile();
    CTiffFile(const CTiffFile&) = delete;
    CTiffFile& operator=(const CTiffFile&) = delete;

    // Reads the current page: 1-bit pages become bilevel images (set bit black), 8-bit pages gray, gray with
    // alpha, RGB or RGBA by their samples. 0, -4 for a page the library cannot take (other depths, 1-bit pages
    // with several samples, separate planes, sizes outside 1..kMaxImageSide), -1 when memory runs out, the rows
    // cannot be read, or the page's rows would take more than `maxBytes` (refused before anything is allocated,
    // with a message through the library's error channel).
    RasterStatus ReadPage(RasterImage& image, std::uint64_t maxBytes = kPageMemoryBudget);
    // The bytes the current page's rows would take, from its declared size and samples, without decoding it; 0
    // for a page ReadPage would refuse for its type or size.
    std::uint64_t PageBytes();
    // The current page's size in pixels and its resolution as ReadPage gives them, from the page's tags alone;
    // false for a size ReadPage refuses.
    bool PageGeometry(int& width, int& height, int& dpiX, int& dpiY);
    // Moves to the next page: 1, 0 when the current page is the last one, -1 when the next page announced
    // cannot be read, -4 on a file open for writing.
    int NextPage();
    // Moves on `count` pages without decoding any; false when the file has fewer pages or is damaged.
    bool SkipPages(int count);
    // The Compression tag of the current page.
    int GetCompression();
    // Writes a bilevel or 8-bit gray image as the next page with the given Compression tag value. 0, -4 for
    // another image type, -1 when libtiff fails.
    RasterStatus WritePage(const RasterImage& image, int compression);
    // Closes a file open for writing and hands out its bytes; false when libtiff failed to finish it, or when a
    // file appended to does not read as its own pages followed by those written.
    bool Finish(std::vector<std::uint8_t>& bytes);

    // The file's bytes; defined with libtiff's input and output procedures.
    struct CMemory;

private:
    CTiffFile(std::unique_ptr<CMemory> memory, tiff* file, bool writing);
    RasterStatus LoadRows(RasterImage& image, int orientation);
    // Rows of 16-bit samples, each kept as its high byte.
    RasterStatus LoadWideRows(RasterImage& image, int orientation, std::uint64_t scanline);
    // The pages of a file whose chain of directories reads to its end, with the last link wholly inside the file
    // and no page data over it, and whose strip sizes are all given; -1 for any other.
    static int CountSoundPages(std::span<const std::uint8_t> bytes);

    std::unique_ptr<CMemory> m_memory;
    tiff* m_file;
    bool m_writing;
    int m_appendedTo = -1;  // pages of the file being appended to; -1 for a new file
    int m_pagesWritten = 0;
};

}  // namespace corv
