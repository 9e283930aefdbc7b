#pragma once
// The user's page-layout library, the file "pages.cvp" in the folder "Pages" of the user data folder: the page
// layouts the document page setup offers for each paper and orientation. Big-endian, no document header: the
// version string "VER 008", a count byte and the layouts in the page-template stream form. Files of the
// previous version ("VER 007") are read and saved back in the current form. Without a readable file the
// library is the 24 standard layouts.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "layout/CPageTemplate.h"

namespace corv {

class CDataFolders;

// The count is one byte: a library never holds more layouts than this.
constexpr std::size_t kMaxLibraryLayouts = 255;

// ".../Pages/pages.cvp" under the user data folder; with `createFolder` the folder "Pages" is made when missing.
std::filesystem::path GetPageLayoutLibraryPath(const CDataFolders& folders, bool createFolder);

// The rows of the standard page table in order (A4, Letter and Legal in portrait, then in landscape; header,
// centred, left and right page each), named by their page kind, without adjustments.
std::vector<CPageTemplate> StandardPageLayouts();

enum class ELibraryFile {
    Read,        // the file's layouts
    Missing,     // no file: the standard layouts
    Unreadable,  // a file that is damaged, of another version or can't be opened: the standard layouts
};

// The layouts of a library file's bytes; false (layouts untouched) when they are not a whole library.
bool ReadPageLayoutLibrary(std::span<const std::uint8_t> bytes, std::vector<CPageTemplate>& layouts);
// The bytes of a library ("VER 008"); empty when there are more layouts than the count byte holds.
std::vector<std::uint8_t> WritePageLayoutLibrary(std::span<const CPageTemplate> layouts);

// Reads the file into `layouts` (the standard layouts when it is missing or can't be read).
ELibraryFile LoadPageLayoutLibrary(const std::filesystem::path& path, std::vector<CPageTemplate>& layouts);

// Writes the library in one step; the old file stays when that fails, and `error` says why. With
// `keepOldAside` (the old file could not be read) the old file is first renamed aside, to "pages.cvp.unreadable"
// or a numbered name beside it, so that what it held is not lost; `keptAs` names where.
bool SavePageLayoutLibrary(const std::filesystem::path& path, std::span<const CPageTemplate> layouts, bool keepOldAside,
                           std::string* error = nullptr, std::filesystem::path* keptAs = nullptr);

}  // namespace corv
