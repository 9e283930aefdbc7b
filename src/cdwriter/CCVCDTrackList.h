#pragma once
// The rows of the CD writer's track list: the items in burn order with one selection flag each, and the row
// operations of the dialog's buttons.

#include <memory>
#include <string>
#include <vector>

#include "cdwriter/CCVCDTrackItem.h"

namespace corv::cdwriter {

class CCVCDTrackList {
public:
    struct SRow {
        std::unique_ptr<CCVCDTrackItem> item;
        bool selected = false;
    };

    int Count() const { return static_cast<int>(m_rows.size()); }
    const CCVCDTrackItem& Item(int row) const { return *m_rows[static_cast<std::size_t>(row)].item; }
    bool IsSelected(int row) const { return m_rows[static_cast<std::size_t>(row)].selected; }
    void Select(int row, bool selected) { m_rows[static_cast<std::size_t>(row)].selected = selected; }
    int SelectedCount() const;
    // Exact, case-sensitive comparison.
    bool Contains(const std::string& path) const;
    std::vector<std::string> Paths() const;

    void Append(std::unique_ptr<CCVCDTrackItem> item);
    void RemoveSelected();
    void RemoveAll() { m_rows.clear(); }
    // A block of selected rows moves one place; a selected row with no unselected row above (below) stays.
    void MoveUp();
    void MoveDown();
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    // Greatest path first on the first call, then ascending, and so on in turn.
    void SortByPath();

private:
    std::vector<SRow> m_rows;
    bool m_sortDescending = true;
};

}  // namespace corv::cdwriter
