#include "support/CDizFixtureWriter.h"

#include <string>

#include "base/CDizReadStream.h"
#include "platform/CodePage.h"

namespace corv::test {

CDizFixtureWriter::CDizFixtureWriter(int version, std::uint32_t magic) : m_version(version) {
    m_out.WriteBE(magic, 4);
    m_out.WriteBE(static_cast<std::uint32_t>(version), 2);
}

CDizFixtureWriter& CDizFixtureWriter::BE(std::uint32_t value, int n) {
    m_out.WriteBE(value, n);
    return *this;
}

CDizFixtureWriter& CDizFixtureWriter::BESince(int since, std::uint32_t value, int n) {
    if (Has(since))
        m_out.WriteBE(value, n);
    return *this;
}

CDizFixtureWriter& CDizFixtureWriter::BEUntil(int until, std::uint32_t value, int n) {
    if (Has(0, until))
        m_out.WriteBE(value, n);
    return *this;
}

CDizFixtureWriter& CDizFixtureWriter::Bytes(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t byte : bytes)
        m_out.WriteBE(byte, 1);
    return *this;
}

CDizFixtureWriter& CDizFixtureWriter::Text(std::string_view utf8) {
    if (Has(kDizFirstCodedTextVersion)) {
        m_out.WriteString(utf8, kTextCodeUtf8);
        return *this;
    }
    std::string stored;
    ConvertFromUtf8(utf8, kTextCodeWindows1252, stored);
    m_out.WriteBE(static_cast<std::uint32_t>(stored.size()), 2);
    for (char c : stored)
        m_out.WriteBE(static_cast<std::uint8_t>(c), 1);
    return *this;
}

CDizFixtureWriter& CDizFixtureWriter::BeginRecord(const char (&kind)[5], std::uint32_t id) {
    m_out.BeginChunk(MakeKind(kind), id);
    return *this;
}

CDizFixtureWriter& CDizFixtureWriter::EndRecord() {
    m_out.EndChunk();
    return *this;
}

std::vector<std::uint8_t> CDizFixtureWriter::Result() const {
    const auto bytes = m_out.Bytes();
    return {bytes.begin(), bytes.end()};
}

std::set<std::size_t> RecordEnds(const std::vector<std::uint8_t>& file) {
    std::set<std::size_t> ends;
    CDizReadStream in(file);
    in.ReadHeader();
    TDizRecord record;
    while (in.BeginRecord(record)) {
        in.EndRecord(record);
        ends.insert(static_cast<std::size_t>(in.Position()));
    }
    return ends;
}

}  // namespace corv::test
