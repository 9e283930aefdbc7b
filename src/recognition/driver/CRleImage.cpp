// Building the run buffers of CRleImage, finding a line's record, and the run lookups.

#include "recognition/driver/CRleImage.h"

#include "base/StringTable.h"
#include "imaging/RasterImage.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

namespace corv {

namespace {

constexpr int kStrRleMemory = 24647;
constexpr int kStrPageTooLarge = 90400;
constexpr int kStrTooManyRuns = 90402;

// Appends one record from the run boundaries (alternately start and end, starting with a start) of a line of
// full length `length`; the record always ends with a pair whose end is the length.
void AppendRecord(std::vector<std::uint16_t>& out, const std::vector<std::uint16_t>& bounds, int length,
                  int previousLength) {
    const std::size_t start = out.size();
    int black = 0;
    for (std::size_t i = 0; i + 1 < bounds.size(); i += 2)
        black += bounds[i + 1] - bounds[i];
    out.resize(start + kRleHeaderWords);
    out.insert(out.end(), bounds.begin(), bounds.end());
    if (bounds.size() % 2 == 1) {
        // The line ends in black: its last run ends at the full length.
        out.push_back(static_cast<std::uint16_t>(length));
        black += length - bounds.back();
    } else {
        // The line ends in white: an empty pair at the full length.
        out.push_back(static_cast<std::uint16_t>(length));
        out.push_back(static_cast<std::uint16_t>(length));
    }
    out[start] = static_cast<std::uint16_t>(out.size() - start);
    out[start + 1] = static_cast<std::uint16_t>(previousLength);
    out[start + 2] = static_cast<std::uint16_t>(black);
}

// One scan line with ink as set bits and the padding cleared: padding is background whatever the bits say.
void NormaliseScanLine(const std::uint8_t* in, int stride, int width, bool inkIsClear, std::uint8_t* out) {
    for (int i = 0; i < stride; ++i)
        out[i] = inkIsClear ? static_cast<std::uint8_t>(~in[i]) : in[i];
    const int fullBytes = width >> 3;
    if (width & 7)
        out[fullBytes] &= static_cast<std::uint8_t>(0xFF00 >> (width & 7));
    for (int i = fullBytes + ((width & 7) ? 1 : 0); i < stride; ++i)
        out[i] = 0;
}

// Boundaries of the black runs of one normalised scan line; whole bytes of one kind are one step.
void RowBounds(const std::uint8_t* line, int bytes, std::vector<std::uint16_t>& bounds) {
    bounds.clear();
    bool black = false;
    for (int i = 0; i < bytes; ++i) {
        const std::uint8_t byte = line[i];
        if (byte == (black ? 0xFF : 0x00))
            continue;
        for (int bit = 0; bit < 8; ++bit) {
            const bool pixel = (byte & (0x80 >> bit)) != 0;
            if (pixel != black) {
                bounds.push_back(static_cast<std::uint16_t>(i * 8 + bit));
                black = pixel;
            }
        }
    }
}

}  // namespace

int RleStride(int width) {
    return ((width + 31) >> 3) & ~3;
}

CRleImage::CRleImage(int sixthInch, int unit) : m_sixthInch(sixthInch), m_unit(unit) {}

void CRleImage::SetScale(int sixthInch, int unit) {
    m_sixthInch = sixthInch;
    m_unit = unit;
}

bool CRleImage::Build(const TRleBitmapDesc& desc, std::span<const std::uint8_t> bits) {
    m_error.clear();
    m_rows.clear();
    m_columns.clear();
    m_rowIndex.clear();
    m_columnIndex.clear();
    m_width = m_height = 0;
    if (desc.width > kMaxPageSide || desc.height > kMaxPageSide) {
        m_error = GetString(kStrPageTooLarge);
        return false;
    }
    const int stride = RleStride(desc.width);
    if (desc.width <= 0 || desc.height <= 0 || desc.stride != stride ||
        desc.size != static_cast<std::uint32_t>(stride) * static_cast<std::uint32_t>(desc.height) ||
        bits.size() < desc.size) {
        m_error = GetString(kStrRleMemory);
        return false;
    }
    try {
        const int width = desc.width;
        const int height = desc.height;
        const int length = 8 * stride;
        std::vector<std::uint8_t> line(stride);
        std::vector<std::uint8_t> previous(stride, 0);
        auto scanLine = [&](int y, std::uint8_t* out) {
            const std::uint8_t* scan = bits.data() + desc.size - static_cast<std::size_t>(y + 1) * stride;
            NormaliseScanLine(scan, stride, width, desc.inkIsClear != 0, out);
        };
        // First pass: the size of both buffers, from the runs of every row and the changes down every column,
        // so that the buffers cost memory in proportion to the runs and a page with more runs than any page
        // of music is refused before anything large is allocated.
        std::vector<std::int32_t> columnCounts(width, 0);
        std::uint64_t rowWords = 0;
        for (int y = 0; y < height; ++y) {
            scanLine(y, line.data());
            int changes = 0;
            bool black = false;
            for (int i = 0; i < stride; ++i) {
                const std::uint8_t byte = line[i];
                // Run boundaries inside the byte and at its left edge.
                const std::uint8_t shifted = static_cast<std::uint8_t>((byte >> 1) | (black ? 0x80 : 0));
                changes += __builtin_popcount(static_cast<unsigned>(byte ^ shifted));
                black = (byte & 1) != 0;
                std::uint8_t changed = line[i] ^ previous[i];
                while (changed) {
                    const int bit = __builtin_clz(static_cast<unsigned>(changed)) - 24;
                    ++columnCounts[i * 8 + bit];
                    changed &= static_cast<std::uint8_t>(~(0x80 >> bit));
                }
            }
            rowWords += kRleHeaderWords + changes + 2;
            std::swap(line, previous);
        }
        std::uint64_t columnWords = 0;
        for (int x = 0; x < width; ++x)
            columnWords += kRleHeaderWords + columnCounts[x] + 2;
        if (rowWords + columnWords > kMaxRunWords) {
            char text[300];
            std::snprintf(text, sizeof text, std::string(GetString(kStrTooManyRuns)).c_str(),
                          static_cast<int>((rowWords + columnWords) / 2 / 1000000));
            m_error = text;
            return false;
        }

        m_rows.reserve(static_cast<std::size_t>(rowWords));
        m_rowIndex.assign((height >> 4) + 2, 0);
        // Every column's record has its place in one buffer: the boundaries are written straight into it.
        std::vector<std::int32_t> columnStart(width + 1, 0);
        for (int x = 0; x < width; ++x)
            columnStart[x + 1] = columnStart[x] + kRleHeaderWords + columnCounts[x] + (columnCounts[x] % 2 ? 1 : 2);
        m_columns.assign(static_cast<std::size_t>(columnStart[width]), 0);
        std::vector<std::int32_t>& cursor = columnCounts;  // reused: the write position of every column
        for (int x = 0; x < width; ++x)
            cursor[x] = columnStart[x] + kRleHeaderWords;
        std::fill(previous.begin(), previous.end(), 0);
        std::vector<std::uint16_t> bounds;
        int previousLength = 0;
        for (int y = 0; y < height; ++y) {
            scanLine(y, line.data());
            if ((y & 15) == 0)
                m_rowIndex[y >> 4] = static_cast<std::int32_t>(m_rows.size());
            RowBounds(line.data(), stride, bounds);
            const std::size_t before = m_rows.size();
            AppendRecord(m_rows, bounds, length, previousLength);
            previousLength = static_cast<int>(m_rows.size() - before);
            for (int i = 0; i < stride; ++i) {
                std::uint8_t changed = line[i] ^ previous[i];
                while (changed) {
                    const int bit = __builtin_clz(static_cast<unsigned>(changed)) - 24;
                    m_columns[cursor[i * 8 + bit]++] = static_cast<std::uint16_t>(y);
                    changed &= static_cast<std::uint8_t>(~(0x80 >> bit));
                }
            }
            std::swap(line, previous);
        }
        m_columnIndex.assign((width >> 4) + 4, 0);
        previousLength = 0;
        for (int x = 0; x < width; ++x) {
            if ((x & 15) == 0)
                m_columnIndex[x >> 4] = columnStart[x];
            std::uint16_t* record = m_columns.data() + columnStart[x];
            const int boundaries = cursor[x] - columnStart[x] - kRleHeaderWords;
            int black = 0;
            for (int k = 0; k + 1 < boundaries; k += 2)
                black += record[kRleHeaderWords + k + 1] - record[kRleHeaderWords + k];
            if (boundaries % 2 == 1) {
                // The column ends in black: its last run ends at the full length.
                black += height - record[kRleHeaderWords + boundaries - 1];
                record[kRleHeaderWords + boundaries] = static_cast<std::uint16_t>(height);
            } else {
                record[kRleHeaderWords + boundaries] = static_cast<std::uint16_t>(height);
                record[kRleHeaderWords + boundaries + 1] = static_cast<std::uint16_t>(height);
            }
            const int words = columnStart[x + 1] - columnStart[x];
            record[0] = static_cast<std::uint16_t>(words);
            record[1] = static_cast<std::uint16_t>(previousLength);
            record[2] = static_cast<std::uint16_t>(black);
            previousLength = words;
        }
    } catch (const std::bad_alloc&) {
        m_rows.clear();
        m_columns.clear();
        m_error = GetString(kStrRleMemory);
        return false;
    }
    m_width = desc.width;
    m_height = desc.height;
    return true;
}

bool CRleImage::Build(const RasterImage& page, int inkIsClear) {
    if (!HasImageData(page) || GetImageType(page) != IMG_BILEVEL) {
        m_error = GetString(kStrRleMemory);
        return false;
    }
    TRleBitmapDesc desc;
    desc.width = GetImageWidth(page);
    desc.height = GetImageHeight(page);
    desc.stride = GetImageStride(page);
    desc.size = static_cast<std::uint32_t>(desc.stride) * static_cast<std::uint32_t>(desc.height);
    desc.inkIsClear = inkIsClear;
    return Build(desc, std::span<const std::uint8_t>(GetImageBits(page), desc.size));
}

TRleLine CRleImage::LineAt(const std::vector<std::uint16_t>& words, const std::vector<std::int32_t>& index,
                           int position, int count) {
    if (position < 0 || position >= count)
        return nullptr;
    const std::uint16_t* record = words.data() + index[position >> 4];
    for (int i = position & 15; i > 0; --i)
        record += record[0];
    return record;
}

TRleLine CRleImage::RowLine(int y) const {
    return LineAt(m_rows, m_rowIndex, y, m_height);
}

TRleLine CRleImage::ColumnLine(int x) const {
    return LineAt(m_columns, m_columnIndex, x, m_width);
}

int CRleImage::LineRun(int position, int& start, int& end, TRleLine line, int limit) {
    const std::uint16_t* pairs = line + kRleHeaderWords;
    const int pairCount = (line[0] - kRleHeaderWords) / 2;
    int kind = kRunWhite;
    if (position < pairs[1]) {
        if (position < pairs[0]) {
            start = 0;
            end = pairs[0];
        } else {
            kind = kRunBlack;
            start = pairs[0];
            end = pairs[1];
        }
    } else {
        int i = 1;
        while (i < pairCount && pairs[2 * i + 1] <= position)
            ++i;
        if (i == pairCount) {
            // Beyond the line's full length: callers keep positions inside, so this is an empty white run.
            start = end = pairs[2 * pairCount - 1];
        } else if (position >= pairs[2 * i]) {
            kind = kRunBlack;
            start = pairs[2 * i];
            end = pairs[2 * i + 1];
        } else {
            start = pairs[2 * i - 1];
            end = pairs[2 * i];
        }
    }
    start = std::min(start, limit);
    end = std::min(end, limit);
    return kind;
}

int CRleImage::GetRowRun(int x, int y, int& start, int& end) const {
    if (y < 0 || y >= m_height || x < 0) {
        start = end = 0;
        return kRunWhite;
    }
    if (x >= m_width) {
        start = end = m_width;
        return kRunWhite;
    }
    return LineRun(x, start, end, RowLine(y), m_width);
}

int CRleImage::GetColumnRun(int y, int x, int& start, int& end) const {
    if (x < 0 || x >= m_width || y < 0) {
        start = end = 0;
        return kRunWhite;
    }
    if (y >= m_height) {
        start = end = m_height;
        return kRunWhite;
    }
    return LineRun(y, start, end, ColumnLine(x), m_height);
}

int CRleImage::IsBlack(int x, int y) const {
    int start = 0;
    int end = 0;
    return GetRowRun(x, y, start, end) == kRunBlack ? 1 : 0;
}

}  // namespace corv
