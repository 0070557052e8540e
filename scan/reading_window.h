// The hand-over between the thread that runs a scan (the calling thread: it lists,
// puts entries in and reports them in order) and the reader threads that read them.
//
// Mechanism. A ring of at most `capacity` entries, from the oldest not yet taken
// (head) to the next to be put (tail). Each entry has one atomic state: Listed (a file
// to read) or Passed (nothing to read), then Done; the calling thread may add the
// Awaited mark to an entry it sleeps on. The calling thread puts entries and makes them
// visible to the readers at once (Publish); a reader claims the next published entry,
// or a run of them, with one compare-and-swap on a counter, so entries are claimed once
// each, in order; it reads each (or, once the scan is cancelled, does not) and stores
// it Done, and wakes the calling thread only when the entry carried the Awaited mark.
// A run is announced to the thread's EntryReader first (ReadAhead), which may open its
// files together; the entries it has in hand are read first, the others after. The
// calling thread takes Done entries from the head in order; when the oldest is not Done
// it sleeps (std::atomic::wait) on the oldest entry, or on one a few entries later so
// that one wake-up stands for several entries (the policy's choice). A reader with nothing to
// claim sleeps on a semaphore. Once the scan is cancelled readers still claim entries
// but read none; they store them Done at once, so no thread ever polls.
//
// Why it always makes progress:
//   1. Every published entry is claimed by a reader that is awake. A reader goes to
//      sleep only after counting itself asleep and then seeing every published entry
//      claimed; Publish stores the new tail and then counts the readers awake, and
//      wakes or starts one when entries wait and none is awake (both sides use
//      sequentially consistent operations, so one of them sees the other).
//   2. A claimed entry is always stored Done by its claimer: read, passed, skipped
//      after a cancel, or its exception caught and kept for the calling thread. A run
//      is only claimed by a thread whose reader reads ahead (EntryReader::ReadsAhead),
//      none of whose reads waits on another entry's: so no entry of a run waits on one
//      its own thread has yet to read.
//   3. The calling thread sleeps only on an entry it has put and published, after
//      Publish, and only while that entry is not Done (it marks it Awaited with one
//      atomic operation that also tells it the state); so by 1 and 2 that entry
//      becomes Done and its claimer, seeing the mark, wakes it. With no reader
//      thread (one job, or none could be started) it never sleeps: it claims and
//      reads the entries itself. With readers it may read one too (or a run), but only
//      while it leaves a published entry unclaimed, which by 1 a reader takes: so a read
//      of its own that waits for another file's (as a test makes it) never waits on an
//      entry no reader can see.
//   4. Readers block on nothing but the semaphore: the calling thread never makes a
//      reader wait, and a slot is reused only after its entry was taken, which comes
//      after it was claimed and Done.
//
// Policy (reading_window.cpp, ReadWaited, ReadersWanted, CallingThreadReads, RunLength,
// SpareReader and WaitAhead): whether reads wait for a disk or a server, how many readers
// are awake, how many entries a thread claims at once, and how many entries on the
// calling thread sleeps. None touches the guarantees above, as long as at least one
// reader is wanted while entries wait.
// Each reader thread has a table of open files of its own (platform::OwnFileTable): it
// opens and reads every file of an entry before storing it Done, and closes it then or,
// for a run read through a batch, with its next run or before it sleeps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "scan/entry_reader.h"

namespace korvane {

// libstdc++ before 13 makes std::atomic::wait and std::counting_semaphore sleep on a
// shared table of condition variables where the system has no futex (mingw-w64), and
// notifies them without the table's mutex: a notification that comes between a
// waiter's last look and its sleep is lost, and the scan would never end. There both
// sleeps are made with a mutex held across the last look.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAVE_LINUX_FUTEX)
inline constexpr bool kLockedWaits = true;
#else
inline constexpr bool kLockedWaits = false;
#endif

// The readers' semaphore: std::counting_semaphore, or a counter under a mutex where
// its sleeps could miss a release.
class ReaderSemaphore {
public:
    void release(std::ptrdiff_t count) {
        if constexpr (kLockedWaits) {
            {
                const std::lock_guard lock(mutex_);
                count_ += count;
            }
            released_.notify_all();
        } else {
            semaphore_.release(count);
        }
    }
    void acquire() {
        if constexpr (kLockedWaits) {
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return count_ > 0; });
            --count_;
        } else {
            semaphore_.acquire();
        }
    }

private:
    std::counting_semaphore<> semaphore_{0};
    std::mutex mutex_;
    std::condition_variable released_;
    std::ptrdiff_t count_ = 0;  // under mutex_
};

