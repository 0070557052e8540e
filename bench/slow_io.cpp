// libkorvane-slow-io.so: loaded with LD_PRELOAD, it makes every file open and every
// positioned read wait 1 ms before it goes to the C library, as each would on a network
// share (one round trip). Waits of several threads overlap, as round trips do; the data
// itself still comes from the local disk or the page cache.
//
//   KORVANE_SLOW_IO_US=N        wait N microseconds instead of 1,000
//   KORVANE_SLOW_IO_REPORT=FILE append "opens N preads M" (the calls that waited) to FILE
//                               when the program exits, so a benchmark can check that
//                               every call it expected went through here
//
// The C library's own opens (opendir, the dynamic loader) do not go through these
// symbols and do not wait; neither do close, getdents and status queries.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

long gDelayNs = 1'000'000;
std::atomic<unsigned long> gOpens{0};
std::atomic<unsigned long> gPreads{0};

void Wait() {
    timespec left{gDelayNs / 1'000'000'000, gDelayNs % 1'000'000'000};
    while (nanosleep(&left, &left) != 0) {
    }
}

// The next definition of `name` after this library: the C library's.
template <typename Function>
Function Real(std::atomic<Function>& slot, const char* name) {
    Function f = slot.load(std::memory_order_acquire);
    if (f == nullptr) {
        f = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        if (f == nullptr) {
            std::fprintf(stderr, "korvane-slow-io: no %s after this library\n", name);
            std::abort();
        }
        slot.store(f, std::memory_order_release);
    }
    return f;
}

// open's third argument is there only when the flags create a file.
mode_t ModeArgument(int flags, std::va_list args) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using Open2Fn = int (*)(const char*, int);
using OpenAt2Fn = int (*)(int, const char*, int);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using PreadChkFn = ssize_t (*)(int, void*, size_t, off_t, size_t);

std::atomic<OpenFn> gOpen{nullptr}, gOpen64{nullptr};
std::atomic<OpenAtFn> gOpenAt{nullptr}, gOpenAt64{nullptr};
std::atomic<Open2Fn> gOpen2{nullptr}, gOpen64_2{nullptr};
std::atomic<OpenAt2Fn> gOpenAt2{nullptr}, gOpenAt64_2{nullptr};
std::atomic<PreadFn> gPread{nullptr}, gPread64{nullptr};
std::atomic<PreadChkFn> gPreadChk{nullptr}, gPread64Chk{nullptr};

__attribute__((constructor)) void Start() {
    if (const char* text = std::getenv("KORVANE_SLOW_IO_US")) {
        gDelayNs = std::strtol(text, nullptr, 10) * 1000;
    }
}

__attribute__((destructor)) void Report() {
    const char* path = std::getenv("KORVANE_SLOW_IO_REPORT");
    if (path == nullptr) {
        return;
    }
    const int fd = Real(gOpen, "open")(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    char line[96];
    const int n = std::snprintf(line, sizeof line, "opens %lu preads %lu\n", gOpens.load(), gPreads.load());
    if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0) {
        // nothing to do: the benchmark sees the report missing
    }
    close(fd);
}

int SlowOpen(std::atomic<OpenFn>& slot, const char* name, const char* path, int flags, mode_t mode) {
    Wait();
    gOpens.fetch_add(1, std::memory_order_relaxed);
    return Real(slot, name)(path, flags, mode);
}

int SlowOpenAt(std::atomic<OpenAtFn>& slot, const char* name, int dir, const char* path, int flags, mode_t mode) {
    Wait();
    gOpens.fetch_add(1, std::memory_order_relaxed);
    return Real(slot, name)(dir, path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    std::va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return SlowOpen(gOpen, "open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    std::va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return SlowOpen(gOpen64, "open64", path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    std::va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return SlowOpenAt(gOpenAt, "openat", dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    std::va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return SlowOpenAt(gOpenAt64, "openat64", dir, path, flags, mode);
}

// What calls to open compile to with _FORTIFY_SOURCE when the flags are not constant.
int __open_2(const char* path, int flags) {
    Wait();
    gOpens.fetch_add(1, std::memory_order_relaxed);
    return Real(gOpen2, "__open_2")(path, flags);
}

int __open64_2(const char* path, int flags) {
    Wait();
    gOpens.fetch_add(1, std::memory_order_relaxed);
    return Real(gOpen64_2, "__open64_2")(path, flags);
}

int __openat_2(int dir, const char* path, int flags) {
    Wait();
    gOpens.fetch_add(1, std::memory_order_relaxed);
    return Real(gOpenAt2, "__openat_2")(dir, path, flags);
}

int __openat64_2(int dir, const char* path, int flags) {
    Wait();
    gOpens.fetch_add(1, std::memory_order_relaxed);
    return Real(gOpenAt64_2, "__openat64_2")(dir, path, flags);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    Wait();
    gPreads.fetch_add(1, std::memory_order_relaxed);
    return Real(gPread, "pread")(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    Wait();
    gPreads.fetch_add(1, std::memory_order_relaxed);
    return Real(gPread64, "pread64")(fd, buffer, count, offset);
}

// What calls to pread compile to with _FORTIFY_SOURCE when the buffer's size is known.
ssize_t __pread_chk(int fd, void* buffer, size_t count, off_t offset, size_t size) {
    Wait();
    gPreads.fetch_add(1, std::memory_order_relaxed);
    return Real(gPreadChk, "__pread_chk")(fd, buffer, count, offset, size);
}

ssize_t __pread64_chk(int fd, void* buffer, size_t count, off_t offset, size_t size) {
    Wait();
    gPreads.fetch_add(1, std::memory_order_relaxed);
    return Real(gPread64Chk, "__pread64_chk")(fd, buffer, count, offset, size);
}

}  // extern "C"
