#pragma once
// Runs a binary reader over damaged copies of a valid file: every truncation, and single-byte corruptions at
// every offset. Built for the sanitizer runs: a reader that reads outside its buffer or crashes fails there,
// and the harness checks that what the reader says about each copy is sound.

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <vector>

namespace corv::test {

enum class ReadVerdict {
    Loaded,  // the reader accepted the bytes
    Refused  // the reader reported them damaged or unreadable
};

using TReader = std::function<ReadVerdict(std::span<const std::uint8_t> bytes)>;

// Feeds the reader every prefix of `valid` shorter than the whole. Every prefix must be refused, except those
// whose length is in `cleanCuts` (cuts between whole records that a reader can't tell from a shorter file),
// which may load or be refused. Returns the number of prefixes refused.
int ExpectTruncationsRefused(const std::vector<std::uint8_t>& valid, const TReader& read,
                             const std::set<std::size_t>& cleanCuts = {});

// Feeds the reader a copy of `valid` with one byte replaced, for every offset and each of the replacement
// values 0x00, 0xFF, the byte plus one and the byte with its top bit flipped. Any verdict is allowed (many
// corruptions are undetectable); the point is that none crashes. Returns the number of copies refused.
int RunSingleByteCorruptions(const std::vector<std::uint8_t>& valid, const TReader& read);

}  // namespace corv::test
