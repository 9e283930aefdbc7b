/*
 * Fills a map from cursor id to image out of a folder of PNG files and answers lookups from it.
 * Each load clears the map first, and a folder that cannot be read leaves it empty.
 */
#include "app/ui/CCursorLibrary.h"

#include <QPixmap>

#include <charconv>
#include <string>

namespace corv {

namespace fs = std::filesystem;

bool CCursorLibrary::Load(const fs::path& folder) {
    m_cursors.clear();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string stem = entry.path().stem().string();
        int id = 0;
        // The number must span the whole stem: "12a" parses as 12 but stops before the "a", so it
        // is skipped.
        const auto [end, failure] = std::from_chars(stem.data(), stem.data() + stem.size(), id);
        if (entry.path().extension() != ".png" || failure != std::errc() || end != stem.data() + stem.size())
            continue;  // not a cursor of the library
        QPixmap image;
        if (image.load(QString::fromStdString(entry.path().string())))
            m_cursors.emplace(id, QCursor(image));
    }
    return IsLoaded();
}

QCursor CCursorLibrary::Cursor(int id) const {
    const auto found = m_cursors.find(id);
    return found != m_cursors.end() ? found->second : QCursor(Qt::ArrowCursor);
}

}  // namespace corv
