/*
 * Keeps a score's drum styles as entries sorted by first measure, with nameless entries standing
 * for silence. The editing methods change ranges or names and then call Normalise, which expects
 * sorted entries, removes overlaps, merges neighbours of the same name and lets FillGaps cover the
 * rest up to kToTheEnd with silence. To walk the list, call SeekMeasure, then Next; the pointers
 * Next gives hold only until the list is edited. Silence isn't stored: Write skips it and Read
 * rebuilds it.
 */
#include "doctables/CDrumTrackList.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"
#include "platform/CDataFolders.h"
#include "platform/CodePage.h"

namespace corv {
namespace {

constexpr int kNoLimit = 998;  // the highest last measure the editing dialog offers
constexpr std::uint32_t kMaxMeasure = static_cast<std::uint32_t>(CDrumData::kToTheEnd);

// The smallest stored entry: two measure numbers and an empty name.
int MinimumEntrySize(const CDizReadStream& in) {
    // 11 bytes in versions with coded text, else 10; Read uses this to bound the entry count.
    return 4 + 4 + (in.GetVersion() >= kDizFirstCodedTextVersion ? 3 : 2);
}

bool IsSilent(const CDrumData& entry) {
    return entry.GetName().empty();
}

}  // namespace

CDrumTrackList::CDrumTrackList(const CDataFolders* styleFolders) : m_folders(styleFolders) {}

void CDrumTrackList::Clear() {
    m_entries.clear();
    m_cursor = 0;
    m_selection = -1;
    // Leaves one silent entry from 0 to kToTheEnd, so a cleared list isn't empty.
    Normalise(false);
}

void CDrumTrackList::Write(CDizWriteStream& out) const {
    const int named = std::min(CountNamed(), kDizMaxLength);
    out.WriteBE(static_cast<std::uint32_t>(named), 2);
    int written = 0;
    for (const CDrumData& entry : m_entries) {
        if (IsSilent(entry))
            continue;
        // The count is already written and may have been capped, so exactly that many entries must
        // follow.
        if (written++ == named)
            break;
        out.WriteBE(static_cast<std::uint32_t>(entry.GetFirstMeasure()), 4);
        out.WriteBE(static_cast<std::uint32_t>(entry.GetLastMeasure()), 4);
        out.WriteString(entry.GetName(), kTextCodeUtf8);
    }
}

bool CDrumTrackList::Read(CDizReadStream& in) {
    // Filled apart from this list, which stays as it was when the stream turns out damaged.
    CDrumTrackList read(m_folders);
    read.Clear();
    if (in.GetVersion() <= kLastSingleStyleVersion) {
        const std::string name = in.ReadString(kTextCodeUtf8);
        if (in.IsDamaged())
            return false;
        if (!name.empty())
            read.Append(name);
    } else {
        const int count = static_cast<int>(in.ReadBE(2));
        // Refuses a count the remaining bytes can't hold before any entry is built: 100 bytes at
        // 11 each allow at most 9.
        if (in.IsDamaged() || count > (in.Size() - in.Position()) / MinimumEntrySize(in)) {
            in.MarkDamaged();
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const std::uint32_t first = in.ReadBE(4);
            const std::uint32_t last = in.ReadBE(4);
            const std::string name = in.ReadString(kTextCodeUtf8);
            // Measure numbers above INT_MAX are never written; taken as they stand they would be negative.
            if (first > kMaxMeasure || last > kMaxMeasure)
                in.MarkDamaged();
            if (in.IsDamaged())
                return false;
            read.InsertRange(name, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last));
        }
    }
    m_entries = std::move(read.m_entries);
    m_cursor = 0;
    m_selection = -1;
    return true;
}

bool CDrumTrackList::HasStyles() {
    for (CDrumData& entry : m_entries) {
        // Named entries without hits are tried again on each call, until one entry has hits;
        // loading is why this method isn't const.
        if (!IsSilent(entry) && !entry.IsLoaded() && m_folders)
            entry.Load(*m_folders, true);
        if (entry.IsLoaded())
            return true;
    }
    return false;
}

int CDrumTrackList::CountNamed() const {
    return static_cast<int>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const CDrumData& entry) { return !IsSilent(entry); }));
}

void CDrumTrackList::SeekMeasure(int measure) {
    m_cursor = 0;
    // Ends past the last entry when no range holds the measure, and Next then returns null.
    while (m_cursor < m_entries.size() &&
           !(m_entries[m_cursor].GetFirstMeasure() <= measure && measure <= m_entries[m_cursor].GetLastMeasure()))
        ++m_cursor;
}

