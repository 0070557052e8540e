// POSIX implementation of the platform services.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(KORVANE_HAVE_IO_URING)
#include <linux/openat2.h>
#include <liburing.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/file_batch.h"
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

}  // namespace

std::string SystemErrorText(ErrorCode code) {
    if (code == kNotARegularFile) {
        return "Not a regular file";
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
    const int fd = open(path.c_str(), flags);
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

EntryKind StatusOf(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return EntryKind::File;
    }
    if (!S_ISLNK(status.st_mode)) {
        return KindOfMode(status.st_mode);
    }
    if (stat(path.c_str(), &status) != 0) {
        return EntryKind::File;
    }
    return S_ISDIR(status.st_mode) ? EntryKind::FolderLink : KindOfMode(status.st_mode);
}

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

std::int64_t ThreadSleeps() {
#ifdef RUSAGE_THREAD
    // Voluntary context switches: the thread gave up its processor to wait. Being
    // preempted counts among the involuntary ones.
    struct rusage usage {};
    if (getrusage(RUSAGE_THREAD, &usage) == 0) {
        return static_cast<std::int64_t>(usage.ru_nvcsw);
    }
#endif
    return -1;
}

// ---- Reading files ------------------------------------------------------------

namespace {
// O_NONBLOCK keeps the open from waiting on a FIFO that appeared after the listing;
// it changes nothing for regular files.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
}  // namespace

ScanRoot::ScanRoot(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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
    const int fd = openat(AsFd(root.handle_), below.c_str(), kReadFlags);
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

// ---- Reading the start of many files at once -----------------------------------

#if defined(KORVANE_HAVE_IO_URING)

namespace {

// A file of a batch, read the usual way once its first bytes are used up.
class BatchedFile final : public ByteSource {
public:
    int fd = -1;
    std::int64_t ReadAt(std::uint64_t offset, void* destination, std::size_t count) override {
        return ReadFd(fd, offset, destination, count);
    }
    std::int64_t Size() override { return SizeOfFd(fd); }
};

// What a completion is for: its kind in the top bits of user_data, the file's place in
// the batch below.
constexpr std::uint64_t kOpening = 1ull << 32;
constexpr std::uint64_t kReading = 2ull << 32;
constexpr std::uint64_t kClosing = 3ull << 32;

}  // namespace

struct FileBatch::State {
    io_uring ring{};
    bool made = false;      // the ring was made
    bool broken = false;    // the system failed a submission: no more batches
    std::size_t count = 0;  // files in the batch
    std::array<BatchedFile, kMostFiles> files;
    std::array<std::int64_t, kMostFiles> got{};  // bytes read from the start, or -1
    std::array<std::array<std::uint8_t, kStartBytes>, kMostFiles> starts;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (made) {
            if (const std::size_t queued = QueueCloses(); queued != 0) {
                Complete(queued);
            }
            io_uring_queue_exit(&ring);
        }
    }

    // Queues the close of every file of the batch that is open, to go in with what is
    // submitted next.
    std::size_t QueueCloses() {
        std::size_t queued = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (files[i].fd >= 0) {
                io_uring_sqe* sqe = io_uring_get_sqe(&ring);
                io_uring_prep_close(sqe, files[i].fd);
                io_uring_sqe_set_data64(sqe, kClosing | i);
                files[i].fd = -1;
                ++queued;
            }
        }
        count = 0;
        return queued;
    }

    // Submits what is queued and takes its `expected` completions. False, and the
    // batch broken, when the system failed it (the files of the batch count as not
    // opened and the usual way reads them).
    bool Complete(std::size_t expected) {
        int submitted = 0;
        do {
            submitted = io_uring_submit_and_wait(&ring, static_cast<unsigned>(expected));
        } while (submitted == -EINTR);
        if (submitted < 0 || static_cast<std::size_t>(submitted) != expected) {
            return Break();
        }
        for (std::size_t seen = 0; seen < expected;) {
            io_uring_cqe* cqe = nullptr;
            const int waited = io_uring_wait_cqe(&ring, &cqe);
            if (waited == -EINTR) {
                continue;
            }
            if (waited < 0) {
                return Break();
            }
            const std::uint64_t data = io_uring_cqe_get_data64(cqe);
            const auto i = static_cast<std::size_t>(data & 0xFFFFFFFFu);
            if ((data & ~0xFFFFFFFFull) == kOpening && i < kMostFiles) {
                files[i].fd = cqe->res >= 0 ? cqe->res : -1;  // -errno: not opened
            } else if ((data & ~0xFFFFFFFFull) == kReading && i < kMostFiles) {
                got[i] = cqe->res >= 0 ? cqe->res : -1;
            }
            io_uring_cqe_seen(&ring, cqe);
            ++seen;
        }
        return true;
    }

    bool Break() {
        broken = true;
        for (std::size_t i = 0; i < count; ++i) {
            if (files[i].fd >= 0) {
                close(files[i].fd);
            }
            files[i].fd = -1;
            got[i] = -1;
        }
        return false;
    }
};

