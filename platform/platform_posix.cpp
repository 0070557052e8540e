// POSIX implementation of the platform services.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/name_key.h"
#include "platform/platform.h"
#include "text/text.h"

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

// The most bytes of a path opened in one step below a handle: well under PATH_MAX, also
// with a longest name (255 bytes) past it.
constexpr std::size_t kPathStep = 1024;

// Opens `below` ("/" between its names) relative to the folder handle `base` with
// `flags`, at any length (ScanRoot's rule): a path longer than kPathStep is walked in
// steps of whole names up to kPathStep bytes, each step's folder held (O_PATH) only
// until the next one is open. Returns the new handle, or -1 with errno set.
int OpenBelow(int base, std::string_view below, int flags) {
    int at = base;
    const auto release = [&at, base] {
        if (at != base) {
            const int error = errno;
            close(at);
            errno = error;
        }
    };
    while (below.size() > kPathStep) {
        // The longest beginning of whole names that fits in a step; a name longer than
        // a step (no file system here has one) is a step of its own.
        std::size_t cut = below.rfind('/', kPathStep);
        if (cut == std::string_view::npos || cut == 0) {
            cut = below.find('/', 1);
            if (cut == std::string_view::npos) {
                break;
            }
        }
        const std::string step(below.substr(0, cut));
        const int next = openat(at, step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        release();
        if (next < 0) {
            return -1;
        }
        at = next;
        below.remove_prefix(cut + 1);
    }
    const std::string rest(below);
    const int fd = openat(at, rest.c_str(), flags);
    release();
    return fd;
}

// The kind of the entry `name` in the folder `folder` as StatusOf tells it.
EntryKind KindAt(int folder, const char* name) {
    struct stat status {};
    if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryKind::File;
    }
    if (!S_ISLNK(status.st_mode)) {
        return KindOfMode(status.st_mode);
    }
    if (fstatat(folder, name, &status, 0) != 0) {
        return EntryKind::File;
    }
    return S_ISDIR(status.st_mode) ? EntryKind::FolderLink : KindOfMode(status.st_mode);
}

}  // namespace

std::string SystemErrorText(ErrorCode code) {
    if (code == kNotARegularFile) {
        return "Not a regular file";
    }
    if (code == kNameTaken) {
        return "The name is taken";
    }
    char buffer[256] = {};
    // The GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text != nullptr ? OneLine(text) : std::string("Unknown error ") + std::to_string(code);
}

std::string CodePageText(const std::string& text) { return text; }

// ---- Folder listing ---------------------------------------------------------

FolderListing::~FolderListing() { Close(); }

ErrorCode FolderListing::Open(const std::string& folder, bool noLink) {
    Close();
    error_ = 0;
    std::string path = folder.empty() ? std::string(".") : folder;
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    if (noLink) {
        // A final "/" would have the link followed: O_NOFOLLOW looks at the last name.
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        flags |= O_NOFOLLOW;
    }
    return OpenHandle(open(path.c_str(), flags));
}

ErrorCode FolderListing::Open(const ScanRoot& root, const std::string& below, const std::string& folder) {
    if (root.handle_ == ScanRoot::kNoHandle) {
        return Open(folder, !below.empty());
    }
    Close();
    error_ = 0;
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
    const int base = AsFd(root.handle_);
    // The root's own listing reads a copy of its handle, from its first name on: no
    // second open of the folder (on a network share, a round trip fewer).
    return OpenHandle(below.empty() ? fcntl(base, F_DUPFD_CLOEXEC, 0) : OpenBelow(base, below, kFlags | O_NOFOLLOW));
}

EntryKind FolderListing::KindOf(const std::string& name) const {
    return handle_ == nullptr ? EntryKind::File : KindAt(dirfd(AsDir(handle_)), name.c_str());
}

ErrorCode FolderListing::OpenHandle(int fd) {
    if (fd < 0) {
        return errno;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const ErrorCode error = errno;
        close(fd);
        return error;
    }
    rewinddir(dir);
    handle_ = dir;
    return 0;
}

