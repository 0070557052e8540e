// POSIX: the new files a signal removes before it ends the program (new_files_posix.h).
#include "platform/new_files_posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>

namespace korvane::platform {

namespace {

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

}  // namespace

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


}  // namespace korvane::platform