FileBatch::FileBatch(const ScanRoot& root) : root_(root) {}

FileBatch::~FileBatch() = default;

bool FileBatch::Usable() {
    if (!tried_) {
        tried_ = true;
#if defined(KORVANE_UNDER_TSAN)
        // ThreadSanitizer follows descriptors through the C library's calls; those
        // io_uring opens and closes would be unknown to it, and a number it saw read in
        // one thread and, reused, closed in another would read to it as a race. Under
        // it files are read one by one.
        return false;
#endif
        if (root_.handle_ == ScanRoot::kNoHandle) {
            return false;
        }
        auto state = std::make_unique<State>();
        // The closes of one batch go in with the opens of the next.
        if (io_uring_queue_init(2 * kMostFiles, &state->ring, 0) != 0) {
            return false;
        }
        state->made = true;
        state_ = std::move(state);
    }
    return state_ != nullptr && !state_->broken;
}

bool FileBatch::Start(std::span<const std::string* const> below) {
    if (!Usable()) {
        return false;
    }
    State& state = *state_;
    const std::size_t closes = state.QueueCloses();
    state.count = std::min(below.size(), kMostFiles);
    if (closes + state.count == 0) {
        return true;
    }
    // Only names already in memory are looked up; a lookup that would wait is left to
    // the reader, which then waits as it would have.
    open_how how{};
    how.flags = static_cast<std::uint64_t>(kReadFlags);
    how.resolve = RESOLVE_CACHED;
    for (std::size_t i = 0; i < state.count; ++i) {
        io_uring_sqe* sqe = io_uring_get_sqe(&state.ring);
        io_uring_prep_openat2(sqe, AsFd(root_.handle_), below[i]->c_str(), &how);
        io_uring_sqe_set_data64(sqe, kOpening | i);
        state.files[i].fd = -1;
        state.got[i] = -1;
    }
    if (!state.Complete(closes + state.count)) {
        return false;
    }
    // Only bytes already in memory are read (RWF_NOWAIT); the others are read the
    // usual way.
    std::size_t reads = 0;
    for (std::size_t i = 0; i < state.count; ++i) {
        if (state.files[i].fd < 0) {
            continue;
        }
        io_uring_sqe* sqe = io_uring_get_sqe(&state.ring);
        io_uring_prep_read(sqe, state.files[i].fd, state.starts[i].data(), kStartBytes, 0);
        sqe->rw_flags = RWF_NOWAIT;
        io_uring_sqe_set_data64(sqe, kReading | i);
        ++reads;
    }
    if (reads != 0) {
        state.Complete(reads);  // a failure leaves every file to the usual way
    }
    return true;
}

ByteSource* FileBatch::File(std::size_t i) {
    return state_ != nullptr && i < state_->count && state_->files[i].fd >= 0 ? &state_->files[i] : nullptr;
}

bool FileBatch::StartBytes(std::size_t i, std::span<const std::uint8_t>& bytes) const {
    if (state_ == nullptr || i >= state_->count || state_->files[i].fd < 0 || state_->got[i] < 0) {
        return false;
    }
    bytes = std::span<const std::uint8_t>(state_->starts[i].data(), static_cast<std::size_t>(state_->got[i]));
    return true;
}

