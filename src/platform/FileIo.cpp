#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corv {
namespace {

void SetError(std::string* error, const std::string& what, const std::filesystem::path& path, int err) {
    if (error)
        *error = what + " \"" + path.string() + "\": " + std::strerror(err);
}

// Closes a descriptor on every path out of a function.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string* error,
                   std::uint64_t maxBytes) {
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        SetError(error, "Cannot open", path, errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        SetError(error, "Cannot read", path, errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        SetError(error, "Not a file", path, EISDIR);
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        SetError(error, "File too large", path, EFBIG);
        return false;
    }
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetError(error, "Cannot read", path, errno);
            return false;
        }
        if (n == 0)
            break;  // the file shrank while we read it; keep what is there
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* error) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    CFileDescriptor fd(::mkstemp(temp.data()));
    if (fd.Get() < 0) {
        SetError(error, "Cannot create a file in", folder, errno);
        return false;
    }
    auto fail = [&](const char* what) {
        const int err = errno;
        ::unlink(temp.c_str());
        SetError(error, what, path, err);
        return false;
    };

    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(fd.Get(), mode) != 0)
        return fail("Cannot set permissions of");

    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("Cannot write");
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd.Get()) != 0)
        return fail("Cannot write");
    if (::close(fd.Release()) != 0)
        return fail("Cannot write");
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return fail("Cannot replace");
    return true;
}

}  // namespace corv
