#pragma once
// Where the program's data files live. Files the user may change (page layouts, text styles, instrument
// templates, system templates, expressions, drum styles) are read from the user's data folder first and from
// the program's data folder when the user has no copy, and are always written to the user's folder, so the
// shipped files are never modified. The application makes one instance and hands it to whoever reads such files.

#include <filesystem>
#include <optional>
#include <string>

namespace corv {

class CDataFolders {
public:
    CDataFolders(std::filesystem::path userFolder, std::filesystem::path programFolder)
        : m_userFolder(std::move(userFolder)), m_programFolder(std::move(programFolder)) {}

    // The user's folder under the XDG data home ($XDG_DATA_HOME, else ~/.local/share) named "Corvanelle", and the
    // given program data folder. Without a home folder (UserHomeFolder) the user's folder is empty: files are
    // read from the program's folder only and writing them is refused.
    static CDataFolders ForUser(const std::filesystem::path& programFolder);

    const std::filesystem::path& UserFolder() const { return m_userFolder; }
    const std::filesystem::path& ProgramFolder() const { return m_programFolder; }

    // The file to read for `relativePath`: the user's copy when there is one, else the program's; nothing when
    // neither exists. The relative path must stay inside the folders (no "..", not absolute).
    std::optional<std::filesystem::path> FindForReading(const std::filesystem::path& relativePath) const;

    // The user's path for `relativePath`, with its folders created; nothing when they can't be created or the
    // relative path would leave the user's folder.
    std::optional<std::filesystem::path> PathForWriting(const std::filesystem::path& relativePath,
                                                        std::string* error = nullptr) const;

private:
    std::filesystem::path m_userFolder;
    std::filesystem::path m_programFolder;
};

}  // namespace corv