#endif

// ---- Writing the list file ----------------------------------------------------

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

// ---- Removing the new file when a signal ends the program

// The new files a signal has to remove: a few saves may run at once; one more saves
// without this care. A place's state says what the handler may do with it.
enum RemovalState : int {
    kFree,      // nobody's
    kClaimed,   // taken by a save that is filling it in: not to be touched
    kCreating,  // the file is being made under the name: not to be removed yet
    kCreated,   // the file exists: removed by the handler
    kRemoving,  // the handler removes it and ends the program
    kInterrupted = 100,  // plus the signal's number: it came while the file was made
};
struct Removal {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
constexpr int kRemovals = 4;
Removal removals[kRemovals];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler uses the states");

// Ends the program by `signal` as its default action does.
[[noreturn]] void DieBy(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    _exit(128 + signal);  // not reached: the signal ends the program first
}

// Removes every new file there is (async-signal-safe).
void RemoveNewFiles() {
    for (Removal& removal : removals) {
        int state = kCreated;
        if (removal.state.compare_exchange_strong(state, kRemoving)) {
            unlinkat(removal.folder, removal.name, 0);
        }
    }
}

// Runs instead of the default action of SIGINT and SIGTERM, on whichever thread gets
// them: removes every new file there is and ends the program by the same signal.
// A file that is just being made is left to its save, which removes it and ends
// the program as soon as its system call returns.
void RemoveNewFilesAndDie(int signal) {
    const int savedErrno = errno;
    bool beingMade = false;
    for (Removal& removal : removals) {
        int state = kCreating;
        beingMade = removal.state.compare_exchange_strong(state, kInterrupted + signal) || beingMade;
    }
    RemoveNewFiles();
    if (beingMade) {
        errno = savedErrno;
        return;
    }
    DieBy(signal);
}

// Puts the handler in place of the default action of SIGINT and SIGTERM, once; a
// signal the program ignores or handles itself is left to it.
void CatchEndingSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : {SIGINT, SIGTERM}) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
                current.sa_handler != SIG_DFL) {
                continue;
            }
            struct sigaction action {};
            action.sa_handler = RemoveNewFilesAndDie;
            sigfillset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(signal, &action, nullptr);
        }
    });
}

// Takes a free place for a new file, or -1 when there is none.
int ClaimRemoval(int folder) {
    for (int i = 0; i < kRemovals; ++i) {
        int state = kFree;
        if (removals[i].state.compare_exchange_strong(state, kClaimed)) {
            removals[i].folder = folder;
            return i;
        }
    }
    return -1;
}

// Gives a place back once its file is gone or in the old one's place. When a
// signal's handler is removing the file, it ends the program: this thread waits for it.
void ReleaseRemoval(int& place) {
    if (place < 0) {
        return;
    }
    int state = kCreated;
    if (!removals[place].state.compare_exchange_strong(state, kFree) && state == kRemoving) {
        for (;;) {
            pause();
        }
    }
    removals[place].state.store(kFree);
    place = -1;
}

// Makes the new file `name` in `folder` if nobody has one by that name (O_EXCL),
// under the eye of the handler when it has a place: the file is never left behind by
// a signal, not even one that comes while it is made.
int CreateNewFile(int folder, const std::string& name, int place) {
    Removal* removal = place >= 0 ? &removals[place] : nullptr;
    if (removal != nullptr) {
        name.copy(removal->name, sizeof removal->name - 1);
        removal->name[std::min(name.size(), sizeof removal->name - 1)] = '\0';
        removal->state.store(kCreating);
    }
    const int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    const int savedErrno = errno;
    if (removal != nullptr) {
        int state = kCreating;
        if (!removal->state.compare_exchange_strong(state, fd >= 0 ? kCreated : kClaimed)) {
            if (fd >= 0) {
                unlinkat(folder, name.c_str(), 0);
            }
            RemoveNewFiles();
            DieBy(state - kInterrupted);
        }
    }
    errno = savedErrno;
    return fd;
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