// How one thread's reads are timed (see ReadWaited in reading_window.cpp): its sleeps
// (platform::ThreadSleeps) as last counted, or -1 where the system does not count them.
struct ReadTiming {
    std::int64_t sleeps = -1;
    // Entries in its last run, and how many of its last reads in a row returned at once
    // with their files in memory (see RunLength in reading_window.cpp).
    std::size_t run = 1;
    std::size_t calm = 0;
    void Recount() { sleeps = platform::ThreadSleeps(); }
};

class ReadingWindow {
public:
    // One entry of the ring, as the calling thread fills it and takes it back.
    struct Entry {
        ListedEntry listed;
        // Entries listed when this one was put (the progress it reports).
        std::size_t listedSoFar = 0;
        EntryOutcome outcome;
        std::exception_ptr error;  // what the reader raised, for the calling thread

    private:
        friend class ReadingWindow;
        std::atomic<int> state{0};
    };

    // `readers` reader threads at most; 0 reads every entry on the calling thread.
    ReadingWindow(std::size_t capacity, unsigned readers, const EntryReaderFactory& makeReader,
                  const std::atomic<bool>* cancel);
    // Readers finish the entry in hand and end; each is joined.
    ~ReadingWindow();
    ReadingWindow(const ReadingWindow&) = delete;
    ReadingWindow& operator=(const ReadingWindow&) = delete;

    // The rest is for the calling thread only.
    bool Full() const { return tail_ - head_ == entries_.size(); }
    bool Empty() const { return tail_ == head_; }

    // The entry to fill next; Put adds it (the ring must not be Full).
    ListedEntry& Tail() { return At(tail_).listed; }
    // Adds the Tail entry. `listError`: why it, a subfolder, could not be listed.
    void Put(platform::ErrorCode listError, std::size_t listedSoFar);

    // The oldest entry when it is Done, or null. Release drops it once it is reported.
    Entry* Oldest();
    void Release();

    // Called when the oldest entry is not Done and nothing can be put: makes every
    // entry put visible to the readers, wakes or starts the readers wanted, and either
    // reads an entry on this thread or sleeps until an entry is Done.
    void Wait();

private:
    Entry& At(std::uint64_t index) { return entries_[index % entries_.size()]; }

    void Publish();
    // Claims up to `most` published entries from `index` on, leaving at least `leave`
    // of them unclaimed; returns how many.
    std::size_t Claim(std::uint64_t& index, std::size_t most, std::size_t leave);
    void FinishRun(EntryReader& reader, ReadTiming& timing, std::uint64_t first, std::size_t count);
    // Reads (or passes) one claimed entry and stores it Done; true when its read waited.
    bool Finish(EntryReader& reader, ReadTiming& timing, std::uint64_t index);
    void Recruit();
    void SpareReader();
    void StartReaders(unsigned count);
    void ReaderLoop(EntryReader& reader);
    void StopSleeping();

    std::vector<Entry> entries_;
    const std::size_t waitAhead_;  // how many entries the calling thread lets finish before it wakes
    const EntryReaderFactory& makeReader_;
    const std::atomic<bool>* cancel_;
    const bool timed_;  // reads are timed only where the policy has readers to wake
    std::unique_ptr<EntryReader> ownReader_;  // the calling thread's, made when first needed
    ReadTiming ownTiming_;

    // Entry numbers in listing order: head_ the oldest not taken and tail_ the next to be
    // put (the calling thread's), published_ the first the readers may not see yet,
    // claimed_ the first no thread has claimed.
    std::uint64_t head_ = 0;
    std::uint64_t tail_ = 0;
    std::atomic<std::uint64_t> published_{0};
    std::atomic<std::uint64_t> claimed_{0};

    std::atomic<bool> stop_{false};
    std::atomic<bool> readsWait_{false};  // whether the latest read waited for a disk or a server
    std::atomic<unsigned> started_{0};    // reader threads started
    std::atomic<unsigned> sleepers_{0};   // readers asleep (or about to be) with no wake-up on its way
    ReaderSemaphore wake_;
    // Where kLockedWaits: the calling thread's sleep on an entry.
    std::mutex doneMutex_;
    std::condition_variable done_;

    std::mutex threadsMutex_;
    std::vector<std::thread> threads_;  // under threadsMutex_
    unsigned maxReaders_;               // under threadsMutex_
    std::atomic<unsigned> wantedMost_;  // maxReaders_, for the policy
    bool stopping_ = false;             // under threadsMutex_
};

}  // namespace korvane
