#pragma once
// For fuzz targets whose reader takes a path: the input bytes written to one scratch file of this process, in
// shared memory when there is some, so that each run costs a write and not a disk flush.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace corv::fuzz {

// Writes the bytes over this process's scratch file named with `extension` (".tif", ".ini", ...) and returns its
// path; the file is removed when the process ends. Aborts when the file cannot be written: a fuzz run that
// silently reads nothing would only waste time.
std::filesystem::path WriteInputFile(const std::uint8_t* data, std::size_t size, const char* extension);

// A scratch folder of this process, empty, for readers that take a folder; removed when the process ends.
const std::filesystem::path& ScratchFolder();

}  // namespace corv::fuzz
