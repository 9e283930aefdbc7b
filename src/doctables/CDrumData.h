#pragma once
// A drum style: a pattern of drum hits one or more measures long, stored in a ".cvd" file named after the style
// in the folder "Style" of the data folders. The same record is one entry of a score's drum track list, where
// it also carries the range of measures it plays over. The document and the application each own one as their
// current style.

#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doctables/CDrumEvent.h"

namespace corv {

class CDataFolders;

// The name of style kind 0..23 ("Rock", "Pop", ...); "Unknown" for any other value.
std::string GetDrumStyleKindName(int kind);

class CDrumData {
public:
    static constexpr std::int32_t kToTheEnd = INT_MAX;  // last measure of an entry that plays to the end
    static constexpr const char* kStyleFolder = "Style";
    static constexpr const char* kExtension = ".cvd";

    // A name that can't leave the style folder: not empty, no path separator, no "..", no NUL.
    static bool IsSafeStyleName(std::string_view name);

    // The style file: user folder or program folder; with `create`, the user's "Style" folder is made when
    // missing. Nothing for an unsafe name or a folder that can't be made.
    std::optional<std::filesystem::path> GetFilePath(const CDataFolders& folders, bool userFolder, bool create) const;
    // Whether the style file is there, in the user's folder or else the program's.
    bool Exists(const CDataFolders& folders) const;

    // Reads the style file, user's copy first. An empty name, or a style in neither folder, is no error: true
    // with no events. False, with no events and the header fields as they were, for an unsafe name or a file
    // that can't be read or is damaged (bad magic, a newer version, a zero pattern length, an event count that
    // doesn't match the file's size).
    bool Load(const CDataFolders& folders, bool withEvents = true);
    // The same from bytes already read.
    bool LoadFromBytes(std::span<const std::uint8_t> bytes, bool withEvents = true);
    // Writes the style file into the user's "Style" folder; the old file stays until the new one is complete.
    bool Save(const CDataFolders& folders, std::string* error = nullptr) const;
    // The file's bytes.
    std::vector<std::uint8_t> ToBytes() const;

    // name = the file name up to its first '.'.
    void SetNameFromFileName(std::string_view fileName);
    // Appends the event and grows the pattern to hold it.
    void AddEvent(const CDrumEvent& event);
    void EnsureMeasures(int measures);
    // Empty name, no events: silence.
    void ClearStyle();
    bool IsLoaded() const { return !m_events.empty(); }
    // "first - last<TAB>name" for the range list, 1-based, "..." for an entry that plays to the end.
    std::string GetRangeText() const;

    const std::string& GetName() const { return m_name; }  // UTF-8
    void SetName(std::string name) { m_name = std::move(name); }
    const std::vector<CDrumEvent>& GetEvents() const { return m_events; }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = static_cast<std::uint8_t>(kind); }
    int GetMeasuresPerPattern() const { return m_measuresPerPattern; }
    int GetBeatsPerMeasure() const { return m_beatsPerMeasure; }
    void SetBeatsPerMeasure(int beats) { m_beatsPerMeasure = static_cast<std::uint16_t>(beats); }
    std::int32_t GetFirstMeasure() const { return m_firstMeasure; }
    std::int32_t GetLastMeasure() const { return m_lastMeasure; }
    void SetRange(std::int32_t first, std::int32_t last) {
        m_firstMeasure = first;
        m_lastMeasure = last;
    }
    void SetFirstMeasure(std::int32_t first) { m_firstMeasure = first; }
    void SetLastMeasure(std::int32_t last) { m_lastMeasure = last; }

private:
    std::vector<CDrumEvent> m_events;  // file order
    std::string m_name;                // style name = file name without extension; empty = silence
    std::uint8_t m_kind = 0;           // 0..23
    std::uint16_t m_measuresPerPattern = 1;
    std::uint16_t m_beatsPerMeasure = 1;
    std::int32_t m_firstMeasure = 0;  // measure indexes of the piece, from 0
    std::int32_t m_lastMeasure = kToTheEnd;
};

}  // namespace corv
