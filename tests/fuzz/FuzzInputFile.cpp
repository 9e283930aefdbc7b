/*
 * Keeps one scratch folder per process, named after the process id so that targets running side by
 * side don't overwrite each other's input. The first call to either public function creates it,
 * and later calls share it. Each write replaces the previous file of that extension, so a returned
 * path holds its input only until the next such call.
 */
#include "fuzz/FuzzInputFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace corv::fuzz {
namespace {

std::filesystem::path MakeScratchFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                               : std::filesystem::temp_directory_path();
    auto folder = base / ("corv-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        std::abort();
    }
    return folder;
}

struct TScratch {
    std::filesystem::path folder = MakeScratchFolder();
    ~TScratch() {
        // Passing an error code keeps a failed removal from throwing out of the destructor, which
        // would terminate the process.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

TScratch& Scratch() {
    static TScratch scratch;
    return scratch;
}

}  // namespace

const std::filesystem::path& ScratchFolder() {
    return Scratch().folder;
}

std::filesystem::path WriteInputFile(const std::uint8_t* data, std::size_t size, const char* extension) {
    const auto path = Scratch().folder / (std::string("input") + extension);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // An empty input skips fwrite and leaves an empty file. The fclose result counts too, since
    // buffered bytes may reach the file only there.
    if (!file || (size != 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

}  // namespace corv::fuzz
