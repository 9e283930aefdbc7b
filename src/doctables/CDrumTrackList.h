#pragma once
// The plan of a score's automatic drum track: which drum style plays over which range of measures. The score
// owns one and saves it in its header; the MIDI model walks it to build the drum track. After normalisation
// the entries are sorted, don't overlap and cover every measure from 0 to the end, gaps being filled with
// silent entries (no name).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "doctables/CDrumData.h"

namespace corv {

class CDataFolders;
class CDizReadStream;
class CDizWriteStream;

class CDrumTrackList {
public:
    // Streams of this version and older hold one style name instead of the list.
    static constexpr std::uint16_t kLastSingleStyleVersion = 295;

    // An empty list (no entry until it is cleared or read). Style files are looked up in `styleFolders`;
    // without them entries keep their names and ranges but no pattern.
    explicit CDrumTrackList(const CDataFolders* styleFolders = nullptr);

    void SetStyleFolders(const CDataFolders* styleFolders) { m_folders = styleFolders; }

    // Removes every entry, leaving one silent entry over all measures.
    void Clear();

    // The body inside the score header: the named entries with their ranges.
    void Write(CDizWriteStream& out) const;
    // Reads that body (or a single style name from an old stream) into a cleared list. False (list unchanged,
    // stream marked damaged) when it is cut short or holds a measure number outside 0..INT_MAX.
    bool Read(CDizReadStream& in);

    // Loads the patterns of named entries as needed; true at the first entry that has a pattern.
    bool HasStyles();
    int CountNamed() const;

    // The generator's walk: SeekMeasure goes to the entry whose range holds the measure (or the end); Next
    // gives the entry there and moves on, null at the end.
    void Rewind() { m_cursor = 0; }
    void SeekMeasure(int measure);
    CDrumData* Next();

    // Each adds an entry with the style's pattern loaded, then sorts and normalises the list.
    // InsertRange first ends the current last entry just before `first`.
    void InsertRange(const std::string& name, std::int32_t first, std::int32_t last);
    void InsertFrom(const std::string& name, std::int32_t first);
    // From the measure after the last entry's first measure (0 for an empty list).
    void Append(const std::string& name);

    // Clips overlaps, merges touching entries of one style, drops empty ranges and fills gaps with silent
    // entries; `removeSilent` first drops every silent entry. True when gaps had to be filled.
    bool Normalise(bool removeSilent);
    bool FillGaps();
    // Stable: entries that start together keep their order.
    void SortByFirstMeasure();

    // The entry the editing dialog works on; -1 = none.
    void Select(int index);
    int GetSelection() const { return m_selection; }
    bool IsSelectionFirst() const;
    bool IsSelectionLast() const;  // also true without a selection
    // The 1-based first measure of the nearest named entry before the selection, 0 when none.
    int GetPreviousNamedStart() const;
    // The last measure the selection may be stretched to (998 when nothing limits it).
    int GetNextLimit() const;
    bool SwapWithNext();
    bool SwapWithPrevious();
    void DeleteSelection();

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const CDrumData& GetAt(int index) const { return m_entries.at(static_cast<std::size_t>(index)); }
    const std::vector<CDrumData>& Entries() const { return m_entries; }

private:
    void AddEntry(const std::string& name, std::int32_t first, std::int32_t last);
    bool Swap(int other);

    std::vector<CDrumData> m_entries;
    std::size_t m_cursor = 0;
    int m_selection = -1;
    const CDataFolders* m_folders = nullptr;
};

}  // namespace corv
