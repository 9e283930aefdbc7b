#pragma once
// Whole-file reads and safe whole-file writes. Documents and page images are written to a temporary file in
// the target's folder and renamed over the target only when complete, so a failed save never destroys the
// previous good file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corv {

// Whether `path` names a regular file, found without opening it: a FIFO would block an open until a writer
// comes, and a device may do anything when opened. A folder, a FIFO, a device or a missing file fails with a
// readable reason in `error`. Readers that hand a path to a library check it first.
bool CheckRegularFile(const std::filesystem::path& path, std::string* error = nullptr);

// Reads the whole file into `bytes`. Fails (with a readable reason in `error`) when the path is not a regular
// file (a FIFO, a device or a folder is refused without waiting on it), when the file can't be opened or read,
// or is larger than `maxBytes`. With `magics` given, the file must start with one of them: its first bytes are
// checked before the rest is read.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string* error = nullptr,
                   std::uint64_t maxBytes = 0x7FFFFFFF, std::span<const std::string_view> magics = {});

// Opens a file for reading in pieces, with ReadWholeFile's checks (a regular file, at most `maxBytes`): the
// descriptor, which the caller closes with CloseFile, and the file's size in `size`; or -1 with a readable
// reason in `error`.
int OpenFileToRead(const std::filesystem::path& path, std::uint64_t& size, std::string* error = nullptr,
                   std::uint64_t maxBytes = 0x7FFFFFFF);
// Reads up to `count` bytes from `offset` of a file opened by OpenFileToRead: the bytes read (fewer only where
// the file ends), or -1 when the file can't be read.
std::int64_t ReadFileAt(int fd, std::uint64_t offset, std::uint8_t* destination, std::size_t count);
void CloseFile(int fd);

// Writes `bytes` to a new temporary file beside `path`, flushes it to disk and renames it over `path`. An
// existing target keeps its permissions and owner; a new one gets the permissions the umask allows. A symbolic
// link is kept and the file it names is written, except a link in a shared sticky folder (/tmp) that belongs to
// neither the user nor the folder's owner: that one is refused, as the kernel refuses to follow it. A target the
// user may not write (or that has no write permission at all) is refused and left as it is. On failure the
// target is untouched and the temporary file removed.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string* error = nullptr);

}  // namespace corv
