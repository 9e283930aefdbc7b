#pragma once
// Whole-file reads and safe whole-file writes. Documents and page images are written to a temporary file in
// the target's folder and renamed over the target only when complete, so a failed save never destroys the
// previous good file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace corv {

// Reads the whole file into `bytes`. Fails (with a readable reason in `error`) when the file can't be opened
// or read, or is larger than `maxBytes`.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string* error = nullptr,
                   std::uint64_t maxBytes = 0x7FFFFFFF);

// Writes `bytes` to a new temporary file beside `path`, flushes it to disk and renames it over `path`. An
// existing target keeps its permissions. On failure the target is untouched and the temporary file removed.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string* error = nullptr);

}  // namespace corv
