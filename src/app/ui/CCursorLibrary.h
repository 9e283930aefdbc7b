#pragma once
// The palette tools' cursors, kept outside the program in the cursor library: the folder "cursors" of the program's
// data, one image per cursor named after its id ("16403.png"), the hot spot at the image's centre. The application
// loads it once at start-up and keeps it for the whole run; the views ask it for a tool's cursor by id.

#include <QCursor>

#include <filesystem>
#include <map>

namespace corv {

class CCursorLibrary {
public:
    // Reads every cursor of the folder; false (and no cursors) when the folder is missing or holds none, which
    // start-up reports before going on.
    bool Load(const std::filesystem::path& folder);
    bool IsLoaded() const { return !m_cursors.empty(); }
    bool Has(int id) const { return m_cursors.count(id) != 0; }
    // The cursor of this id, or the arrow when the library lacks it or was not loaded.
    QCursor Cursor(int id) const;

private:
    std::map<int, QCursor> m_cursors;
};

}  // namespace corv
