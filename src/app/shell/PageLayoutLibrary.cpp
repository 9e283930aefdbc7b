/*
 * Keeps the user's page layouts in one file: a version string, a count byte, then the layouts in
 * the stream form of that version. Loading always leaves a usable list, falling back to the
 * standard layouts, and its result tells a missing file from an unreadable one. Saving serialises
 * everything before touching the disk and can first move the existing file aside, so a failure in
 * either step leaves that file in place.
 */
#include "app/shell/PageLayoutLibrary.h"

#include <string_view>
#include <system_error>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "platform/CDataFolders.h"
#include "platform/CodePage.h"
#include "platform/FileIo.h"

namespace corv {
namespace {

constexpr std::string_view kFolder = "Pages";
constexpr std::string_view kFileName = "pages.cvp";
constexpr std::string_view kVersion = "VER 008";
// Must be as long as kVersion, because the reader uses that one length for both.
constexpr std::string_view kPreviousVersion = "VER 007";
// The page-template stream forms of the two versions.
constexpr std::uint16_t kStreamVersion = 585;
constexpr std::uint16_t kPreviousStreamVersion = 576;
// A library of 255 layouts with long names is still far below this; anything larger is not a library.
constexpr std::uint64_t kMaxFileBytes = 16 * 1024 * 1024;

// The page kind (role) of the standard rows: header, centred, left and right page.
constexpr std::int32_t kStandardRoles[] = {kRoleHeader, kRolePlain, kRoleLeft, kRoleRight};

}  // namespace

// A failure to create the folder isn't reported here; the path is returned either way.
std::filesystem::path GetPageLayoutLibraryPath(const CDataFolders& folders, bool createFolder) {
    const std::filesystem::path folder = folders.UserFolder() / kFolder;
    if (createFolder) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    return folder / kFileName;
}

std::vector<CPageTemplate> StandardPageLayouts() {
    std::vector<CPageTemplate> layouts(kStandardTemplateCount);
    for (int row = 0; row < kStandardTemplateCount; ++row) {
        CPageTemplate& layout = layouts[static_cast<std::size_t>(row)];
        layout.SetStandard(row);
        // The four roles repeat, so row 5 gets the second one, kRolePlain.
        layout.SetPageRole(kStandardRoles[row % 4]);
    }
    return layouts;
}

bool ReadPageLayoutLibrary(std::span<const std::uint8_t> bytes, std::vector<CPageTemplate>& layouts) {
    // The version string is written with its code byte; files of the previous version may lack it.
    std::size_t start = 0;
    // The string starts with an optional code byte and a two-byte length, high byte first: the
    // code, 0, 7 and then the text, or just 0, 7 and the text.
    if (bytes.size() >= 3 && bytes[0] == kTextCodeUtf8 && bytes[1] == 0 && bytes[2] == kVersion.size())
        start = 3;
    else if (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] == kVersion.size())
        start = 2;
    else
        return false;
    // The extra byte is the layout count, which must be present even when it is 0.
    if (bytes.size() < start + kVersion.size() + 1)
        return false;
    const std::string_view version(reinterpret_cast<const char*>(bytes.data() + start), kVersion.size());
    std::uint16_t streamVersion = 0;
    if (version == kVersion)
        streamVersion = kStreamVersion;
    else if (version == kPreviousVersion)
        streamVersion = kPreviousStreamVersion;
    else
        return false;

    CDizReadStream in(
        std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(start + kVersion.size()), bytes.end()));
    // Set before the layouts are read, as it tells the stream which of the two forms it holds.
    in.SetVersion(streamVersion);
    const std::uint32_t count = in.ReadBE(1);
    std::vector<CPageTemplate> read;
    read.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        CPageTemplate layout;
        if (!layout.Read(in, false))
            return false;
        read.push_back(std::move(layout));
    }
    if (in.IsDamaged())
        return false;
    // Replaced only after everything was read, so a failed read leaves the caller's list as it
    // was.
    layouts = std::move(read);
    return true;
}

// An empty result means failure, since even a library without layouts yields the version string
// and a count.
std::vector<std::uint8_t> WritePageLayoutLibrary(std::span<const CPageTemplate> layouts) {
    // One count byte: a 256th layout would wrap the count and make the rest of the file unreadable.
    if (layouts.size() > kMaxLibraryLayouts)
        return {};
    CDizWriteStream out;
    out.WriteString(kVersion, kTextCodeUtf8);
    out.WriteBE(static_cast<std::uint32_t>(layouts.size()), 1);
    for (const CPageTemplate& layout : layouts)
        layout.Write(out);
    if (out.Failed())
        return {};
    const auto written = out.Bytes();
    return {written.begin(), written.end()};
}

ELibraryFile LoadPageLayoutLibrary(const std::filesystem::path& path, std::vector<CPageTemplate>& layouts) {
    std::error_code missing;
    // The link itself is examined, not its target, so a dangling link counts as an existing file
    // and ends as Unreadable, not Missing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, missing))) {
        layouts = StandardPageLayouts();
        return ELibraryFile::Missing;
    }
    std::vector<std::uint8_t> bytes;
    if (ReadWholeFile(path, bytes, nullptr, kMaxFileBytes) && ReadPageLayoutLibrary(bytes, layouts))
        return ELibraryFile::Read;
    layouts = StandardPageLayouts();
    return ELibraryFile::Unreadable;
}

bool SavePageLayoutLibrary(const std::filesystem::path& path, std::span<const CPageTemplate> layouts, bool keepOldAside,
                           std::string* error, std::filesystem::path* keptAs) {
    const std::vector<std::uint8_t> bytes = WritePageLayoutLibrary(layouts);
    if (bytes.empty()) {
        if (error)
            *error = "The page-layout library holds " + std::to_string(layouts.size()) + " layouts; at most " +
                     std::to_string(kMaxLibraryLayouts) + " can be saved.";
        return false;
    }
    std::error_code status;
    if (keepOldAside && std::filesystem::exists(std::filesystem::symlink_status(path, status))) {
        std::filesystem::path aside = path;
        aside += ".unreadable";
        // Earlier copies are never overwritten: the names tried are .unreadable, .unreadable2,
        // .unreadable3 and so on.
        for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, status)); ++n) {
            aside = path;
            aside += ".unreadable" + std::to_string(n);
        }
        std::error_code renamed;
        std::filesystem::rename(path, aside, renamed);
        // Stopping here keeps the write below from replacing the file that was to be kept.
        if (renamed) {
            if (error)
                *error = "The unreadable page-layout library \"" + path.string() +
                         "\" could not be kept aside: " + renamed.message();
            return false;
        }
        // Set as soon as the file has moved, so it is filled in even if the write below then
        // fails.
        if (keptAs)
            *keptAs = aside;
    }
    return WriteFileAtomically(path, bytes, error);
}

}  // namespace corv
