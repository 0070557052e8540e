// libkorvane-failing-io.so: loaded with LD_PRELOAD by the tests, it makes the system
// calls the scan relies on fail or come short the way a failing disk, a dropped share
// or a user-space file system makes them, so the real code meets them:
//
//   KORVANE_TEST_LIST_FAILS=NAME:N  listing a folder whose last name is NAME: after N
//                                   entries ("." and ".." not counted) readdir returns
//                                   null with errno EIO
//   KORVANE_TEST_SHORT_READS=K      every pread gives at most K bytes
//   KORVANE_TEST_INTERRUPTED_READS  every pread first fails with EINTR, then goes through
//   KORVANE_TEST_SLOW_COPIES=MS     every copy_file_range, and every write of 1 MiB or
//                                   more, first waits MS milliseconds (a slow disk, so a
//                                   signal can come during a copy)
//   KORVANE_TEST_HOLD_OPEN=NAME:PATH  opening a file whose last name is NAME waits until
//                                   a file at PATH exists (a file that is slow to come)
//   KORVANE_TEST_FREE_BYTES=N       statvfs tells N bytes free (a small drive)
//   KORVANE_TEST_FAT                statfs tells a FAT file system (a drive for the
//                                   console, where no FAT can be mounted)
//
// Without these variables it changes nothing.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::mutex gMutex;
std::map<DIR*, long> gEntriesGiven;  // under gMutex

// The entries a listing of `dir` may give before it fails, or -1 for no limit.
long LimitFor(DIR* dir) {
    const char* setting = std::getenv("KORVANE_TEST_LIST_FAILS");
    if (setting == nullptr) {
        return -1;
    }
    const char* colon = std::strrchr(setting, ':');
    if (colon == nullptr) {
        return -1;
    }
    const std::string name(setting, static_cast<std::size_t>(colon - setting));
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd(dir));
    char path[4096];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) {
        return -1;
    }
    path[n] = '\0';
    const char* last = std::strrchr(path, '/');
    return std::string(last != nullptr ? last + 1 : path) == name ? std::atol(colon + 1) : -1;
}

template <typename Entry>
Entry* Limited(DIR* dir, Entry* (*real)(DIR*)) {
    const long limit = LimitFor(dir);
    if (limit < 0) {
        return real(dir);
    }
    for (;;) {
        {
            const std::lock_guard lock(gMutex);
            if (gEntriesGiven[dir] >= limit) {
                errno = EIO;
                return nullptr;
            }
        }
        Entry* entry = real(dir);
        if (entry == nullptr || std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            return entry;
        }
        const std::lock_guard lock(gMutex);
        ++gEntriesGiven[dir];
        return entry;
    }
}

std::size_t ShortRead(std::size_t count) {
    const char* setting = std::getenv("KORVANE_TEST_SHORT_READS");
    const long most = setting != nullptr ? std::atol(setting) : 0;
    return most > 0 && count > static_cast<std::size_t>(most) ? static_cast<std::size_t>(most) : count;
}

// Every other call fails with EINTR, the first one included.
bool Interrupt() {
    static thread_local bool interrupted = false;
    if (std::getenv("KORVANE_TEST_INTERRUPTED_READS") == nullptr) {
        return false;
    }
    interrupted = !interrupted;
    if (interrupted) {
        errno = EINTR;
    }
    return interrupted;
}

// Waits as a slow disk would.
void SlowCopy() {
    const char* setting = std::getenv("KORVANE_TEST_SLOW_COPIES");
    const long milliseconds = setting != nullptr ? std::atol(setting) : 0;
    if (milliseconds > 0) {
        const timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        nanosleep(&wait, nullptr);
    }
}

// Waits while `path` names the file KORVANE_TEST_HOLD_OPEN holds back.
void HoldOpen(const char* path) {
    const char* setting = std::getenv("KORVANE_TEST_HOLD_OPEN");
    const char* colon = setting != nullptr ? std::strchr(setting, ':') : nullptr;
    if (colon == nullptr) {
        return;
    }
    const char* last = std::strrchr(path, '/');
    if (std::string(last != nullptr ? last + 1 : path) != std::string(setting, colon)) {
        return;
    }
    while (access(colon + 1, F_OK) != 0) {
        usleep(10000);
    }
}

// The free space KORVANE_TEST_FREE_BYTES tells, in blocks of one byte.
template <typename Status>
int FakeFree(int result, Status* status) {
    const char* setting = std::getenv("KORVANE_TEST_FREE_BYTES");
    if (result == 0 && setting != nullptr) {
        status->f_frsize = 1;
        status->f_bavail = std::strtoull(setting, nullptr, 10);
    }
    return result;
}

// The FAT file system KORVANE_TEST_FAT tells.
template <typename Status>
int FakeFat(int result, Status* status) {
    if (result == 0 && std::getenv("KORVANE_TEST_FAT") != nullptr) {
        status->f_type = MSDOS_SUPER_MAGIC;
    }
    return result;
}

}  // namespace

extern "C" {

int statvfs(const char* path, struct statvfs* status) {
    static const auto real = Real<int (*)(const char*, struct statvfs*)>("statvfs");
    return FakeFree(real(path, status), status);
}

int statvfs64(const char* path, struct statvfs64* status) {
    static const auto real = Real<int (*)(const char*, struct statvfs64*)>("statvfs64");
    return FakeFree(real(path, status), status);
}

int statfs(const char* path, struct statfs* status) {
    static const auto real = Real<int (*)(const char*, struct statfs*)>("statfs");
    return FakeFat(real(path, status), status);
}

int statfs64(const char* path, struct statfs64* status) {
    static const auto real = Real<int (*)(const char*, struct statfs64*)>("statfs64");
    return FakeFat(real(path, status), status);
}

dirent* readdir(DIR* dir) {
    static const auto real = Real<dirent* (*)(DIR*)>("readdir");
    return Limited(dir, real);
}

dirent64* readdir64(DIR* dir) {
    static const auto real = Real<dirent64* (*)(DIR*)>("readdir64");
    return Limited(dir, real);
}

int closedir(DIR* dir) {
    static const auto real = Real<int (*)(DIR*)>("closedir");
    {
        const std::lock_guard lock(gMutex);
        gEntriesGiven.erase(dir);
    }
    return real(dir);
}

int openat(int folder, const char* path, int flags, ...) {
    static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    HoldOpen(path);
    return real(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    static const auto real = Real<int (*)(int, const char*, int, ...)>("openat64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    HoldOpen(path);
    return real(folder, path, flags, mode);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static const auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (Interrupt()) {
        return -1;
    }
    return real(fd, buffer, ShortRead(count), offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    static const auto real = Real<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    if (Interrupt()) {
        return -1;
    }
    return real(fd, buffer, ShortRead(count), offset);
}

ssize_t __pread_chk(int fd, void* buffer, size_t count, off_t offset, size_t) {
    return pread(fd, buffer, count, offset);
}

ssize_t __pread64_chk(int fd, void* buffer, size_t count, off64_t offset, size_t) {
    return pread64(fd, buffer, count, offset);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t count, unsigned flags) {
    static const auto real = Real<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
    SlowCopy();
    return real(in, inOffset, out, outOffset, count, flags);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    if (count >= (1u << 20)) {
        SlowCopy();
    }
    return real(fd, buffer, count);
}

}  // extern "C"
