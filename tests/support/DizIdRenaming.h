#pragma once
// Compares two saved documents that may differ only in their object ids. Loading a document gives every
// object a fresh id from the document's counter, in record order, so a score built in memory and the same
// score saved after a load differ in their ids but in nothing else: same records, same kinds, same lengths, and
// every other byte the same.

#include <cstdint>
#include <string>
#include <vector>

namespace corv::test {

// Empty when `second` is `first` with its record ids renamed one to one (the ids in record headers give the
// renaming; a four-byte big-endian field in a body that differs must hold the renamed id). Otherwise the first
// difference: record index, kind and offset.
std::string DifferenceBeyondIds(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second);

}  // namespace corv::test
