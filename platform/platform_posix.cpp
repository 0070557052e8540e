// POSIX implementation of the platform services.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace korvane::platform {

namespace {

DIR* AsDir(void* handle) { return static_cast<DIR*>(handle); }

EntryKind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) {
        return EntryKind::Folder;
    }
    if (S_ISREG(mode)) {
        return EntryKind::File;
    }
    return EntryKind::Other;
}

int AsFd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

std::string SystemErrorText(ErrorCode code) {
    char buffer[256] = {};
    // The GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string("Unknown error ") + std::to_string(code);
}

// ---- Folder listing ---------------------------------------------------------

FolderListing::~FolderListing() { Close(); }

ErrorCode FolderListing::Open(const std::string& folder) {
    Close();
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return errno;
    }
    handle_ = dir;
    folder_ = folder;
    return 0;
}

bool FolderListing::Next(std::string& name, EntryKind& kind) {
    if (handle_ == nullptr) {
        return false;
    }
    const dirent* entry = readdir(AsDir(handle_));
    if (entry == nullptr) {
        return false;
    }
    name.assign(entry->d_name);
    switch (entry->d_type) {
        case DT_REG: kind = EntryKind::File; break;
        case DT_DIR: kind = EntryKind::Folder; break;
        case DT_FIFO:
        case DT_SOCK:
        case DT_CHR:
        case DT_BLK: kind = EntryKind::Other; break;
        default: kind = EntryKind::Unknown; break;  // symbolic links and file systems that do not say
    }
    return true;
}

ErrorCode FolderListing::OpenSubfolder(const FolderListing& parent, const std::string& name) {
    Close();
    if (parent.handle_ == nullptr) {
        return EBADF;
    }
    // O_NOFOLLOW: an entry swapped for a link after the parent's listing named it as a
    // folder is not followed either.
    const int fd = openat(dirfd(AsDir(parent.handle_)), name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const ErrorCode error = errno;
        close(fd);
        return error;
    }
    handle_ = dir;
    folder_ = parent.folder_ + name + "/";
    return 0;
}

