// POSIX (Linux): copying a file as a new one (file_copy.h).
#include "platform/file_copy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <vector>

#include "platform/new_files_posix.h"

namespace korvane::platform {

namespace {

// A descriptor closed when it goes.
class OpenFd {
public:
    explicit OpenFd(int fd = -1) : fd_(fd) {}
    ~OpenFd() { Close(); }
    OpenFd(const OpenFd&) = delete;
    OpenFd& operator=(const OpenFd&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    // The error of the close, or 0.
    int Close() {
        const int result = fd_ >= 0 && close(fd_) != 0 ? errno : 0;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// A bounded piece at a time, so a signal and the progress are heard during a large file.
constexpr std::size_t kPiece = 8u << 20;

// Writes all of `count` bytes.
ErrorCode WriteAllTo(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t put = write(fd, data, count);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return put < 0 ? errno : EIO;
        }
        data += put;
        count -= static_cast<std::size_t>(put);
    }
    return 0;
}

// Asks the kernel to start writing the piece just copied to the disk, without waiting,
// so the disk works while the next piece is copied and the flush before the rename
// finds little left to write. Only a hint: the flush reports any error.
void StartWriting(int out, std::uint64_t offset, std::uint64_t count) {
#if defined(__linux__)
    sync_file_range(out, static_cast<off_t>(offset), static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
#else
    (void)out;
    (void)offset;
    (void)count;
#endif
}

// Copies everything from `in` to `out` up to the end of `in`: in the kernel
// (copy_file_range) while it can, else (another file system, a kernel without it)
// through a buffer.
ErrorCode CopyBytes(int in, int out, const CopyProgress& progress) {
    std::uint64_t copied = 0;
    bool inKernel = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t moved = -1;
        if (inKernel) {
            moved = copy_file_range(in, nullptr, out, nullptr, kPiece, 0);
            if (moved < 0 && copied == 0 &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM)) {
                inKernel = false;
                continue;
            }
        } else {
            buffer.resize(kPiece);
            moved = read(in, buffer.data(), buffer.size());
            if (moved > 0) {
                if (const ErrorCode error = WriteAllTo(out, buffer.data(), static_cast<std::size_t>(moved)); error != 0) {
                    return error;
                }
            }
        }
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0) {
            return errno;
        }
        if (moved == 0) {
            return 0;
        }
        StartWriting(out, copied, static_cast<std::uint64_t>(moved));
        copied += static_cast<std::uint64_t>(moved);
        if (progress) {
            progress(copied);
        }
    }
}

// Gives the file `from` the name `to` in `folder` unless an entry has that name.
ErrorCode RenameNew(int folder, const char* from, const char* to) {
    if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno == EEXIST) {
        return kNameTaken;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return errno;
    }
    // A file system without that rename: a hard link never replaces either.
    if (linkat(folder, from, folder, to, 0) != 0) {
        return errno == EEXIST ? kNameTaken : errno;
    }
    unlinkat(folder, from, 0);
    return 0;
}

}  // namespace

ErrorCode DescribeFileSystem(const std::string& folder, FileSystemFacts& facts) {
    struct statvfs status {};
    if (statvfs(folder.empty() ? "." : folder.c_str(), &status) != 0) {
        return errno;
    }
    facts = {};
    facts.FreeBytes = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
    facts.MostNameBytes = status.f_namemax;
#if defined(__linux__)
    struct statfs system {};
    if (statfs(folder.empty() ? "." : folder.c_str(), &system) == 0) {
        constexpr long kExfatMagic = 0x2011BAB0;  // the kernel's own exFAT driver
        facts.Fat = system.f_type == MSDOS_SUPER_MAGIC || system.f_type == kExfatMagic;
    }
#endif
    facts.ReservedCharacters = facts.Fat;
    return 0;
}

ErrorCode MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) {
        return 0;
    }
    const ErrorCode error = errno;
    struct stat status {};
    if (error == EEXIST) {
        return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    }
    return error;
}

ErrorCode CopyNewFile(const std::string& source, const std::string& folder, const std::string& name,
                      const CopyProgress& progress) {
    OpenFd in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.Get() < 0) {
        return errno;
    }
    struct stat status {};
    if (fstat(in.Get(), &status) != 0) {
        return errno;
    }
    if (!S_ISREG(status.st_mode)) {
        return kNotARegularFile;
    }
    OpenFd target(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (target.Get() < 0) {
        return errno;
    }
    // A temporary name of plain characters that any file system takes, hidden, and
    // free: O_EXCL never opens a file that is already there.
    CatchEndingSignals();
    int place = ClaimRemoval(target.Get());
    std::string temporary;
    OpenFd out;
    constexpr int kAttempts = 100;
    for (int attempt = 0;; ++attempt) {
        temporary = ".korvane-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
        const int fd = CreateNewFile(target.Get(), temporary, place);
        if (fd >= 0) {
            out.Reset(fd);
            break;
        }
        const ErrorCode error = errno;
        if (error != EEXIST || attempt + 1 == kAttempts) {
            ReleaseRemoval(place);
            return error;
        }
    }
    ErrorCode error = CopyBytes(in.Get(), out.Get(), progress);
    if (error == 0 && fsync(out.Get()) != 0) {
        error = errno;
    }
    if (const ErrorCode closeError = out.Close(); error == 0) {
        error = closeError;
    }
    if (error == 0) {
        error = RenameNew(target.Get(), temporary.c_str(), name.c_str());
    }
    if (error != 0) {
        unlinkat(target.Get(), temporary.c_str(), 0);
        ReleaseRemoval(place);
        return error;
    }
    ReleaseRemoval(place);
    // The new name lasts once the folder is on the disk too.
    if (fsync(target.Get()) != 0) {
        // the copy is in place; only its durability across a crash is less sure
    }
    return 0;
}

}  // namespace korvane::platform
