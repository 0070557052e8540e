#include "scan/reading_window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <new>
#include <span>
#include <system_error>
#include <utility>

namespace korvane {

namespace {

// An entry's state: one of these, plus kAwaited while the calling thread sleeps on it.
constexpr int kFree = 0;
constexpr int kListed = 1;
constexpr int kPassed = 2;
constexpr int kDone = 3;
constexpr int kAwaited = 4;

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

bool NeedsReading(platform::EntryKind kind) {
    return kind == platform::EntryKind::File || kind == platform::EntryKind::Unknown;
}

// ---- Policy ---------------------------------------------------------------------

// Far longer than a read from memory takes (a few microseconds), far shorter than one
// from a disk or a server.
constexpr std::chrono::microseconds kWaitingRead{50};

// Whether a read that took `elapsed` waited for a disk or a server. A read from memory
// can take as long when the thread was preempted (a busy machine), and taking that for
// waiting would wake readers that only take turns on the processors. So where the
// system counts a thread's sleeps, a slow read waited only when the thread slept since
// they were last counted (after its last slow read, or after it last slept for want
// of work); where it does not, time alone tells.
bool ReadWaited(std::chrono::steady_clock::duration elapsed, ReadTiming& timing) {
    if (elapsed <= kWaitingRead) {
        return false;
    }
    if (timing.sleeps < 0) {
        return true;
    }
    const std::int64_t sleeps = platform::ThreadSleeps();
    const bool slept = sleeps != timing.sleeps;
    timing.sleeps = sleeps;
    return slept;
}

// Readers one reader starts at a time, so that starting threads never keeps a reader
// long from its reads; each new reader whose read waits starts more.
constexpr unsigned kStartAtOnce = 4;

// How many readers should be awake for `unclaimed` entries waiting to be read. While
// reads return at once (files in memory) one reader beside the calling thread keeps
// both processors busy, and more would only take turns and pass entries to and fro;
// once reads wait for a disk or a server, one reader per entry waiting, so that as
// many reads wait together as the scan may have.
unsigned ReadersWanted(bool readsWait, std::uint64_t unclaimed, unsigned readers) {
    const auto waiting = static_cast<unsigned>(std::min<std::uint64_t>(unclaimed, readers));
    return readsWait ? waiting : std::min(waiting, 1u);
}

// Whether the calling thread, with nothing to put or take, reads an entry itself rather
// than sleep. While reads return at once it is the cheapest reader there is (no entry
// crosses to another processor) but it reads only when it leaves an entry for the
// readers, so that a read of its own that waits on another file's never waits on an
// entry no reader can see. Once reads wait it leaves them to the readers, so that its
// own slow read never holds up taking and putting entries.
bool CallingThreadReads(bool readsWait, std::uint64_t unclaimed, bool readerThreads) {
    return readerThreads ? !readsWait && unclaimed >= 2 : unclaimed >= 1;
}

// How many entries one thread claims at once. One while reads wait for a disk or a
// server (each reader then holds one file, and no entry waits behind another's slow
// read), while its own last reads did not all return at once and find their files in
// memory (kCalmReads of them), or when its reader does not read ahead. Otherwise twice
// its last run, up to EntryReader::kMostAhead, so that one batch of system calls stands
// for many files. On a cold cache a thread thus seldom tries a batch, and never makes
// one's buffers.
constexpr std::size_t kCalmReads = 16;

std::size_t RunLength(bool readsWait, EntryReader& reader, const ReadTiming& timing) {
    if (readsWait || timing.calm < kCalmReads || !reader.ReadsAhead()) {
        return 1;
    }
    return std::min(2 * std::max<std::size_t>(timing.run, 1), EntryReader::kMostAhead);
}

// How many entries, from the oldest, the calling thread lets finish before it is woken:
// a wake-up costs more than reading a file from memory, so one stands for a quarter of
// the ring.
std::size_t WaitAhead(std::size_t capacity) { return std::max<std::size_t>(1, capacity / 4); }

}  // namespace

// ---- Mechanism ------------------------------------------------------------------

ReadingWindow::ReadingWindow(std::size_t capacity, unsigned readers, const EntryReaderFactory& makeReader,
                             const std::atomic<bool>* cancel)
    : entries_(std::max<std::size_t>(1, capacity)),
      waitAhead_(WaitAhead(std::max<std::size_t>(1, capacity))),
      makeReader_(makeReader),
      cancel_(cancel),
      timed_(readers != 0),
      maxReaders_(readers),
      wantedMost_(readers) {
    if (timed_) {
        ownTiming_.Recount();
    }
    // Starting a reader then fails only for want of a thread, never of memory.
    threads_.reserve(readers);
}

ReadingWindow::~ReadingWindow() {
    stop_.store(true);
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(threadsMutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    // One wake-up for every reader: each sleeps at most once more before it sees stop_.
    if (!threads.empty()) {
        wake_.release(static_cast<std::ptrdiff_t>(threads.size()));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void ReadingWindow::Put(platform::ErrorCode listError, std::size_t listedSoFar) {
    Entry& entry = At(tail_);
    entry.listedSoFar = listedSoFar;
    entry.outcome = EntryOutcome{};
    entry.outcome.ListError = listError;
    entry.error = nullptr;
    const bool read = listError == 0 && NeedsReading(entry.listed.Kind);
    entry.state.store(read ? kListed : kPassed, std::memory_order_relaxed);
    ++tail_;
}

ReadingWindow::Entry* ReadingWindow::Oldest() {
    if (head_ == tail_) {
        return nullptr;
    }
    Entry& entry = At(head_);
    return (entry.state.load(std::memory_order_acquire) & ~kAwaited) == kDone ? &entry : nullptr;
}

void ReadingWindow::Release() {
    Entry& entry = At(head_);
    entry.outcome.Found.reset();
    entry.state.store(kFree, std::memory_order_relaxed);
    ++head_;
}

void ReadingWindow::Wait() {
    Publish();
    const bool readerThreads = started_.load() != 0;
    std::uint64_t index = claimed_.load();
    const std::uint64_t unclaimed = published_.load(std::memory_order_relaxed) - index;
    const bool readsWait = readsWait_.load(std::memory_order_relaxed);
    if (CallingThreadReads(readsWait, unclaimed, readerThreads)) {
        if (!ownReader_) {
            ownReader_ = makeReader_();
        }
        // With readers it leaves them one entry, as CallingThreadReads wants.
        const std::size_t leave = readerThreads ? 1 : 0;
        const std::size_t most = unclaimed > leave + 1 ? RunLength(readsWait, *ownReader_, ownTiming_) : 1;
        if (const std::size_t count = Claim(index, most, leave); count != 0) {
            FinishRun(*ownReader_, ownTiming_, index, count);
            return;
        }
    }
    if (!readerThreads) {
        return;
    }
    const std::uint64_t target = head_ + std::min<std::uint64_t>(waitAhead_, tail_ - head_) - 1;
    Entry& entry = At(target);
    const int state = entry.state.fetch_or(kAwaited);
    if ((state & ~kAwaited) != kDone) {
        SpareReader();
        if constexpr (kLockedWaits) {
            std::unique_lock lock(doneMutex_);
            done_.wait(lock, [&entry] { return (entry.state.load() & ~kAwaited) == kDone; });
        } else {
            entry.state.wait(state | kAwaited);
        }
        if (timed_) {
            ownTiming_.Recount();
        }
    }
}

void ReadingWindow::SpareReader() {
    // The readers wanted count those in a read as awake, and the calling thread leaves
    // them the last entry unclaimed. Should they all be in reads that take long (a
    // file that does not answer), the entry would wait for them: before the calling
    // thread sleeps, one more reader is woken or started for it (while reads return at
    // once, two awake at most).
    if (claimed_.load() >= published_.load()) {
        return;
    }
    unsigned asleep = sleepers_.load();
    if (!readsWait_.load(std::memory_order_relaxed) && started_.load() - asleep >= 2) {
        return;
    }
    while (asleep != 0) {
        if (sleepers_.compare_exchange_weak(asleep, asleep - 1)) {
            wake_.release(1);
            return;
        }
    }
    StartReaders(1);
}

void ReadingWindow::Publish() {
    if (published_.load(std::memory_order_relaxed) != tail_) {
        published_.store(tail_);
    }
    Recruit();
}

std::size_t ReadingWindow::Claim(std::uint64_t& index, std::size_t most, std::size_t leave) {
    most = std::min(most, EntryReader::kMostAhead);
    index = claimed_.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint64_t published = published_.load(std::memory_order_acquire);
        if (index >= published || published - index <= leave || most == 0) {
            return 0;
        }
        const std::uint64_t count = std::min<std::uint64_t>(most, published - index - leave);
        if (claimed_.compare_exchange_weak(index, index + count, std::memory_order_acq_rel,
                                           std::memory_order_relaxed)) {
            return static_cast<std::size_t>(count);
        }
    }
}

void ReadingWindow::FinishRun(EntryReader& reader, ReadTiming& timing, std::uint64_t first, std::size_t count) {
    // The entries to read are announced to the reader, which tells which of them it
    // has in hand: those are finished first, so that none of them waits behind a slow
    // read of the others.
    std::array<const ListedEntry*, EntryReader::kMostAhead> listed{};
    std::array<std::size_t, EntryReader::kMostAhead> places{};
    std::array<bool, EntryReader::kMostAhead> readyListed{};
    std::array<bool, EntryReader::kMostAhead> ready{};
    std::size_t toRead = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = At(first + i);
        if ((entry.state.load(std::memory_order_acquire) & ~kAwaited) == kListed) {
            listed[toRead] = &entry.listed;
            places[toRead] = i;
            ++toRead;
        } else {
            ready[i] = true;  // nothing to read
        }
    }
    if (!Cancelled(cancel_)) {
        reader.ReadAhead(std::span(listed.data(), toRead), std::span(readyListed.data(), toRead));
    }
    for (std::size_t i = 0; i < toRead; ++i) {
        ready[places[i]] = readyListed[i];
    }
    bool waited = false;
    // A run whose files were not all in memory is a sign of a cold cache, where each
    // file is better left to a reader of its own (RunLength).
    const bool allReady =
        count == 1 || std::all_of(ready.begin(), ready.begin() + static_cast<std::ptrdiff_t>(count), [](bool r) { return r; });
    for (const bool readyPass : {true, false}) {
        for (std::size_t i = 0; i < count; ++i) {
            if (ready[i] == readyPass) {
                waited = Finish(reader, timing, first + i) || waited;
            }
        }
    }
    const bool calm = !waited && allReady;
    timing.run = calm ? count : 1;
    timing.calm = calm ? timing.calm + count : 0;
}

bool ReadingWindow::Finish(EntryReader& reader, ReadTiming& timing, std::uint64_t index) {
    Entry& entry = At(index);
    const int state = entry.state.load(std::memory_order_acquire) & ~kAwaited;
    bool waited = false;
    if (state == kListed && !Cancelled(cancel_)) {
        const auto start = timed_ ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        try {
            entry.outcome = reader.Read(entry.listed);
        } catch (const std::bad_alloc&) {
            // The file asked for more memory than could be had: its failure alone.
            entry.outcome = EntryOutcome{};
            entry.outcome.ReadError = platform::OutOfMemoryError();
        } catch (...) {
            entry.error = std::current_exception();
        }
        if (timed_) {
            waited = ReadWaited(std::chrono::steady_clock::now() - start, timing);
            if (readsWait_.load(std::memory_order_relaxed) != waited) {
                readsWait_.store(waited, std::memory_order_relaxed);
            }
        }
    }
    if (entry.state.exchange(kDone, std::memory_order_acq_rel) & kAwaited) {
        if constexpr (kLockedWaits) {
            // Taken and let go, so the calling thread is either before its last look
            // or asleep.
            { const std::lock_guard lock(doneMutex_); }
            done_.notify_all();
        } else {
            entry.state.notify_one();
        }
    }
    return waited;
}

void ReadingWindow::Recruit() {
    // Sleepers first: a reader counts as started before it can count as asleep.
    const unsigned sleeping = sleepers_.load();
    const unsigned awake = started_.load() - sleeping;
    const std::uint64_t published = published_.load();
    const std::uint64_t claimed = claimed_.load();
    const unsigned wanted = ReadersWanted(readsWait_.load(std::memory_order_relaxed),
                                          published > claimed ? published - claimed : 0,
                                          wantedMost_.load(std::memory_order_relaxed));
    if (wanted <= awake) {
        return;
    }
    unsigned needed = wanted - awake;
    // Take wake-ups for sleepers, as many as are needed and asleep.
    unsigned asleep = sleepers_.load();
    unsigned woken = 0;
    while (asleep != 0) {
        woken = std::min(needed, asleep);
        if (sleepers_.compare_exchange_weak(asleep, asleep - woken)) {
            break;
        }
        woken = 0;
    }
    if (woken != 0) {
        wake_.release(static_cast<std::ptrdiff_t>(woken));
        needed -= woken;
    }
    if (needed != 0) {
        StartReaders(std::min(needed, kStartAtOnce));
    }
}

void ReadingWindow::StartReaders(unsigned count) {
    const std::lock_guard lock(threadsMutex_);
    for (unsigned i = 0; i < count && !stopping_ && threads_.size() < maxReaders_; ++i) {
        std::unique_ptr<EntryReader> reader = makeReader_();
        started_.fetch_add(1);
        try {
            threads_.emplace_back([this, reader = std::move(reader)] { ReaderLoop(*reader); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones running (or the calling thread) go on.
            started_.fetch_sub(1);
            maxReaders_ = static_cast<unsigned>(threads_.size());
            wantedMost_.store(maxReaders_, std::memory_order_relaxed);
        }
    }
}

void ReadingWindow::ReaderLoop(EntryReader& reader) {
    // Each reader opens and closes its files on its own.
    platform::OwnFileTable();
    ReadTiming timing;
    timing.Recount();
    while (!stop_.load(std::memory_order_relaxed)) {
        std::uint64_t index = 0;
        const std::size_t most = RunLength(readsWait_.load(std::memory_order_relaxed), reader, timing);
        if (const std::size_t count = Claim(index, most, 0); count != 0) {
            FinishRun(reader, timing, index, count);
            if (readsWait_.load(std::memory_order_relaxed)) {
                Recruit();
            }
            continue;
        }
        // Counted asleep first, then one more look: Publish stores the tail before it
        // counts the sleepers, so either this sees the new entries or Publish sees this
        // reader asleep.
        sleepers_.fetch_add(1);
        if (claimed_.load() < published_.load() || stop_.load()) {
            StopSleeping();
            continue;
        }
        // Nothing is held open while it sleeps: an empty run closes the last one's files.
        reader.ReadAhead({}, {});
        wake_.acquire();
        timing.Recount();
    }
}

void ReadingWindow::StopSleeping() {
    unsigned asleep = sleepers_.load();
    for (;;) {
        if (asleep == 0) {
            // A wake-up was taken for this reader already: it is waiting, take it.
            wake_.acquire();
            return;
        }
        if (sleepers_.compare_exchange_weak(asleep, asleep - 1)) {
            return;
        }
    }
}

}  // namespace korvane
