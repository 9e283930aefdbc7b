#include "imaging/CTiffFile.h"

#include "imaging/RasterDiagnostics.h"
#include "imaging/RasterThreshold.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <utility>

namespace corv {

// The file's bytes: a read-only view when reading, a growing buffer when writing.
struct CTiffFile::CMemory {
    std::span<const std::uint8_t> m_input;
    std::vector<std::uint8_t> m_output;
    std::uint64_t m_position = 0;
    bool m_failed = false;   // a write ran out of memory
    int m_errors = 0;        // errors libtiff reported for this file
    int m_guessedSizes = 0;  // directories whose strip sizes libtiff guessed from the file's size

    std::uint64_t Size() const { return m_input.empty() ? m_output.size() : m_input.size(); }
};

namespace {

constexpr int kDefaultDpi = 200;
constexpr double kMaxDpi = 100000;  // larger values are damage, not resolutions
// The largest block libtiff may allocate at once: no more than a page may take.
constexpr tmsize_t kMaxLibtiffAllocation = static_cast<tmsize_t>(kPageMemoryBudget);

// libtiff's messages of one file go to our message callback; errors are also counted, because libtiff
// skips a damaged tag with an error and carries on, and such a page must not load as if it were sound.
int ForwardError(TIFF*, void* memory, const char* module, const char* format, va_list arguments) {
    ++static_cast<CTiffFile::CMemory*>(memory)->m_errors;
    PrintMessageV(module, 1, format, arguments);
    return 1;
}

// A tag whose value lies past the end of the file comes as a warning ("IO error during reading of ...; tag
// ignored"); for a page it means a cut file whose resolution, say, would silently fall back to a default.
int ForwardWarning(TIFF*, void* memory, const char* module, const char* format, va_list arguments) {
    if (std::strstr(format, "IO error") != nullptr)
        ++static_cast<CTiffFile::CMemory*>(memory)->m_errors;
    // "missing required StripByteCounts field, calculating from imagelength"
    if (std::strstr(format, "calculating from imagelength") != nullptr)
        ++static_cast<CTiffFile::CMemory*>(memory)->m_guessedSizes;
    PrintMessageV(module, 2, format, arguments);
    return 1;
}

CTiffFile::CMemory& MemoryOf(thandle_t handle) {
    return *static_cast<CTiffFile::CMemory*>(handle);
}

// libtiff also reads back what it wrote, to link each new directory to the previous one.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
    CTiffFile::CMemory& memory = MemoryOf(handle);
    const std::uint8_t* data = memory.m_input.empty() ? memory.m_output.data() : memory.m_input.data();
    if (size <= 0 || memory.m_position >= memory.Size())
        return 0;
    const std::uint64_t available = memory.Size() - memory.m_position;
    const std::uint64_t count = std::min<std::uint64_t>(available, static_cast<std::uint64_t>(size));
    std::memcpy(buffer, data + memory.m_position, count);
    memory.m_position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
    CTiffFile::CMemory& memory = MemoryOf(handle);
    if (!memory.m_input.empty() || size < 0)
        return -1;
    const std::uint64_t end = memory.m_position + static_cast<std::uint64_t>(size);
    try {
        if (end > memory.m_output.size())
            memory.m_output.resize(end);
    } catch (const std::exception&) {
        memory.m_failed = true;
        return -1;
    }
    std::memcpy(memory.m_output.data() + memory.m_position, buffer, static_cast<std::size_t>(size));
    memory.m_position = end;
    return size;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    CTiffFile::CMemory& memory = MemoryOf(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = memory.m_position;
    else if (whence == SEEK_END)
        base = memory.Size();
    if (offset > UINT64_MAX - base)
        return static_cast<toff_t>(-1);
    memory.m_position = base + offset;
    return memory.m_position;
}

int CloseProc(thandle_t) {
    return 0;
}
toff_t SizeProc(thandle_t handle) {
    return MemoryOf(handle).Size();
}

// Reading maps the caller's bytes straight in; libtiff never writes to a mapped file.
int MapProc(thandle_t handle, void** base, toff_t* size) {
    CTiffFile::CMemory& memory = MemoryOf(handle);
    if (memory.m_input.empty())
        return 0;
    *base = const_cast<std::uint8_t*>(memory.m_input.data());
    *size = memory.m_input.size();
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

TIFF* OpenClient(CTiffFile::CMemory& memory, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, &ForwardError, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &ForwardWarning, &memory);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibtiffAllocation);
    TIFF* file = TIFFClientOpenExt("TIFF", mode, &memory, &ReadProc, &WriteProc, &SeekProc, &CloseProc, &SizeProc,
                                   &MapProc, &UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return file;
}

// 16-bit samples are read as 8-bit ones (their high byte): the library's pages hold at most 8 bits a sample.
int TypeForSamples(int bitsPerSample, int samplesPerPixel) {
    if (bitsPerSample == 1)
        return samplesPerPixel == 1 ? IMG_BILEVEL : -1;
    switch (samplesPerPixel) {
        case 1:
            return IMG_GRAY8;
        case 2:
            return IMG_GRAYALPHA16;
        case 3:
            return IMG_RGB24;
        default:
            return IMG_RGBA32;
    }
}

// Dots per inch from the resolution tags, with the no-unit and centimetre cases; 200 where there is none.
void PageResolution(TIFF* file, int width, int& dpiX, int& dpiY) {
    float x = 0;
    float y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    const bool hasX = TIFFGetField(file, TIFFTAG_XRESOLUTION, &x) == 1;
    const bool hasY = TIFFGetField(file, TIFFTAG_YRESOLUTION, &y) == 1;
    double resX = hasX ? x : 0;
    double resY = hasY ? y : 0;
    if (TIFFGetField(file, TIFFTAG_RESOLUTIONUNIT, &unit) == 1) {
        if (unit == RESUNIT_NONE) {
            // Only the aspect ratio is known: assume a page a quarter of its width in dpi.
            if (resX > 0 && resY > 0) {
                const double k = width / 4;
                resX = resX * k / resY;
                resY = k;
            } else {
                resX = resY = 0;
            }
        } else if (unit == RESUNIT_CENTIMETER) {
            resX *= 2.54;
            resY *= 2.54;
        }
    }
    const auto toDpi = [](double value) {
        if (!(value >= 1 && value <= kMaxDpi))
            return kDefaultDpi;
        return static_cast<int>(value);
    };
    dpiX = toDpi(resX);
    dpiY = toDpi(resY);
}

// The most bytes one byte of a scheme's data can decode to. The other schemes get a generous common bound: CCITT
// codes a white row of 32767 pixels in one bit, about 32768 to 1, and JPEG needs bits for every 8 x 8 block.
std::uint64_t MaxExpansion(int compression) {
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:
            return 64;  // two bytes repeat one byte at most 128 times
        case COMPRESSION_LZW:
            return 4096;  // a code takes at least 9 bits and stands for fewer than 4096 bytes
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return 1032;  // deflate's own limit
        default:
            return 65536;
    }
}

// Whether the data the page's strips (or tiles) actually have in the file can decode to `pageBytes`: the page is
// allocated before its rows are decoded, and a file of a few bytes must not make that gigabytes. Strips may share
// their bytes (many strips naming the same few hundred bytes), so each byte of the file counts once.
bool StripsCanFillPage(TIFF* file, std::uint64_t fileSize, std::uint64_t pageBytes, int compression) {
    // A scheme libtiff has no decoder for (an unknown Compression value) decodes nothing.
    if (!TIFFIsCODECConfigured(static_cast<std::uint16_t>(compression)))
        return false;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    const std::uint32_t strips = TIFFNumberOfStrips(file);
    try {
        ranges.reserve(strips);
    } catch (const std::exception&) {
        return false;
    }
    for (std::uint32_t strip = 0; strip < strips; ++strip) {
        const std::uint64_t offset = TIFFGetStrileOffset(file, strip);
        if (offset < fileSize)
            ranges.emplace_back(offset, offset + std::min(TIFFGetStrileByteCount(file, strip), fileSize - offset));
    }
    std::sort(ranges.begin(), ranges.end());
    std::uint64_t present = 0;
    std::uint64_t covered = 0;  // the end of the bytes counted so far
    for (const auto& [start, end] : ranges) {
        const std::uint64_t from = std::max(start, covered);
        if (end > from)
            present += end - from;
        covered = std::max(covered, end);
    }
    const std::uint64_t expansion = MaxExpansion(compression);
    return present > 0 && present >= (pageBytes + expansion - 1) / expansion;
}

// Where the current directory keeps its link to the next one, and the link's size; nothing when the link is not
// wholly inside the file. libtiff reads a link cut off by the file's end as the end of the chain, but when it adds
// a page it reads the link whole, completed by the new page's first bytes, and walks on into them (for ever, if
// they lead back).
std::optional<std::pair<std::uint64_t, std::uint64_t>> LinkOfDirectory(TIFF* file,
                                                                       std::span<const std::uint8_t> bytes) {
    const bool big = TIFFIsBigTIFF(file) != 0;
    const std::uint64_t countSize = big ? 8 : 2;
    const std::uint64_t entrySize = big ? 20 : 12;
    const std::uint64_t linkSize = big ? 8 : 4;
    const std::uint64_t directory = TIFFCurrentDirOffset(file);
    if (bytes.size() < 2 || directory > bytes.size() || bytes.size() - directory < countSize)
        return std::nullopt;
    const bool littleEndian = bytes[0] == 'I';
    std::uint64_t count = 0;
    for (std::uint64_t i = 0; i < countSize; ++i) {
        const std::uint64_t byte = bytes[directory + (littleEndian ? countSize - 1 - i : i)];
        count = count << 8 | byte;
    }
    const std::uint64_t room = bytes.size() - directory - countSize;
    if (count > room / entrySize || room - count * entrySize < linkSize)
        return std::nullopt;
    return std::make_pair(directory + countSize + count * entrySize, linkSize);
}

std::string DateTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace

CTiffFile::CTiffFile(std::unique_ptr<CMemory> memory, tiff* file, bool writing)
    : m_memory(std::move(memory)), m_file(file), m_writing(writing) {}

CTiffFile::~CTiffFile() {
    if (m_file)
        TIFFClose(m_file);
}

std::unique_ptr<CTiffFile> CTiffFile::OpenRead(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return nullptr;
    auto memory = std::unique_ptr<CMemory>(new (std::nothrow) CMemory);
    if (!memory)
        return nullptr;
    memory->m_input = bytes;
    TIFF* file = OpenClient(*memory, "r");
    if (!file)
        return nullptr;
    return std::unique_ptr<CTiffFile>(new (std::nothrow) CTiffFile(std::move(memory), file, false));
}

std::unique_ptr<CTiffFile> CTiffFile::OpenWrite() {
    auto memory = std::unique_ptr<CMemory>(new (std::nothrow) CMemory);
    if (!memory)
        return nullptr;
    TIFF* file = OpenClient(*memory, "w");
    if (!file)
        return nullptr;
    return std::unique_ptr<CTiffFile>(new (std::nothrow) CTiffFile(std::move(memory), file, true));
}

std::unique_ptr<CTiffFile> CTiffFile::OpenAppend(std::vector<std::uint8_t> bytes) {
    auto memory = std::unique_ptr<CMemory>(new (std::nothrow) CMemory);
    if (!memory || bytes.empty())
        return nullptr;
    // libtiff links the new page by walking the file's chain of directories itself, and follows a chain that
    // leads back into itself for ever: the whole chain must read to its end first. A page whose strip sizes are
    // missing has them guessed from the file's size, so the page added after it would change how it reads: such
    // a file is not appended to either.
    const int pages = CountSoundPages(bytes);
    if (pages < 1)
        return nullptr;
    memory->m_output = std::move(bytes);
    TIFF* file = OpenClient(*memory, "a");
    if (!file)
        return nullptr;
    auto handle = std::unique_ptr<CTiffFile>(new (std::nothrow) CTiffFile(std::move(memory), file, true));
    if (handle && handle->m_memory->m_errors != 0)
        return nullptr;
    if (handle)
        handle->m_appendedTo = pages;
    return handle;
}

int CTiffFile::CountSoundPages(std::span<const std::uint8_t> bytes) {
    const std::unique_ptr<CTiffFile> reader = OpenRead(bytes);
    if (!reader)
        return -1;
    // The page data of the whole file, as [start, end) ranges inside it.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> data;
    int pages = 0;
    int next = 1;
    for (; next == 1; next = reader->NextPage()) {
        ++pages;
        const std::uint32_t strips = TIFFNumberOfStrips(reader->m_file);
        for (std::uint32_t strip = 0; strip < strips; ++strip) {
            const std::uint64_t offset = TIFFGetStrileOffset(reader->m_file, strip);
            if (offset < bytes.size())
                data.emplace_back(
                    offset, offset + std::min(TIFFGetStrileByteCount(reader->m_file, strip), bytes.size() - offset));
        }
    }
    const auto link = LinkOfDirectory(reader->m_file, bytes);
    if (next != 0 || reader->m_memory->m_guessedSizes != 0 || !link)
        return -1;
    // Adding a page rewrites the last link; page data lying over it would change with it.
    const std::uint64_t linkEnd = link->first + link->second;
    for (const auto& [start, end] : data)
        if (start < linkEnd && link->first < end)
            return -1;
    return pages;
}

bool CTiffFile::SkipPages(int count) {
    for (int i = 0; i < count; ++i)
        if (NextPage() != 1)
            return false;
    return true;
}

std::uint64_t CTiffFile::PageBytes() {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerSample = 1;
    std::uint16_t samplesPerPixel = 1;
    TIFFGetField(m_file, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(m_file, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(m_file, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(m_file, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    if ((bitsPerSample != 1 && bitsPerSample != 8 && bitsPerSample != 16) || samplesPerPixel < 1 ||
        samplesPerPixel > 4 || width > kMaxImageSide || height > kMaxImageSide)
        return 0;
    const int type = TypeForSamples(bitsPerSample, samplesPerPixel);
    return type < 0 ? 0 : ImageRowBytes(static_cast<int>(height), static_cast<int>(width), type);
}

RasterStatus CTiffFile::ReadPage(RasterImage& image, std::uint64_t maxBytes) {
    if (m_writing)
        return kRasterUnsupported;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    std::uint16_t bitsPerSample = 1;
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetField(m_file, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(m_file, TIFFTAG_IMAGEWIDTH, &width);
    const bool hasPhotometric = TIFFGetField(m_file, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
    TIFFGetField(m_file, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(m_file, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(m_file, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(m_file, TIFFTAG_PLANARCONFIG, &planar);
    if ((bitsPerSample != 1 && bitsPerSample != 8 && bitsPerSample != 16) || samplesPerPixel < 1 ||
        samplesPerPixel > 4 || width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide ||
        (planar != PLANARCONFIG_CONTIG && samplesPerPixel > 1))
        return kRasterUnsupported;
    const int type = TypeForSamples(bitsPerSample, samplesPerPixel);
    if (type < 0)
        return kRasterUnsupported;
    const std::uint64_t scanline = TIFFScanlineSize64(m_file);
    if (!StripsCanFillPage(m_file, m_memory->Size(), scanline * height, GetCompression())) {
        ReportError("LoadTiff", "the data of a page of %u x %u pixels is too short to fill it",
                    static_cast<unsigned>(width), static_cast<unsigned>(height));
        return kRasterFailed;
    }
    const std::uint64_t pageBytes = ImageRowBytes(static_cast<int>(height), static_cast<int>(width), type);
    if (pageBytes > maxBytes) {
        ReportError("LoadTiff", "a page of %u x %u pixels would take %llu MB, more than the %llu MB left for pages",
                    static_cast<unsigned>(width), static_cast<unsigned>(height),
                    static_cast<unsigned long long>(pageBytes >> 20), static_cast<unsigned long long>(maxBytes >> 20));
        return kRasterFailed;
    }
    int dpiX = 0;
    int dpiY = 0;
    PageResolution(m_file, static_cast<int>(width), dpiX, dpiY);
    RasterImage page;
    const RasterStatus created = CreateImage(page, static_cast<int>(height), static_cast<int>(width), type);
    if (created != kRasterOk)
        return created;
    // libtiff writes a whole scanline into each row; a layout it decodes wider than our row is refused.
    const bool wide = bitsPerSample == 16;
    if (wide ? scanline != 2 * static_cast<std::uint64_t>(width) * samplesPerPixel
             : scanline > static_cast<std::uint64_t>(GetImageStride(page)))
        return kRasterUnsupported;
    SetDpiX(page, dpiX);
    SetDpiY(page, dpiY);
    const RasterStatus loaded = wide ? LoadWideRows(page, orientation, scanline) : LoadRows(page, orientation);
    if (loaded != kRasterOk)
        return loaded;
    if (m_memory->m_errors != 0)
        return kRasterFailed;
    // The library's sense: a set bit is black and gray 0 is black. A bilevel page without the tag is
    // white-is-zero by default.
    if ((type == IMG_BILEVEL && photometric == PHOTOMETRIC_MINISBLACK) ||
        (type == IMG_GRAY8 && hasPhotometric && photometric == PHOTOMETRIC_MINISWHITE))
        Invert(page);
    image = std::move(page);
    return kRasterOk;
}

bool CTiffFile::PageGeometry(int& width, int& height, int& dpiX, int& dpiY) {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    TIFFGetField(m_file, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(m_file, TIFFTAG_IMAGELENGTH, &h);
    if (w < 1 || w > kMaxImageSide || h < 1 || h > kMaxImageSide)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    PageResolution(m_file, width, dpiX, dpiY);
    return true;
}

RasterStatus CTiffFile::LoadRows(RasterImage& image, int orientation) {
    const int height = GetImageHeight(image);
    const bool bottomUp = orientation == ORIENTATION_BOTLEFT;
    if (!bottomUp && orientation != ORIENTATION_TOPLEFT)
        PrintMessage("LoadTiff", 2, "Orientation non geree: %d", orientation);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const int row = bottomUp ? height - 1 - fileRow : fileRow;
        // A row that cannot be decoded means a damaged page: refuse it rather than show a partly blank page.
        if (TIFFReadScanline(m_file, GetImageRow(image, row), static_cast<std::uint32_t>(fileRow), 0) < 0)
            return kRasterFailed;
    }
    return kRasterOk;
}

RasterStatus CTiffFile::LoadWideRows(RasterImage& image, int orientation, std::uint64_t scanline) {
    const int height = GetImageHeight(image);
    const bool bottomUp = orientation == ORIENTATION_BOTLEFT;
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(scanline / 2));
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const int row = bottomUp ? height - 1 - fileRow : fileRow;
        if (TIFFReadScanline(m_file, samples.data(), static_cast<std::uint32_t>(fileRow), 0) < 0)
            return kRasterFailed;
        std::uint8_t* out = GetImageRow(image, row);
        for (std::size_t i = 0; i < samples.size(); ++i)
            out[i] = static_cast<std::uint8_t>(samples[i] >> 8);
    }
    return kRasterOk;
}

int CTiffFile::NextPage() {
    if (m_writing) {
        PrintMessage("NextTIFFImage", 1, "fichier TIFF pas en lecture");
        return RasterCode(kRasterUnsupported);
    }
    if (TIFFLastDirectory(m_file))
        return 0;
    // A further page is announced: failing to read it means the file is damaged, not that it ends here.
    return TIFFReadDirectory(m_file) == 1 ? 1 : RasterCode(kRasterFailed);
}

int CTiffFile::GetCompression() {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(m_file, TIFFTAG_COMPRESSION, &compression);
    return compression;
}

RasterStatus CTiffFile::WritePage(const RasterImage& image, int compression) {
    const int type = GetImageType(image);
    if (!m_writing || (type != IMG_BILEVEL && type != IMG_GRAY8)) {
        PrintMessage("CompressTIFF", 1, "Ne gere pas ce type d'image");
        return kRasterUnsupported;
    }
    const auto width = static_cast<std::uint32_t>(GetImageWidth(image));
    const auto height = static_cast<std::uint32_t>(GetImageHeight(image));
    if (width == 0 || height == 0)
        return kRasterUnsupported;
    const std::string dateTime = DateTimeNow();
    bool ok = TIFFSetField(m_file, TIFFTAG_IMAGEWIDTH, width) == 1 &&
              TIFFSetField(m_file, TIFFTAG_IMAGELENGTH, height) == 1 &&
              TIFFSetField(m_file, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(compression)) == 1 &&
              TIFFSetField(m_file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
              TIFFSetField(m_file, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
              TIFFSetField(m_file, TIFFTAG_BITSPERSAMPLE, type == IMG_BILEVEL ? 1 : 8) == 1 &&
              TIFFSetField(m_file, TIFFTAG_PHOTOMETRIC,
                           type == IMG_BILEVEL ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK) == 1 &&
              TIFFSetField(m_file, TIFFTAG_ROWSPERSTRIP, height) == 1 &&
              TIFFSetField(m_file, TIFFTAG_DATETIME, dateTime.c_str()) == 1 &&
              TIFFSetField(m_file, TIFFTAG_SOFTWARE, kRasterModuleName) == 1;
    const int dpiX = GetDpiX(image);
    const int dpiY = GetDpiY(image);
    if (ok && dpiX != 0 && dpiY != 0)
        ok = TIFFSetField(m_file, TIFFTAG_XRESOLUTION, static_cast<float>(dpiX)) == 1 &&
             TIFFSetField(m_file, TIFFTAG_YRESOLUTION, static_cast<float>(dpiY)) == 1 &&
             TIFFSetField(m_file, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) == 1;
    for (std::uint32_t row = 0; ok && row < height; ++row)
        ok = TIFFWriteScanline(m_file, const_cast<std::uint8_t*>(GetImageRow(image, static_cast<int>(row))), row, 0) ==
             1;
    ok = ok && TIFFWriteDirectory(m_file) == 1 && !m_memory->m_failed;
    if (!ok)
        return kRasterFailed;
    ++m_pagesWritten;
    return kRasterOk;
}

bool CTiffFile::Finish(std::vector<std::uint8_t>& bytes) {
    if (!m_writing || !m_file)
        return false;
    TIFFClose(m_file);
    m_file = nullptr;
    if (m_memory->m_failed)
        return false;
    // The result must read as the file's pages followed by the new ones; anything else means libtiff linked the new
    // pages where the file's damage led it.
    if (m_appendedTo >= 0 && CountSoundPages(m_memory->m_output) != m_appendedTo + m_pagesWritten)
        return false;
    bytes = std::move(m_memory->m_output);
    return true;
}

}  // namespace corv