EntryKind FolderListing::StatusOf(const std::string& name) const {
    const int at = handle_ != nullptr ? dirfd(AsDir(handle_)) : AT_FDCWD;
    const std::string fullPath = handle_ != nullptr ? std::string() : folder_ + name;
    const char* path = handle_ != nullptr ? name.c_str() : fullPath.c_str();
    struct stat status {};
    if (fstatat(at, path, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryKind::File;
    }
    if (!S_ISLNK(status.st_mode)) {
        return KindOfMode(status.st_mode);
    }
    if (fstatat(at, path, &status, 0) != 0) {
        return EntryKind::File;
    }
    return S_ISDIR(status.st_mode) ? EntryKind::FolderLink : KindOfMode(status.st_mode);
}

void FolderListing::Close() {
    if (handle_ != nullptr) {
        closedir(AsDir(handle_));
        handle_ = nullptr;
    }
}

// ---- Reading files ------------------------------------------------------------

namespace {
// O_NONBLOCK keeps the open from waiting on a FIFO that appeared after the listing;
// it changes nothing for regular files.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
}  // namespace

ReadOnlyFile::~ReadOnlyFile() { Close(); }

ErrorCode ReadOnlyFile::Open(const std::string& path) {
    Close();
    const int fd = open(path.c_str(), kReadFlags);
    if (fd < 0) {
        return errno;
    }
    handle_ = fd;
    return 0;
}

ErrorCode ReadOnlyFile::OpenEntry(const FolderListing& folder, const std::string& name) {
    if (folder.handle_ == nullptr) {
        return Open(folder.Folder() + name);
    }
    Close();
    const int fd = openat(dirfd(AsDir(folder.handle_)), name.c_str(), kReadFlags);
    if (fd < 0) {
        return errno;
    }
    handle_ = fd;
    return 0;
}

void ReadOnlyFile::Close() {
    if (handle_ != kNoHandle) {
        close(AsFd(handle_));  // a failure to close is of no consequence for a reader
        handle_ = kNoHandle;
    }
}

std::int64_t ReadOnlyFile::ReadAt(std::uint64_t offset, void* destination, std::size_t count) {
    if (handle_ == kNoHandle) {
        return -1;
    }
    // One call: a regular file gives fewer bytes than asked only at its end, and
    // asking again there would cost a second call that returns nothing.
    for (;;) {
        const ssize_t got = pread(AsFd(handle_), destination, count, static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::int64_t>(got);
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

std::int64_t ReadOnlyFile::Size() {
    struct stat status {};
    if (handle_ == kNoHandle || fstat(AsFd(handle_), &status) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(status.st_size);
}

// ---- Writing the list file ----------------------------------------------------

namespace {

// The text of the symbolic link at `path`.
ErrorCode ReadLink(const std::string& path, std::string& text) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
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

// Follows the symbolic links at `path` to the file they lead to, and tells that file's
// status; `exists` is false when there is none yet (a link to a missing file too), and
// the file will be made there.
ErrorCode FollowLinks(std::string& path, struct stat& status, bool& exists) {
    constexpr int kMaxLinks = 40;  // as many as the kernel follows in one path
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                return errno;
            }
            exists = false;
            return 0;
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            return 0;
        }
        std::string link;
        if (const ErrorCode error = ReadLink(path, link); error != 0) {
            return error;
        }
        path = link.front() == '/' ? link : FolderOfPath(path) + link;
    }
    return ELOOP;
}

}  // namespace

WritableFile::~WritableFile() { Discard(); }

ErrorCode WritableFile::Create(const std::string& path) {
    Discard();
    std::string target = path;
    struct stat status {};
    bool exists = false;
    if (const ErrorCode error = FollowLinks(target, status, exists); error != 0) {
        return error;
    }
    if (exists && S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        const int fd = open(target.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return errno;
        }
        handle_ = fd;
        target_ = target;
        return 0;
    }
    if (exists) {
        const int probe = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (probe < 0) {
            return errno;
        }
        close(probe);
    }

    // A name of its own in the same folder (so the rename stays on one file system),
    // hidden, and free: O_EXCL never opens a file that is already there.
    const std::string folder = FolderOfPath(target);
    const std::string base = target.substr(folder.size(), 200);
    constexpr int kAttempts = 100;
    for (int attempt = 0;; ++attempt) {
        std::string temporary =
            folder + "." + base + "." + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            handle_ = fd;
            temporary_ = std::move(temporary);
            break;
        }
        if (errno != EEXIST || attempt + 1 == kAttempts) {
            return errno;
        }
    }
    target_ = target;
    if (exists) {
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

bool WritableFile::WriteAll(const void* data, std::size_t count) {
    if (handle_ == kNoHandle) {
        return false;
    }
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = write(AsFd(handle_), in + done, count - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

ErrorCode WritableFile::Flush() {
    if (handle_ == kNoHandle) {
        return EBADF;
    }
    ErrorCode error = 0;
    // A device written in place has nothing to put on a disk (and may refuse fsync).
    if (!temporary_.empty() && fsync(AsFd(handle_)) != 0) {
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
        return 0;
    }
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        const ErrorCode error = errno;
        Discard();
        return error;
    }
    temporary_.clear();
    // The rename itself lasts once the folder is on the disk too.
    const std::string folder = FolderOfPath(target_);
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        if (fsync(fd) != 0) {
            // the new list is in place; only its durability across a crash is less sure
        }
        close(fd);
    }
    return 0;
}

void WritableFile::Discard() {
    if (handle_ != kNoHandle) {
        close(AsFd(handle_));
        handle_ = kNoHandle;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

// ---- The executable -------------------------------------------------------------

std::string ExecutablePath() {
    std::string path(PATH_MAX, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) {
            return std::string();
        }
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string FolderOfPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const char* PathSeparator() { return "/"; }

}  // namespace korvane::platform
