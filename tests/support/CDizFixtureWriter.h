#pragma once
// Builds DIZ files of any version by hand, for tests of version gates: a field that a version added (or
// dropped) is written only when the fixture's version has it, so one recipe gives the bytes of every version
// on both sides of a threshold. Strings follow the version too: a code byte from 583 on, plain Windows-1252
// before.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"

namespace corv::test {

class CDizFixtureWriter {
public:
    // Starts the file with magic and version.
    explicit CDizFixtureWriter(int version, std::uint32_t magic = kDizMagic);

    int Version() const { return m_version; }
    // Whether the fixture's version has a field added in `since` (and, when given, dropped after `until`).
    bool Has(int since, int until = 0xFFFF) const { return m_version >= since && m_version <= until; }

    CDizFixtureWriter& BE(std::uint32_t value, int n);
    // The field only when the version has it.
    CDizFixtureWriter& BESince(int since, std::uint32_t value, int n);
    CDizFixtureWriter& BEUntil(int until, std::uint32_t value, int n);
    CDizFixtureWriter& Bytes(const std::vector<std::uint8_t>& bytes);
    // A text given as UTF-8, stored as the version stores texts.
    CDizFixtureWriter& Text(std::string_view utf8);

    CDizFixtureWriter& BeginRecord(const char (&kind)[5], std::uint32_t id);
    CDizFixtureWriter& EndRecord();

    // For blocks that other classes write themselves.
    CDizWriteStream& Stream() { return m_out; }
    std::vector<std::uint8_t> Result() const;

private:
    int m_version;
    CDizWriteStream m_out;
};

// The offsets at which each record of a file (header first) ends: the cuts a damaged-file test can't tell from a
// file that holds fewer records.
std::set<std::size_t> RecordEnds(const std::vector<std::uint8_t>& file);

}  // namespace corv::test
