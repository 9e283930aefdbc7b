/*
 * Reads, writes and edits one drum style as a little-endian record: an 11-byte header, a four-byte
 * event count and nine bytes for each event. Load finds the file by the style's name and hands its
 * bytes to LoadFromBytes, which has to mirror ToBytes, the form that Save writes. The name and the
 * measure range aren't in the file, so a load leaves both alone. AddEvent keeps the pattern large
 * enough for its events.
 */
#include "doctables/CDrumData.h"

#include <algorithm>
#include <cstdio>

#include "base/StringTable.h"
#include "doctables/TableStrings.h"
#include "platform/CDataFolders.h"
#include "platform/FileIo.h"

namespace corv {
namespace {

constexpr std::uint8_t kMagic[4] = {'C', 'V', 'D', 'P'};
constexpr std::uint16_t kFileVersion = 1;
constexpr std::size_t kHeaderSize = 11;         // magic, version, kind, beats, measures
constexpr std::size_t kCountedHeaderSize = 15;  // and the event count
constexpr std::size_t kEventSize = 9;
constexpr int kStyleKindCount = 24;
// Room for 0xFFFFFF events: 15 + 9 * 16777215 = 150994950 bytes, the size limit Load passes on.
constexpr std::uint64_t kMaxFileBytes = kCountedHeaderSize + kEventSize * 0xFFFFFFull;

// Little-endian whatever the host's byte order: bytes 34 12 give 0x1234. The caller checks that
// both bytes exist.
std::uint16_t Get16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t Get32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(Get16(at)) | static_cast<std::uint32_t>(Get16(at + 2)) << 16;
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, static_cast<std::uint16_t>(value));
    Put16(out, static_cast<std::uint16_t>(value >> 16));
}

std::filesystem::path RelativeStylePath(const std::string& name) {
    return std::filesystem::path(CDrumData::kStyleFolder) / (name + CDrumData::kExtension);
}

}  // namespace

// The string ids of the kinds must be consecutive and in the order of the kinds.
std::string GetDrumStyleKindName(int kind) {
    if (kind >= 0 && kind < kStyleKindCount)
        return std::string(GetString(kStrFirstDrumStyleKind + kind));
    return std::string(GetString(kStrUnknownDrumStyleKind));
}

bool CDrumData::IsSafeStyleName(std::string_view name) {
    // The explicit length 3 keeps the NUL in the set of refused characters; a plain literal would
    // end before it. Two dots are refused anywhere, so "a..b" fails too.
    return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

std::optional<std::filesystem::path> CDrumData::GetFilePath(const CDataFolders& folders, bool userFolder,
                                                            bool create) const {
    if (!IsSafeStyleName(m_name))
        return std::nullopt;
    const auto relative = RelativeStylePath(m_name);
    // Only this branch may create the folder; `create` has no effect for the program folder.
    if (userFolder && create)
        return folders.PathForWriting(relative);
    const auto& folder = userFolder ? folders.UserFolder() : folders.ProgramFolder();
    if (folder.empty())
        return std::nullopt;
    return folder / relative;
}

bool CDrumData::Exists(const CDataFolders& folders) const {
    return IsSafeStyleName(m_name) && folders.FindForReading(RelativeStylePath(m_name)).has_value();
}

bool CDrumData::Load(const CDataFolders& folders, bool withEvents) {
    if (m_name.empty())
        return true;
    // Dropped before the checks below, so a failed load can't leave another style's hits under
    // this name.
    m_events.clear();
    if (!IsSafeStyleName(m_name))
        return false;
    const auto path = folders.FindForReading(RelativeStylePath(m_name));
    if (!path)
        return true;  // a missing style is silence, not an error
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(*path, bytes, nullptr, kMaxFileBytes))
        return false;
    return LoadFromBytes(bytes, withEvents);
}

