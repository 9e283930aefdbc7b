#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace corv {
namespace {

// The longest file name the folders we write into take (NAME_MAX on Linux file systems).
constexpr std::size_t kMaxNameBytes = 255;
// Symbolic links followed before a save gives up, as the kernel does (ELOOP).
constexpr int kMaxLinkHops = 40;

void SetError(std::string* error, const std::string& what, const std::filesystem::path& path, int err) {
    if (error)
        *error = what + " \"" + path.string() + "\": " + std::strerror(err);
}

void SetNotRegular(std::string* error, const std::filesystem::path& path) {
    if (error)
        *error = "Cannot read \"" + path.string() + "\": not a regular file";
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

// Reads up to `count` bytes at `destination`; the bytes read, or -1 with errno set.
ssize_t ReadFully(int fd, std::uint8_t* destination, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, destination + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;  // the file shrank while we read it; keep what is there
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool StartsWithOneOf(std::span<const std::uint8_t> head, std::span<const std::string_view> magics) {
    return std::any_of(magics.begin(), magics.end(), [&](std::string_view magic) {
        return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
    });
}

// Whether a link may be followed, by the rule the kernel applies to links in shared folders: in a sticky folder
// that everybody may write (/tmp), a link is followed only when it belongs to the user or to the folder's owner.
// Anybody could have planted any other link there, to make our save write wherever it points.
bool MayFollowLink(const std::filesystem::path& link, const struct stat& linkInfo) {
    const std::filesystem::path folder = link.has_parent_path() ? link.parent_path() : std::filesystem::path(".");
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0)
        return false;
    const bool sharedSticky = (folderInfo.st_mode & S_ISVTX) != 0 && (folderInfo.st_mode & S_IWOTH) != 0;
    return !sharedSticky || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folderInfo.st_uid;
}

// The file a save to `path` writes: `path` itself, or the file its chain of symbolic links ends at (which need
// not exist yet). False when the chain is too long, a link cannot be read, or a link in a shared folder belongs
// to somebody else.
bool ResolveLinks(const std::filesystem::path& path, std::filesystem::path& target, std::string* error) {
    target = path;
    for (int hop = 0;; ++hop) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        if (hop == kMaxLinkHops) {
            SetError(error, "Cannot write", path, ELOOP);
            return false;
        }
        if (!MayFollowLink(target, info)) {
            SetError(error, "Cannot write", path, EACCES);
            return false;
        }
        std::error_code ec;
        const std::filesystem::path next = std::filesystem::read_symlink(target, ec);
        if (ec) {
            SetError(error, "Cannot write", path, ec.value());
            return false;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
}

// A name for the temporary file beside the target: hidden, random, and within the file-name limit however long
// the target's own name is.
std::string TemporaryName(const std::string& targetName) {
    std::uint8_t random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without random bytes the name still differs from try to try through the clock and the process.
        const auto seed = static_cast<std::uint64_t>(::getpid()) * 1000003u ^ static_cast<std::uint64_t>(::clock());
        for (std::size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<std::uint8_t>(seed >> (8 * i));
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%02x%02x%02x%02x%02x%02x", random[0], random[1], random[2], random[3],
                  random[4], random[5]);
    const std::size_t room = kMaxNameBytes - 1 - std::strlen(suffix);
    return "." + targetName.substr(0, room) + suffix;
}

}  // namespace

bool CheckRegularFile(const std::filesystem::path& path, std::string* error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        SetError(error, "Cannot open", path, errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        SetError(error, "Cannot read", path, EISDIR);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        SetNotRegular(error, path);
        return false;
    }
    return true;
}

int OpenFileToRead(const std::filesystem::path& path, std::uint64_t& size, std::string* error, std::uint64_t maxBytes) {
    // A FIFO would block the open until a writer comes, and a device may do anything when opened: only a regular
    // file is opened, and the opened file is checked again in case the path changed in between.
    if (!CheckRegularFile(path, error))
        return -1;
    struct stat info {};
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        SetError(error, "Cannot open", path, errno);
        return -1;
    }
    if (::fstat(fd.Get(), &info) != 0) {
        SetError(error, "Cannot read", path, errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        SetNotRegular(error, path);
        return -1;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        SetError(error, "File too large", path, EFBIG);
        return -1;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return fd.Release();
}

std::int64_t ReadFileAt(int fd, std::uint64_t offset, std::uint8_t* destination, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, destination + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;  // the file shrank since it was opened
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

void CloseFile(int fd) {
    if (fd >= 0)
        ::close(fd);
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes, std::string* error,
                   std::uint64_t maxBytes, std::span<const std::string_view> magics) {
    std::uint64_t size = 0;
    CFileDescriptor fd(OpenFileToRead(path, size, error, maxBytes));
    if (fd.Get() < 0)
        return false;
    std::size_t done = 0;
    if (!magics.empty()) {
        std::size_t longest = 0;
        for (std::string_view magic : magics)
            longest = std::max(longest, magic.size());
        std::vector<std::uint8_t> head(longest);
        const ssize_t n = ReadFully(fd.Get(), head.data(), head.size());
        if (n < 0) {
            SetError(error, "Cannot read", path, errno);
            return false;
        }
        head.resize(static_cast<std::size_t>(n));
        if (!StartsWithOneOf(head, magics)) {
            if (error)
                *error = "Cannot read \"" + path.string() + "\": not a file of the expected kind";
            return false;
        }
        bytes = std::move(head);
        done = bytes.size();
    }
    bytes.resize(std::max(done, static_cast<std::size_t>(size)));
    const ssize_t n = ReadFully(fd.Get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
        SetError(error, "Cannot read", path, errno);
        return false;
    }
    bytes.resize(done + static_cast<std::size_t>(n));
    return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* error) {
    std::filesystem::path target;
    if (!ResolveLinks(path, target, error))
        return false;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            SetError(error, "Cannot replace", path, EISDIR);
            return false;
        }
        // A file the user may not write, or has made read-only, stays as it is: replacing it by rename would
        // only need the folder to be writable.
        if (!S_ISREG(existing.st_mode) || ::access(target.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0) {
            SetError(error, "Cannot replace", path, S_ISREG(existing.st_mode) ? EACCES : EINVAL);
            return false;
        }
    }
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // A new file is created as 0666 less the umask, as any program's new file is; a replacement starts private
    // and takes the old file's permissions below.
    const mode_t createMode = exists ? 0600 : 0666;
    std::string temp;
    int created = -1;
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        temp = (folder / TemporaryName(target.filename().string())).string();
        created = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
        if (created < 0 && errno != EEXIST)
            break;
    }
    CFileDescriptor fd(created);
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

    if (exists) {
        // The replacement keeps the old file's owner; a file of another user that we could write is not taken
        // over by a save.
        if (::fchown(fd.Get(), existing.st_uid, existing.st_gid) != 0 && existing.st_uid != ::geteuid())
            return fail("Cannot keep the owner of");
        if (::fchmod(fd.Get(), existing.st_mode & 07777) != 0)
            return fail("Cannot set permissions of");
    }

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("Cannot write");
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.Get()) != 0)
        return fail("Cannot write");
    if (::close(fd.Release()) != 0)
        return fail("Cannot write");
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail("Cannot replace");
    return true;
}

}  // namespace corv
