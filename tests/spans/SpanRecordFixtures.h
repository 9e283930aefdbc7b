#pragma once
// Hand-made span records of any file version, for the version-gate tests of the span families.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"
#include "support/CDizFixtureWriter.h"

namespace corv::test {

// The base fields of a marking on staff 7 from anchor 8 to anchor 9, not hidden.
inline void WriteSpanBaseFields(CDizFixtureWriter& out) {
    out.BE(7, 4).BE(8, 4).BE(9, 4).BE(0, 1);
}

// A reader over the fixture, past its header.
struct TSpanFixtureReader {
    explicit TSpanFixtureReader(const CDizFixtureWriter& fixture) : in(fixture.Result()) { in.ReadHeader(); }
    CDizReadStream in;
};

// The body a marking writes today.
template <typename T>
std::vector<std::uint8_t> WrittenBody(T& data) {
    CDizWriteStream out;
    data.WriteBody(out, false);
    const auto bytes = out.Bytes();
    return {bytes.begin(), bytes.end()};
}

// What a marking read from an old file writes is read back unchanged by today's reader and written again
// byte for byte.
template <typename T>
void ExpectRewriteIsStable(T& loaded) {
    const std::vector<std::uint8_t> first = WrittenBody(loaded);
    CDizReadStream in(first);
    in.SetVersion(kDizVersion);
    T again(1);
    again.Load(in);
    EXPECT_FALSE(in.IsDamaged());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(WrittenBody(again), first);
}

}  // namespace corv::test