CDrumData* CDrumTrackList::Next() {
    return m_cursor < m_entries.size() ? &m_entries[m_cursor++] : nullptr;
}

void CDrumTrackList::AddEntry(const std::string& name, std::int32_t first, std::int32_t last) {
    CDrumData entry;
    entry.SetName(name);
    entry.SetRange(std::max(first, 0), last);
    // The result is ignored: a style that can't be read stays listed with its name and range, but
    // without hits.
    if (m_folders)
        entry.Load(*m_folders, true);
    m_entries.push_back(std::move(entry));
    SortByFirstMeasure();
    // A silent entry has to survive the first round, or it would be gone before cutting what it
    // overlaps. Silence from 4 put into A 0 to the end cuts A to 0..3; the next round drops the
    // silent entry and FillGaps restores it.
    Normalise(!name.empty());
}

void CDrumTrackList::InsertRange(const std::string& name, std::int32_t first, std::int32_t last) {
    // Ends the last entry just before the new one: after A 4..7 the list ends in silence from 8,
    // and B at 10 shortens that to 8..9. A start below the last entry's own start empties that
    // entry, and Normalise drops it.
    if (!m_entries.empty())
        m_entries.back().SetLastMeasure(std::max(first, 0) - 1);
    AddEntry(name, first, last);
}

void CDrumTrackList::InsertFrom(const std::string& name, std::int32_t first) {
    AddEntry(name, first, CDrumData::kToTheEnd);
}

void CDrumTrackList::Append(const std::string& name) {
    // Starts one measure after the last entry's start: a last entry from 8 to the end is cut to
    // 8..8 and a new style begins at 9. The min keeps the + 1 within int.
    const std::int32_t first =
        m_entries.empty() ? 0 : std::min(m_entries.back().GetFirstMeasure(), CDrumData::kToTheEnd - 1) + 1;
    InsertFrom(name, first);
}

bool CDrumTrackList::Normalise(bool removeSilent) {
    for (;;) {
        if (removeSilent)
            std::erase_if(m_entries, IsSilent);
        bool changed = false;
        for (std::size_t k = 1; k < m_entries.size(); ++k) {
            CDrumData& prev = m_entries[k - 1];
            CDrumData& cur = m_entries[k];
            // The later of two overlapping entries wins; with equal starts the earlier one ends
            // before it begins and is dropped below.
            if (prev.GetLastMeasure() >= cur.GetFirstMeasure()) {
                prev.SetLastMeasure(cur.GetFirstMeasure() - 1);
                changed = true;
            }
            if (prev.GetName() == cur.GetName() &&
                static_cast<std::int64_t>(prev.GetLastMeasure()) + 1 == cur.GetFirstMeasure()) {
                // For A 0..3 and A 4..7 the second becomes 0..7 and the first 0..-1, which marks
                // it for removal. Widening the later one lets it merge with its successor in the
                // same pass.
                cur.SetFirstMeasure(prev.GetFirstMeasure());
                prev.SetLastMeasure(prev.GetFirstMeasure() - 1);
                changed = true;
            }
        }
        std::erase_if(m_entries, [](const CDrumData& e) { return e.GetLastMeasure() < e.GetFirstMeasure(); });
        // The result tells only whether silence was added; cuts and merges alone don't show in it.
        if (!changed)
            return FillGaps();
        // Each further round either merges (one entry fewer) or finds nothing left to do, so this ends.
        removeSilent = true;
    }
}

bool CDrumTrackList::FillGaps() {
    // Collected apart so that the loop below sees only the sorted entries. A 4..7 alone yields
    // silence 0..3 and from 8 to the end.
    std::vector<CDrumData> gaps;
    const auto silent = [&gaps](std::int64_t first, std::int64_t last) {
        CDrumData entry;
        entry.SetRange(static_cast<std::int32_t>(first), static_cast<std::int32_t>(last));
        gaps.push_back(std::move(entry));
    };
    if (m_entries.empty()) {
        silent(0, CDrumData::kToTheEnd);
    } else {
        if (m_entries.front().GetFirstMeasure() > 0)
            silent(0, m_entries.front().GetFirstMeasure() - 1);
        for (std::size_t k = 1; k < m_entries.size(); ++k) {
            // 64 bits, because kToTheEnd + 1 doesn't fit in 32.
            const std::int64_t end = static_cast<std::int64_t>(m_entries[k - 1].GetLastMeasure()) + 1;
            if (end < m_entries[k].GetFirstMeasure())
                silent(end, m_entries[k].GetFirstMeasure() - 1);
        }
        if (m_entries.back().GetLastMeasure() < CDrumData::kToTheEnd)
            silent(static_cast<std::int64_t>(m_entries.back().GetLastMeasure()) + 1, CDrumData::kToTheEnd);
    }
    if (gaps.empty())
        return false;
    for (CDrumData& gap : gaps)
        m_entries.push_back(std::move(gap));
    SortByFirstMeasure();
    return true;
}