bool FolderListing::Next(std::string& name, EntryKind& kind) {
    if (handle_ == nullptr) {
        return false;
    }
    // readdir returns null both at the end and on a failure; only errno tells them
    // apart, so it is cleared first.
    errno = 0;
    const dirent* entry = readdir(AsDir(handle_));
    if (entry == nullptr) {
        error_ = errno;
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

void FolderListing::Close() {
    if (handle_ != nullptr) {
        closedir(AsDir(handle_));
        handle_ = nullptr;
    }
}

EntryKind StatusOf(const std::string& path) { return KindAt(AT_FDCWD, path.c_str()); }

namespace {

unsigned char FoldedByte(char c) { return AsciiUpper(static_cast<unsigned char>(c)); }

}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
    // Names of one folder often share long beginnings ("file0001234.dat"): equal bytes
    // are passed over eight at a time, and only bytes that differ are folded. The first
    // byte that differs raw decides between names equal once folded.
    const std::size_t common = std::min(a.size(), b.size());
    int raw = 0;
    std::size_t i = 0;
    while (i < common) {
        while (i + 8 <= common) {
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            std::memcpy(&x, a.data() + i, 8);
            std::memcpy(&y, b.data() + i, 8);
            if (x != y) {
                break;
            }
            i += 8;
        }
        while (i < common && a[i] == b[i]) {
            ++i;
        }
        if (i == common) {
            break;
        }
        const unsigned char x = FoldedByte(a[i]);
        const unsigned char y = FoldedByte(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
        if (raw == 0) {
            raw = static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
        }
        ++i;
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return raw;
}

std::vector<NameKey> NameKeys(const std::vector<std::string_view>& names) {
    // Names of one folder often share their beginning ("file0001234.dat"): the eight
    // bytes after it, folded, decide most comparisons in one step (zero bytes after a
    // name's end, and no name holds one); only names equal there are compared whole.
    // The bytes before are the same in every name, so this orders as CompareNames does.
    std::size_t shared = names.empty() ? 0 : names.front().size();
    for (const std::string_view name : names) {
        std::size_t same = 0;
        while (same < shared && same < name.size() && name[same] == names.front()[same]) {
            ++same;
        }
        shared = same;
    }
    std::vector<NameKey> keys;
    keys.reserve(names.size());
    for (const std::string_view name : names) {
        NameKey key = 0;
        for (std::size_t at = shared; at < shared + 8; ++at) {
            key = key << 8 | (at < name.size() ? FoldedByte(name[at]) : 0u);
        }
        keys.push_back(key);
    }
    return keys;
}

int CompareNameKeys(const NameKey& a, const NameKey& b) { return a < b ? -1 : (a > b ? 1 : 0); }

ErrorCode OutOfMemoryError() { return ENOMEM; }

bool IsOwnLimit(ErrorCode error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }

bool IsPermissionDenied(ErrorCode error) { return error == EACCES || error == EPERM; }

#if defined(__SANITIZE_THREAD__)
#define KORVANE_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVANE_UNDER_TSAN 1
#endif
#endif

void OwnFileTable() {
    // ThreadSanitizer follows descriptors by their numbers in one table for the whole
    // process; with a table per thread the same number names another file in each, which
    // it would take for threads using one file unsynchronised. So not under it.
#if defined(CLONE_FILES) && !defined(KORVANE_UNDER_TSAN)
    // A failure leaves the thread sharing the table, as before.
    static_cast<void>(unshare(CLONE_FILES));
#endif
}

// ---- Reading files ------------------------------------------------------------

namespace {
// O_NONBLOCK keeps the open from waiting on a FIFO that appeared after the listing;
// it changes nothing for regular files.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
}  // namespace

ScanRoot::ScanRoot(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        handle_ = fd;
    }
}

ScanRoot::~ScanRoot() {
    if (handle_ != kNoHandle) {
        close(AsFd(handle_));
    }
}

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

ErrorCode ReadOnlyFile::Open(const ScanRoot& root, const std::string& below, const std::string& path) {
    if (root.handle_ == ScanRoot::kNoHandle) {
        return Open(path);
    }
    Close();
    const int fd = OpenBelow(AsFd(root.handle_), below, kReadFlags);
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

namespace {

// One positioned read, repeated when a signal interrupts it; a short read is completed
// by the caller, which knows how much it needs.
std::int64_t ReadFd(int fd, std::uint64_t offset, void* destination, std::size_t count) {
    for (;;) {
        const ssize_t got = pread(fd, destination, count, static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::int64_t>(got);
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

std::int64_t SizeOfFd(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(status.st_size);
}

}  // namespace

std::int64_t ReadOnlyFile::ReadAt(std::uint64_t offset, void* destination, std::size_t count) {
    return handle_ == kNoHandle ? -1 : ReadFd(AsFd(handle_), offset, destination, count);
}

std::int64_t ReadOnlyFile::Size() { return handle_ == kNoHandle ? -1 : SizeOfFd(AsFd(handle_)); }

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

TemporaryFile::TemporaryFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") + "/korvane-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) {
        close(fd);
        path_ = pattern;
    }
}

TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) {
        unlink(path_.c_str());
    }
}

}  // namespace korvane::platform
