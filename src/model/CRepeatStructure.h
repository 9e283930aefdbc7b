#pragma once
// The play order of a part: the systems in the sequence they are played once repeats, endings and jumps are
// followed, one entry per played system. Built by CPart::BuildPlayOrder (CPlayOrderBuilder) and owned by whoever
// asked for it; it is rebuilt, never edited, when the score changes.
//
// Times need the length of each played system. The score does not know it: the caller hands in an
// ISystemDurations (the MIDI model answers from each system's MIDI twin); without one every entry lasts 0.

#include <cstdint>
#include <vector>

namespace corv {

class CSystem;

struct PlaybackOrderEntry {
    std::int32_t systemIndex = 0;  // index of the system in its system manager
    CSystem* system = nullptr;     // not owned
    std::int32_t playNumber = 0;   // 0 for the system's first play in this order, 1 for its second, ...
};

// The length of a played system in ticks (whole note 0x2A000); 0 for a system that is not played.
class ISystemDurations {
public:
    virtual ~ISystemDurations() = default;
    virtual std::int64_t GetSystemDuration(const CSystem& system) const = 0;
};

class CRepeatStructure {
public:
    static constexpr std::size_t kReservedEntries = 100;

    explicit CRepeatStructure(const ISystemDurations* durations = nullptr);

    // Empties the order and reserves room again.
    void Clear();
    void Append(const PlaybackOrderEntry& entry) { m_entries.push_back(entry); }

    const std::vector<PlaybackOrderEntry>& GetEntries() const { return m_entries; }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    // The last entry; the order must not be empty.
    const PlaybackOrderEntry& Back() const { return m_entries.back(); }

    // The index of the first entry of the system; -1 when it is not played.
    int FindEntry(const CSystem* system) const;
    // FindEntry of the system, else of its nearest neighbour that is played, trying the next then the previous
    // system at each step; -1 when both walks run out.
    int FindEntryNear(const CSystem* system, bool searchForward, bool searchBackward) const;
    // The start time of entry n: 0 for n <= 0, the total for n past the end.
    std::int64_t TimeOfEntry(int n) const;
    // The last entry that starts at or before the time: 0 for a time before 0, the last entry for a time at or
    // past the end, -1 for an empty order.
    int EntryAtTime(std::int64_t ticks) const;
    std::int64_t GetTotalTime() const;

private:
    std::int64_t DurationOf(const PlaybackOrderEntry& entry) const;

    const ISystemDurations* m_durations;
    std::vector<PlaybackOrderEntry> m_entries;
};

}  // namespace corv