void CDrumTrackList::SortByFirstMeasure() {
    // Stability matters: a new entry goes behind an old one with the same start, and Normalise
    // then drops the old one.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CDrumData& a, const CDrumData& b) { return a.GetFirstMeasure() < b.GetFirstMeasure(); });
}

void CDrumTrackList::Select(int index) {
    m_selection = index >= 0 && index < GetCount() ? index : -1;
}

bool CDrumTrackList::IsSelectionFirst() const {
    return m_selection == 0;
}

bool CDrumTrackList::IsSelectionLast() const {
    // No selection counts as last, though not as first.
    return m_selection < 0 || m_selection == GetCount() - 1;
}

int CDrumTrackList::GetPreviousNamedStart() const {
    for (int i = m_selection - 1; i >= 0; --i) {
        // A start of 4 is returned as 5, which leaves 0 to mean that no named entry precedes the
        // selection.
        if (!IsSilent(m_entries[static_cast<std::size_t>(i)]))
            return m_entries[static_cast<std::size_t>(i)].GetFirstMeasure() + 1;
    }
    return 0;
}

int CDrumTrackList::GetNextLimit() const {
    if (m_selection < 0)
        return kNoLimit;
    const CDrumData& selected = m_entries[static_cast<std::size_t>(m_selection)];
    if (selected.GetLastMeasure() == CDrumData::kToTheEnd)
        return kNoLimit;
    // With A 0..3 selected, then silence 4..7 and B 8..15, the limit is 14. If an entry that plays
    // to the end comes first, silent or named, it is kNoLimit.
    for (std::size_t i = static_cast<std::size_t>(m_selection) + 1; i < m_entries.size(); ++i) {
        const CDrumData& entry = m_entries[i];
        if (entry.GetLastMeasure() == CDrumData::kToTheEnd)
            return kNoLimit;
        if (!IsSilent(entry))
            return entry.GetLastMeasure() - 1;
    }
    return selected.GetLastMeasure();
}

bool CDrumTrackList::Swap(int other) {
    if (m_selection < 0 || other < 0 || other >= GetCount())
        return false;
    CDrumData& a = m_entries[static_cast<std::size_t>(m_selection)];
    CDrumData& b = m_entries[static_cast<std::size_t>(other)];
    const std::int32_t first = a.GetFirstMeasure();
    const std::int32_t last = a.GetLastMeasure();
    // Only the ranges change hands, so each style takes over the other's length: A 0..3 and B 4..9
    // become B 0..3 and A 4..9. The references a and b name vector slots, which hold other entries
    // after the sort.
    a.SetRange(b.GetFirstMeasure(), b.GetLastMeasure());
    b.SetRange(first, last);
    SortByFirstMeasure();
    Normalise(false);
    Select(other);
    return true;
}

bool CDrumTrackList::SwapWithNext() {
    // From the last entry this index is out of range, and Swap returns false.
    return m_selection >= 0 && Swap(m_selection + 1);
}

bool CDrumTrackList::SwapWithPrevious() {
    return m_selection >= 0 && Swap(m_selection - 1);
}

void CDrumTrackList::DeleteSelection() {
    if (m_selection < 0)
        return;
    CDrumData& selected = m_entries[static_cast<std::size_t>(m_selection)];
    // Deleting the silent tail lets the entry before it play to the end. Normalise(true) removes
    // the silence before it looks for overlaps, so the longer range isn't cut back.
    if (IsSilent(selected) && selected.GetLastMeasure() == CDrumData::kToTheEnd && m_selection > 0)
        m_entries[static_cast<std::size_t>(m_selection) - 1].SetLastMeasure(CDrumData::kToTheEnd);
    // Later entries don't move up: deleting B 4..7 between A and C leaves silence at 4..7.
    selected.ClearStyle();
    m_selection = -1;
    Normalise(true);
}

}  // namespace corv
