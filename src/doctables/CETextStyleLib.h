#pragma once
// The user's text style library "Corvanel.tsl": styles kept across documents. It lives only while a text style
// dialog needs it: created (and loaded) on entry, and saved to the user's copy when it goes, also after Cancel.
// A library whose file could not be loaded is not saved unless its styles were changed, so a damaged or foreign
// file is never replaced by an empty library.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "doctables/CETextStyleMgr.h"

namespace corv {

class CDataFolders;

class CETextStyleLib : public CETextStyleMgr {
public:
    static constexpr const char* kFileName = "Corvanel.tsl";

    // An empty library (the fixed styles are not part of it), then Load.
    explicit CETextStyleLib(const CDataFolders& folders);
    // Saves when the load succeeded or the styles changed since.
    ~CETextStyleLib() override;
    CETextStyleLib(const CETextStyleLib&) = delete;
    CETextStyleLib& operator=(const CETextStyleLib&) = delete;

    // Reads the user's copy, else the program's. True when a file was found, had the right head and ended
    // exactly after a whole record; the whole records read stay in the library either way.
    bool Load();
    // Writes every style to the user's copy, replacing it only once the new file is complete.
    bool Save(std::string* error = nullptr) const;

    // The file's bytes: "CTSL", version, then the 132-byte records, little-endian.
    std::vector<std::uint8_t> ToBytes() const;
    // Replaces the styles with the whole records of `bytes`; the same answer as Load.
    bool ReadBytes(std::span<const std::uint8_t> bytes);

    std::filesystem::path GetTextStyleLibraryUserPath() const;
    std::filesystem::path GetTextStyleLibraryProgramPath() const;

private:
    const CDataFolders& m_folders;
    bool m_loaded = false;
    std::vector<tagETextStyle> m_asLoaded;  // to tell an explicit change from a failed load
};

}  // namespace corv
