#include "scan/hand_over.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

namespace korvane {

namespace {

// ---- Policy -----------------------------------------------------------------------

// Far longer than a read from memory takes (a few microseconds), shorter than most
// reads from a disk or a server. An oldest entry not Done this long after the calling
// thread began to wait for it is late.
constexpr std::chrono::microseconds kPatience{200};
// How often a calling thread that has no reader to add looks at the cancel flag.
constexpr std::chrono::milliseconds kCancelCheck{50};

// How the readers are paced: one reader, and one wake-up of the calling thread per
// quarter of the window, while entries come in time (files in memory: one reader beside
// the calling thread keeps both busy, and a wake-up costs more than a read); each time
// the oldest entry comes late (a disk, a server, or a read that waits on another),
// twice the readers, up to `most`, and a wake-up per entry, so rows come as they are
// read. Readers started stay until the scan ends.
Pacing Pace(const Pacing& now, bool oldestLate, unsigned most) {
    if (!oldestLate) {
        return {std::min(now.readers, most), now.batch};
    }
    return {std::min(most, 2 * std::max(now.readers, 1u)), 1};
}

Pacing FirstPace(std::size_t capacity) { return {1, std::max<std::size_t>(1, capacity / 4)}; }

}  // namespace

// ---- Mechanism --------------------------------------------------------------------

HandOver::HandOver(std::size_t capacity, unsigned readers, const EntryReaderFactory& makeReader,
                   const std::atomic<bool>* cancel)
    : slots_(std::max<std::size_t>(1, capacity)),
      most_(readers),
      makeReader_(makeReader),
      cancel_(cancel),
      pacing_(FirstPace(slots_.size())) {
    threads_.reserve(most_);
    StartReaders(std::min(pacing_.readers, most_));
}

HandOver::~HandOver() {
    {
        const std::lock_guard lock(mutex_);
        stop_.store(true);
    }
    stopped_.notify_all();
    for (Entry& entry : slots_) {
        entry.put.notify_all();
    }
    readEnded_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void HandOver::Put(platform::ErrorCode listError, std::size_t listedSoFar) {
    Entry& entry = At(tail_);
    entry.listedSoFar = listedSoFar;
    entry.outcome = EntryOutcome{};
    entry.outcome.ListError = listError;
    entry.error = nullptr;
    const platform::EntryKind kind = entry.listed.Kind;
    entry.toRead = listError == 0 && (kind == platform::EntryKind::File || kind == platform::EntryKind::Unknown);
    entry.turn.store(2 * tail_ + 1);
    ++tail_;
    if (sleepers_.load() != 0) {
        { const std::lock_guard lock(mutex_); }
        entry.put.notify_all();
    }
}

HandOver::Entry* HandOver::Oldest() {
    return head_ != tail_ && IsDone(head_) ? &At(head_) : nullptr;
}

void HandOver::Release() {
    At(head_).outcome.Found.reset();
    ++head_;
}

void HandOver::Wait() {
    if (threads_.empty()) {
        if (!ownReader_) {
            ownReader_ = makeReader_();
        }
        Finish(*ownReader_, next_.fetch_add(1));
        return;
    }
    const std::uint64_t target = head_ + std::min<std::uint64_t>(pacing_.batch, tail_ - head_) - 1;
    const bool canGrow = threads_.size() < most_;
    bool late = false;
    {
        // Timed while readers can be added or entries before the target may be Done, so
        // that a late oldest entry is seen and what is Done is committed.
        const auto patience = canGrow || target != head_ ? std::chrono::steady_clock::duration(kPatience)
                                                         : std::chrono::steady_clock::duration(kCancelCheck);
        std::unique_lock lock(mutex_);
        awaited_.store(target);
        while (!IsDone(target) && !Cancelled()) {
            if (done_.wait_for(lock, patience) == std::cv_status::timeout) {
                late = canGrow && !IsDone(head_);
                break;
            }
        }
        awaited_.store(~0ull);
    }
    const Pacing next = Pace(pacing_, late, most_);
    if (next.readers > threads_.size()) {
        StartReaders(next.readers - static_cast<unsigned>(threads_.size()));
    }
    pacing_ = next;
}

void HandOver::Finish(EntryReader& reader, std::uint64_t index) {
    Entry& entry = At(index);
    if (entry.toRead && !Cancelled()) {
        reading_.fetch_add(1);
        std::uint64_t ended = ended_.load();
        try {
            entry.outcome = reader.Read(entry.listed);
            // An open refused for our own limits is tried again once another read has
            // ended (its file closed); with none in flight it stays, a failure of the scan.
            while (platform::IsOwnLimit(entry.outcome.OpenError) && !Cancelled() && AnotherReadEnds(ended)) {
                ended = ended_.load();
                entry.outcome = reader.Read(entry.listed);
            }
        } catch (const std::bad_alloc&) {
            // The file asked for more memory than could be had: told as its failure.
            entry.outcome = EntryOutcome{};
            entry.outcome.ReadError = platform::OutOfMemoryError();
        } catch (...) {
            entry.error = std::current_exception();
        }
        ended_.fetch_add(1);  // before reading_: a reader that sees it alone sees this end
        reading_.fetch_sub(1);
        if (retrying_.load() != 0) {
            { const std::lock_guard lock(mutex_); }
            readEnded_.notify_all();
        }
    }
    entry.turn.store(2 * index + 2);
    if (awaited_.load() == index) {
        { const std::lock_guard lock(mutex_); }
        done_.notify_one();
    }
}

bool HandOver::AnotherReadEnds(std::uint64_t ended) {
    std::unique_lock lock(mutex_);
    retrying_.fetch_add(1);
    // A read in flight other than this one ends in time; one that ended since `ended`
    // was read has closed its file already.
    readEnded_.wait(lock, [&] { return ended_.load() != ended || reading_.load() <= 1 || stop_.load(); });
    retrying_.fetch_sub(1);
    return ended_.load() != ended;
}

void HandOver::StartReaders(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        std::unique_ptr<EntryReader> reader = makeReader_();
        try {
            threads_.emplace_back([this, reader = std::move(reader)] { ReaderLoop(*reader); });
        } catch (const std::system_error&) {
            return;  // no more threads to be had: those running (or this thread) read on
        }
    }
}

void HandOver::ReaderLoop(EntryReader& reader) {
    platform::OwnFileTable();
    while (!stop_.load()) {
        if (Cancelled()) {
            std::unique_lock lock(mutex_);
            stopped_.wait(lock, [this] { return stop_.load(); });
            return;
        }
        const std::uint64_t index = next_.fetch_add(1);
        Entry& entry = At(index);
        if (entry.turn.load() != 2 * index + 1) {
            std::unique_lock lock(mutex_);
            sleepers_.fetch_add(1);
            entry.put.wait(lock, [&] { return stop_.load() || entry.turn.load() == 2 * index + 1; });
            sleepers_.fetch_sub(1);
            if (stop_.load()) {
                return;
            }
        }
        Finish(reader, index);
    }
}

}  // namespace korvane
