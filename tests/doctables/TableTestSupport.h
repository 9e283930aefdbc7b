#pragma once
// Helpers for the document table tests: DIZ bodies written and read back at a chosen stream version, and the
// damaged-file harness run over a body reader.

#include <cstdint>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"
#include "support/DamageHarness.h"

namespace corv::test {

inline std::vector<std::uint8_t> BytesOf(const CDizWriteStream& out) {
    return {out.Bytes().begin(), out.Bytes().end()};
}

template <typename TTable>
std::vector<std::uint8_t> BodyOf(const TTable& table) {
    CDizWriteStream out;
    table.Write(out);
    return BytesOf(out);
}

// Reads a body with `table.Read`; it must succeed and take exactly the body's bytes.
template <typename TTable>
ReadVerdict ReadBody(TTable& table, const std::vector<std::uint8_t>& bytes, std::uint16_t version = kDizVersion) {
    CDizReadStream in(bytes);
    in.SetVersion(version);
    const bool read = table.Read(in);
    return read && !in.IsDamaged() && in.AtEnd() ? ReadVerdict::Loaded : ReadVerdict::Refused;
}

// Every truncation of a valid body is refused, and no corruption crashes the reader.
template <typename TMake>
void RunDamageHarnessOverBody(const std::vector<std::uint8_t>& valid, TMake makeTable) {
    const TReader read = [&](std::span<const std::uint8_t> bytes) {
        auto table = makeTable();
        return ReadBody(table, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    };
    EXPECT_EQ(read(valid), ReadVerdict::Loaded);
    ExpectTruncationsRefused(valid, read);
    RunSingleByteCorruptions(valid, read);
}

}  // namespace corv::test
