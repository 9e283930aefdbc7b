#pragma once
// A document cut between two of its records, as a copy stopped short or a full disk leaves it: the program must
// refuse every such cut, because each record after the cut holds something a record before it names. These
// helpers cut a saved document at every record boundary and load each cut as the program opens documents.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corv::test {

// The end of every record of a saved document but the last: the places where a cut leaves whole records.
std::vector<std::size_t> RecordBoundaries(const std::vector<std::uint8_t>& document);

// The boundaries at which the cut document still loads: each one is a cut the program would open with
// something silently gone.
std::vector<std::size_t> CutsThatLoad(const std::vector<std::uint8_t>& document);

}  // namespace corv::test
