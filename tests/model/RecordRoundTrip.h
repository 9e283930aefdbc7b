#pragma once
// Save, load, save of one grid record read from a hand-built fixture, for the version-gate tests: whatever version
// the fixture had, the record this program writes must read back to the same record, so the second and third
// files are the same bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/CDizWriteStream.h"
#include "model/GridRecordReader.h"

namespace corv::test {

// The object's records behind a file header of the current version.
template <typename T>
std::vector<std::uint8_t> SavedGridRecord(T& object) {
    CDizWriteStream out;
    out.WriteHeader();
    object.Save(out, false);
    return {out.Bytes().begin(), out.Bytes().end()};
}

// `loaded` came from a fixture; it is saved, read into a fresh T made from `id` and saved again.
template <typename T>
void ExpectStableRewrite(T& loaded, TObjectId id) {
    const std::vector<std::uint8_t> second = SavedGridRecord(loaded);
    T again(id);
    ASSERT_TRUE(ReadFirstRecord(second, again));
    EXPECT_EQ(SavedGridRecord(again), second);
}

}  // namespace corv::test
