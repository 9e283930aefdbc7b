// Row operations of the CD writer's track list.

#include "cdwriter/CCVCDTrackList.h"

#include <algorithm>

namespace corv::cdwriter {

// Keeps the track rows in order and carries out the moves, removals and sorting on them. A row
// owns its item and carries its selection flag, so swapping or sorting rows takes the selection
// along. CanMoveUp and CanMoveDown foretell whether the matching move would change something.
int CCVCDTrackList::SelectedCount() const {
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const SRow& row) { return row.selected; }));
}

bool CCVCDTrackList::Contains(const std::string& path) const {
    return std::any_of(m_rows.begin(), m_rows.end(), [&path](const SRow& row) { return row.item->path == path; });
}

std::vector<std::string> CCVCDTrackList::Paths() const {
    std::vector<std::string> paths;
    for (const SRow& row : m_rows)
        paths.push_back(row.item->path);
    return paths;
}

void CCVCDTrackList::Append(std::unique_ptr<CCVCDTrackItem> item) {
    m_rows.push_back({std::move(item), false});
}

void CCVCDTrackList::RemoveSelected() {
    std::erase_if(m_rows, [](const SRow& row) { return row.selected; });
}

// Going forward moves a block one place: with B and C selected, a B C becomes B a C, then B C a.
void CCVCDTrackList::MoveUp() {
    for (std::size_t i = 0; i + 1 < m_rows.size(); ++i)
        if (!m_rows[i].selected && m_rows[i + 1].selected)
            std::swap(m_rows[i], m_rows[i + 1]);
}

// Runs from the end for the same reason; forward, one selected row would be carried to the bottom.
void CCVCDTrackList::MoveDown() {
    for (std::size_t i = m_rows.size(); i-- > 1;)
        if (!m_rows[i].selected && m_rows[i - 1].selected)
            std::swap(m_rows[i], m_rows[i - 1]);
}

// True exactly when MoveUp would find a pair to swap; a block already at the top gives false.
bool CCVCDTrackList::CanMoveUp() const {
    bool unselectedAbove = false;
    for (const SRow& row : m_rows) {
        if (row.selected && unselectedAbove)
            return true;
        unselectedAbove = unselectedAbove || !row.selected;
    }
    return false;
}

bool CCVCDTrackList::CanMoveDown() const {
    bool unselectedBelow = false;
    for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row) {
        if (row->selected && unselectedBelow)
            return true;
        unselectedBelow = unselectedBelow || !row->selected;
    }
    return false;
}

void CCVCDTrackList::SortByPath() {
    if (m_rows.empty())
        return;
    const bool descending = m_sortDescending;
    // Stable, so rows with equal paths keep their order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [descending](const SRow& a, const SRow& b) {
        return descending ? a.item->path > b.item->path : a.item->path < b.item->path;
    });
    m_sortDescending = !m_sortDescending;
}

}  // namespace corv::cdwriter
