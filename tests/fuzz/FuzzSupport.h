#pragma once
// What the fuzz targets share: the layout of a block input (two bytes of stream version, then the block, so the
// fuzzer explores every version's branch of a reader) and a check that stops the run with a message when a
// reader breaks its own contract, so libFuzzer saves the input like any crash.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"

namespace corv::fuzz {

// A stream over a block input: the first two bytes (big-endian) set the version, the rest is the block.
// False when the input is too short to carry a version.
inline bool OpenBlock(const std::uint8_t* data, std::size_t size, CDizReadStream& in) {
    if (size < 2)
        return false;
    in.TakeBytes(std::vector<std::uint8_t>(data + 2, data + size));
    in.SetVersion(static_cast<std::uint16_t>(data[0] << 8 | data[1]));
    return true;
}

// The bytes a writer produced, to compare what a block holds before and after a refused read.
template <typename Block>
std::vector<std::uint8_t> Written(const Block& block) {
    CDizWriteStream out;
    block.Write(out);
    return {out.Bytes().begin(), out.Bytes().end()};
}

inline void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "contract broken: %s\n", what);
        std::abort();
    }
}

}  // namespace corv::fuzz
