/*
 * Keeps a text style library in a file: construction fills the inherited style array from it, and
 * destruction writes the array back. Load fetches the bytes and passes them to ReadBytes, and Save
 * writes what ToBytes builds, so those two hold the file layout and must change together. Load
 * also keeps a copy of the styles it ended up with, which the destructor compares against when the
 * load failed.
 */
#include "doctables/CETextStyleLib.h"

#include <algorithm>

#include "platform/CDataFolders.h"
#include "platform/FileIo.h"

namespace corv {
namespace {

constexpr std::uint8_t kHead[8] = {'C', 'T', 'S', 'L', 0x00, 0x00, 0x00, 0x01};  // magic, int32 0x01000000
constexpr std::size_t kHeadSize = sizeof kHead;
constexpr std::size_t kRecordSize = tagETextStyle::kRecordSize;
// Far more styles than anyone keeps; a larger file is not a style library.
constexpr std::uint64_t kMaxFileBytes = kHeadSize + kRecordSize * 65536;

}  // namespace

// The folders are kept by reference and used again when the destructor saves, so they must outlive
// the library.
CETextStyleLib::CETextStyleLib(const CDataFolders& folders) : m_folders(folders) {
    m_styles.clear();
    Load();
}

CETextStyleLib::~CETextStyleLib() {
    if (m_loaded || m_styles != m_asLoaded)
        Save();
}

std::filesystem::path CETextStyleLib::GetTextStyleLibraryUserPath() const {
    return m_folders.UserFolder() / kFileName;
}

std::filesystem::path CETextStyleLib::GetTextStyleLibraryProgramPath() const {
    return m_folders.ProgramFolder() / kFileName;
}

bool CETextStyleLib::Load() {
    m_styles.clear();
    m_loaded = false;
    std::vector<std::uint8_t> bytes;
    const auto path = m_folders.FindForReading(kFileName);
    if (path && ReadWholeFile(*path, bytes, nullptr, kMaxFileBytes))
        m_loaded = ReadBytes(bytes);
    // Taken after a failed load too, so whole records read from a cut file don't count as a
    // change.
    m_asLoaded = m_styles;
    return m_loaded;
}

bool CETextStyleLib::ReadBytes(std::span<const std::uint8_t> bytes) {
    m_styles.clear();
    if (bytes.size() < kHeadSize || !std::equal(kHead, kHead + kHeadSize, bytes.begin()))
        return false;
    // A partial record at the end is left out of the count: 322 bytes give (322 - 8) / 132 = 2
    // styles, and the 50 bytes over make the answer false.
    const std::size_t count = (bytes.size() - kHeadSize) / kRecordSize;
    m_styles.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        tagETextStyle& style = m_styles[i];
        style.FromLittleEndian(bytes.data() + kHeadSize + i * kRecordSize);
        // Every name must end inside its field, whatever the file says.
        style.name[tagETextStyle::kNameSize - 1] = 0;
        style.lfFaceName[tagETextStyle::kFaceNameSize - 1] = 0;
    }
    return (bytes.size() - kHeadSize) % kRecordSize == 0;
}

std::vector<std::uint8_t> CETextStyleLib::ToBytes() const {
    std::vector<std::uint8_t> bytes(kHead, kHead + kHeadSize);
    bytes.resize(kHeadSize + kRecordSize * m_styles.size());
    for (std::size_t i = 0; i < m_styles.size(); ++i)
        m_styles[i].ToLittleEndian(bytes.data() + kHeadSize + i * kRecordSize);
    return bytes;
}

bool CETextStyleLib::Save(std::string* error) const {
    const auto path = m_folders.PathForWriting(kFileName, error);
    return path && WriteFileAtomically(*path, ToBytes(), error);
}

}  // namespace corv
