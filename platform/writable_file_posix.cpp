// POSIX implementation of the list file's writing: the new list beside the old one
// under a temporary name, replaced only once all of it is on the disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/new_files_posix.h"
#include "platform/platform.h"

namespace korvane::platform {

namespace {

int AsFd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace


namespace {

// An open file descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(-1); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// O_PATH opens a name without opening what it names for reading or writing: a pipe
// does not wait for a partner, a device is not woken, a symbolic link (with
// O_NOFOLLOW) is opened itself.
constexpr int kLookFlags = O_PATH | O_CLOEXEC;

// The rule the kernel applies to symbolic links in shared folders: a link in a sticky
// folder that everybody may write is followed only by its owner, or when it belongs to
// the folder's owner. `link` and `folder` are the open link and its folder.
ErrorCode MayFollowLink(const struct stat& link, int folder) {
    if (link.st_uid == geteuid()) {
        return 0;
    }
    struct stat status {};
    if (fstat(folder, &status) != 0) {
        return errno;
    }
    const bool shared = (status.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || status.st_uid == link.st_uid ? 0 : EACCES;
}

// The text of the symbolic link open as `link`.
ErrorCode ReadLink(int link, std::string& text) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlinkat(link, "", buffer.data(), buffer.size());
        if (n < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(n));
            return text.empty() ? ENOENT : 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Opens the folder part of `path` (as the system resolves it, relative to `at`) and
// leaves the last name in `name`.
ErrorCode OpenFolderOf(int at, const std::string& path, Fd& folder, std::string& name) {
    const std::string folderPart = FolderOfPath(path);
    name = path.substr(folderPart.size());
    const int fd = openat(at, folderPart.empty() ? "." : folderPart.c_str(), kLookFlags | O_DIRECTORY);
    if (fd < 0) {
        return errno;
    }
    folder.Reset(fd);
    return name.empty() ? EISDIR : 0;
}

// Follows the symbolic links at `path`, one at a time and each by its open handle, to
// the file they lead to: `folder` and `name` are where it is (or is to be made);
// `file` is it, opened by kLookFlags, or -1 when there is none yet.
ErrorCode FindListFile(const std::string& path, Fd& folder, std::string& name, Fd& file) {
    if (const ErrorCode error = OpenFolderOf(AT_FDCWD, path, folder, name); error != 0) {
        return error;
    }
    constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path
    for (int links = 0; links <= kMaxLinks; ++links) {
        Fd entry(openat(folder.Get(), name.c_str(), kLookFlags | O_NOFOLLOW));
        if (entry.Get() < 0) {
            return errno == ENOENT ? 0 : errno;
        }
        struct stat status {};
        if (fstat(entry.Get(), &status) != 0) {
            return errno;
        }
        if (!S_ISLNK(status.st_mode)) {
            file.Reset(entry.Release());
            return 0;
        }
        std::string text;
        if (ErrorCode error = MayFollowLink(status, folder.Get()); error != 0 || (error = ReadLink(entry.Get(), text)) != 0) {
            return error;
        }
        Fd next;
        if (const ErrorCode error = OpenFolderOf(folder.Get(), text, next, name); error != 0) {
            return error;
        }
        folder.Reset(next.Release());
    }
    return ELOOP;
}

}  // namespace

WritableFile::~WritableFile() { Discard(); }

ErrorCode WritableFile::Create(const std::string& path) {
    Discard();
    Fd folder;
    Fd old;
    std::string name;
    if (const ErrorCode error = FindListFile(path, folder, name, old); error != 0) {
        return error;
    }
    struct stat status {};
    if (old.Get() >= 0) {
        if (fstat(old.Get(), &status) != 0) {
            return errno;
        }
        if (S_ISDIR(status.st_mode)) {
            return EISDIR;
        }
        if (!S_ISREG(status.st_mode)) {
            return kNotARegularFile;
        }
        // It must be writable, as rewriting it would need. The name may lead elsewhere
        // by now: only the same file counts, and nothing else is ever opened for writing
        // (O_NONBLOCK: a pipe put there meanwhile does not hold the program up).
        Fd probe(openat(folder.Get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (probe.Get() < 0) {
            return errno == ELOOP || errno == ENXIO ? kNotARegularFile : errno;
        }
        struct stat probed {};
        if (fstat(probe.Get(), &probed) != 0) {
            return errno;
        }
        if (!S_ISREG(probed.st_mode) || probed.st_dev != status.st_dev || probed.st_ino != status.st_ino) {
            return kNotARegularFile;
        }
    }

    // A name of its own in the same folder (so the rename stays on one file system),
    // hidden, and free: O_EXCL never opens a file that is already there.
    CatchEndingSignals();
    removal_ = ClaimRemoval(folder.Get());
    const std::string base = name.substr(0, 200);
    constexpr int kAttempts = 100;
    for (int attempt = 0;; ++attempt) {
        std::string temporary = "." + base + "." + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const int fd = CreateNewFile(folder.Get(), temporary, removal_);
        if (fd >= 0) {
            handle_ = fd;
            temporary_ = std::move(temporary);
            break;
        }
        const ErrorCode error = errno;
        if (error != EEXIST || attempt + 1 == kAttempts) {
            ReleaseRemoval(removal_);
            return error;
        }
    }
    folder_ = folder.Release();
    target_ = name;
    if (old.Get() >= 0) {
        // The old file's owner and group where the system allows (the owner only for
        // root, the group for its members); otherwise the new file keeps ours. Its mode
        // after that, as changing the owner may clear bits.
        if (fchown(AsFd(handle_), status.st_uid, status.st_gid) != 0 &&
            fchown(AsFd(handle_), static_cast<uid_t>(-1), status.st_gid) != 0) {
            // the new file keeps our group
        }
        if (fchmod(AsFd(handle_), status.st_mode & 0777) != 0) {
            // the new file keeps the normal permissions
        }
    }
    return 0;
}

ErrorCode WritableFile::WriteAll(const void* data, std::size_t count) {
    if (handle_ == kNoHandle) {
        return EBADF;
    }
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = write(AsFd(handle_), in + done, count - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return errno;
        }
        if (put == 0) {
            return EIO;
        }
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

ErrorCode WritableFile::Flush() {
    if (handle_ == kNoHandle) {
        return EBADF;
    }
    ErrorCode error = 0;
    if (fsync(AsFd(handle_)) != 0) {
        error = errno;
    }
    if (close(AsFd(handle_)) != 0 && error == 0) {
        error = errno;
    }
    handle_ = kNoHandle;
    return error;
}

ErrorCode WritableFile::Replace() {
    if (temporary_.empty()) {
        return EBADF;
    }
    // By name within the folder held open: the rename never follows a link put in the
    // old file's place meanwhile, it replaces the link.
    if (renameat(AsFd(folder_), temporary_.c_str(), AsFd(folder_), target_.c_str()) != 0) {
        const ErrorCode error = errno;
        Discard();
        return error;
    }
    temporary_.clear();
    ReleaseRemoval(removal_);
    // The rename itself lasts once the folder is on the disk too.
    const int fd = openat(AsFd(folder_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        if (fsync(fd) != 0) {
            // the new list is in place; only its durability across a crash is less sure
        }
        close(fd);
    }
    Discard();
    return 0;
}

void WritableFile::Discard() {
    if (handle_ != kNoHandle) {
        close(AsFd(handle_));
        handle_ = kNoHandle;
    }
    if (!temporary_.empty()) {
        unlinkat(AsFd(folder_), temporary_.c_str(), 0);
        temporary_.clear();
    }
    ReleaseRemoval(removal_);
    if (folder_ != kNoHandle) {
        close(AsFd(folder_));
        folder_ = kNoHandle;
    }
    target_.clear();
}

}  // namespace korvane::platform