bool CDrumData::LoadFromBytes(std::span<const std::uint8_t> bytes, bool withEvents) {
    m_events.clear();
    if (bytes.size() < kHeaderSize || !std::equal(kMagic, kMagic + 4, bytes.begin()) || Get16(&bytes[4]) > kFileVersion)
        return false;
    // The fields go into a temporary and are taken over only at the end, so a damaged file leaves
    // the header fields unchanged.
    CDrumData read;
    read.m_kind = bytes[6];
    read.m_beatsPerMeasure = Get16(&bytes[7]);
    read.m_measuresPerPattern = Get16(&bytes[9]);
    // A pattern of no measures can't be repeated: the event walk would divide by zero.
    if (read.m_measuresPerPattern == 0)
        return false;
    // Without events the 11-byte header is enough, and the count isn't checked.
    if (withEvents) {
        if (bytes.size() < kCountedHeaderSize)
            return false;
        // The count must be exactly what the file holds: a larger one is a cut file (and must not reserve
        // memory for events that aren't there), a smaller one leaves bytes nobody wrote.
        const std::uint32_t count = Get32(&bytes[11]);
        // A file of 33 bytes has 18 after the header, so the count must be 2; 34 bytes leave a
        // remainder and fail.
        if ((bytes.size() - kCountedHeaderSize) % kEventSize != 0 ||
            (bytes.size() - kCountedHeaderSize) / kEventSize != count)
            return false;
        read.m_events.reserve(count);
        for (const std::uint8_t* at = &bytes[kCountedHeaderSize]; at < bytes.data() + bytes.size(); at += kEventSize) {
            CDrumEvent event;
            event.patternMeasure = Get16(at);
            event.beat = at[2];
            event.position = Get16(at + 3);
            event.key = at[5];
            event.length = Get16(at + 6);
            event.velocity = at[8];
            // Going through AddEvent widens the pattern when a hit lies beyond the header's
            // measures or beats.
            read.AddEvent(event);
        }
    }
    m_kind = read.m_kind;
    m_beatsPerMeasure = read.m_beatsPerMeasure;
    m_measuresPerPattern = read.m_measuresPerPattern;
    m_events = std::move(read.m_events);
    return true;
}

// The order and widths here fix the offsets LoadFromBytes reads: kind at 6, beats at 7, measures
// at 9, count at 11, events from 15. A change of layout has to be made in both.
std::vector<std::uint8_t> CDrumData::ToBytes() const {
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    out.reserve(kCountedHeaderSize + kEventSize * m_events.size());
    Put16(out, kFileVersion);
    out.push_back(m_kind);
    Put16(out, m_beatsPerMeasure);
    Put16(out, m_measuresPerPattern);
    Put32(out, static_cast<std::uint32_t>(m_events.size()));
    for (const CDrumEvent& e : m_events) {
        Put16(out, e.patternMeasure);
        out.push_back(e.beat);
        Put16(out, e.position);
        out.push_back(e.key);
        Put16(out, e.length);
        out.push_back(e.velocity);
    }
    return out;
}

bool CDrumData::Save(const CDataFolders& folders, std::string* error) const {
    const auto path = GetFilePath(folders, true, true);
    if (!path) {
        // Text already in `error` is kept.
        if (error && error->empty())
            *error = "Not a drum style name: \"" + m_name + "\"";
        return false;
    }
    return WriteFileAtomically(*path, ToBytes(), error);
}

void CDrumData::SetNameFromFileName(std::string_view fileName) {
    m_name = std::string(fileName.substr(0, fileName.find('.')));
}

void CDrumData::AddEvent(const CDrumEvent& event) {
    m_events.push_back(event);
    // Measures and beats count from 0: a hit in measure 2, beat 3 needs at least 3 measures and 4
    // beats. The pattern grows here but doesn't shrink.
    EnsureMeasures(event.patternMeasure + 1);
    if (m_beatsPerMeasure < event.beat + 1)
        m_beatsPerMeasure = static_cast<std::uint16_t>(event.beat + 1);
}

void CDrumData::EnsureMeasures(int measures) {
    // 65535 is the most the 16-bit field holds; without the limit, 65536 measures would be cast to
    // 0.
    if (m_measuresPerPattern < measures)
        m_measuresPerPattern = static_cast<std::uint16_t>(std::min(measures, 0xFFFF));
}

void CDrumData::ClearStyle() {
    m_name.clear();
    m_events.clear();
}

std::string CDrumData::GetRangeText() const {
    char text[64];
    // First 0 and last 3 show as 1 and 4, padded to three places. Adding 1 as long long can't
    // overflow.
    if (m_lastMeasure == kToTheEnd)
        std::snprintf(text, sizeof text, "%3lli - ...\t", static_cast<long long>(m_firstMeasure) + 1);
    else
        std::snprintf(text, sizeof text, "%3lli - %-3lli\t", static_cast<long long>(m_firstMeasure) + 1,
                      static_cast<long long>(m_lastMeasure) + 1);
    return text + m_name;
}

}  // namespace corv
