/*
 * Makes NIFF bytes from the inside out: a helper returns finished bytes, which the next one takes
 * as its body and measures, so no size is written by hand.
 */
#pragma once

// Bytes of hand-made NIFF files for the reader's and the importer's tests: big-endian numbers, chunks and lists
// padded to even sizes, and tags.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace corv::niffcraft {

using Bytes = std::vector<std::uint8_t>;

// Negative values come out in two's complement, so Be(-1, 2) is FF FF; a value too wide loses its
// high bytes.
inline Bytes Be(std::int64_t value, int width) {
    Bytes out;
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The size leaves out the pad: a body of 3 records 3 and takes 12 bytes in all.
inline Bytes Chunk(const std::string& id, const Bytes& body) {
    Bytes out = Cat({Text(id), Be(static_cast<std::int64_t>(body.size()), 4), body});
    if (body.size() & 1)
        out.push_back(0);
    return out;
}

inline Bytes List(const std::string& type, const std::vector<Bytes>& children) {
    Bytes body = Text(type);
    for (const Bytes& c : children)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("LIST", body);
}

inline Bytes Tag(std::uint8_t id, const Bytes& data) {
    Bytes out = Cat({Be(id, 1), Be(static_cast<std::int64_t>(data.size()), 1), data});
    if (data.size() & 1)
        out.push_back(0);
    return out;
}

}  // namespace corv::niffcraft
