#pragma once
// Record round trips of one symbol for the version-gate tests of the symbols: a hand-built fixture of any version
// is read into a fresh symbol of its class, saved as this program saves, read again and saved again. The second
// and third files must be the same bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CChunk.h"
#include "model/GridRecordReader.h"

namespace corv::test {

// Reads the stream's next record into `chunk`, which must take the whole record and stop at its end.
inline void ExpectNextRecordReadWhole(CDizReadStream& in, CChunk& chunk) {
    TDizRecord record;
    ASSERT_TRUE(in.BeginRecord(record));
    chunk.Load(in);
    EXPECT_FALSE(in.IsDamaged());
    EXPECT_EQ(in.Position(), record.start + record.length);
}

// The symbol's record behind a file header of the current version.
inline std::vector<std::uint8_t> SavedRecordFile(CChunk& chunk) {
    CDizWriteStream out;
    out.WriteHeader();
    chunk.Save(out, false);
    return {out.Bytes().begin(), out.Bytes().end()};
}

// A fresh T (made from `id`) holding the first record of the file; null when the record did not read whole.
template <typename T>
std::unique_ptr<T> LoadedRecord(const std::vector<std::uint8_t>& file, TObjectId id) {
    auto chunk = std::make_unique<T>(id);
    if (!ReadFirstRecord(file, *chunk))
        return nullptr;
    chunk->AfterLoad();
    return chunk;
}

// Reads the fixture, then save, load, save: the two saved files must match. Answers the symbol of the last load.
template <typename T>
std::unique_ptr<T> ExpectStableRoundTrip(const std::vector<std::uint8_t>& fixture, TObjectId id) {
    auto first = LoadedRecord<T>(fixture, id);
    EXPECT_NE(first, nullptr);
    if (!first)
        return nullptr;
    const std::vector<std::uint8_t> second = SavedRecordFile(*first);
    auto loaded = LoadedRecord<T>(second, id);
    EXPECT_NE(loaded, nullptr);
    if (!loaded)
        return nullptr;
    EXPECT_EQ(SavedRecordFile(*loaded), second);
    return loaded;
}

}  // namespace corv::test
