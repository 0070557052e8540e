// The hand-over between the thread that runs a scan (it lists, puts entries in and
// commits them in order) and the reader threads. Why it always makes progress:
//  1. Entry i lies in slot i % capacity; it is put only once entry i - capacity was
//     committed, so the window is bounded and a slot is never taken from under a reader.
//  2. Readers take tickets with one fetch_add on `next_`, so every number is taken once,
//     in order; a reader waits until its ticket's entry is put, reads it, stores it
//     Done and takes the next. At least one reader runs, so every entry put is read.
//  3. The calling thread commits only the oldest entry, once it is Done: rows come in
//     listing order. It sleeps only on an entry it has put, after naming it in
//     `awaited_`; the reader that stores that entry Done then sees the name and wakes
//     it (both sides use sequentially consistent operations: one sees the other).
//  4. A read that waits on a later entry is served by the readers started while the
//     oldest entry is late (Pace): the calling thread's sleep is timed until all are.
//  5. Cancel stops the reading: a ticket taken is passed unread. The destructor wakes
//     every reader and joins it. An open refused for our own limits waits only for a
//     read in flight to end, and with none it gives up.
// Without reader threads (one job, or none could be started) the calling thread reads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scan/entry_reader.h"

namespace korvane {

// How the calling thread paces the readers: decided in one place (Pace in
// hand_over.cpp) from the clock alone.
struct Pacing {
    unsigned readers = 1;   // reader threads running
    std::size_t batch = 1;  // entries, from the oldest, to let finish before waking
};

class HandOver {
public:
    struct Entry {
        ListedEntry listed;
        std::size_t listedSoFar = 0;  // entries listed when this one was put
        EntryOutcome outcome;
        std::exception_ptr error;  // what the reader raised, for the calling thread
        std::atomic<std::uint64_t> turn{0};  // 2i+1 once entry i is put, 2i+2 once Done
        bool toRead = false;
        // The readers whose tickets fall in this slot sleep here until their entry is
        // put: a put wakes them alone, not every reader ahead of the listing.
        std::condition_variable put;
    };

    // Up to `readers` reader threads (0: the calling thread reads every entry).
    HandOver(std::size_t capacity, unsigned readers, const EntryReaderFactory& makeReader,
             const std::atomic<bool>* cancel);
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // The rest is for the calling thread only.
    bool Full() const { return tail_ - head_ == slots_.size(); }
    bool Empty() const { return tail_ == head_; }
    ListedEntry& Tail() { return At(tail_).listed; }
    // Adds the Tail entry; `listError`: why it, a subfolder, could not be listed.
    void Put(platform::ErrorCode listError, std::size_t listedSoFar);
    // The oldest entry once it is Done, or null; Release drops it once it is committed.
    Entry* Oldest();
    void Release();
    // The oldest entry is not Done and nothing can be put: reads it on this thread when
    // there is no reader, otherwise sleeps until it (or the batch after it) is Done.
    void Wait();

private:
    Entry& At(std::uint64_t index) { return slots_[index % slots_.size()]; }
    bool IsDone(std::uint64_t index) { return At(index).turn.load() == 2 * index + 2; }
    void Finish(EntryReader& reader, std::uint64_t index);
    // Sleeps until a read other than the caller's ends; false when none is in flight.
    bool AnotherReadEnds(std::uint64_t ended);
    void StartReaders(unsigned count);
    void ReaderLoop(EntryReader& reader);
    bool Cancelled() const { return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed); }

    std::vector<Entry> slots_;
    const unsigned most_;  // reader threads at most
    const EntryReaderFactory& makeReader_;
    const std::atomic<bool>* cancel_;
    Pacing pacing_;
    std::unique_ptr<EntryReader> ownReader_;  // the calling thread's, without readers
    std::uint64_t head_ = 0;  // the oldest entry not committed
    std::uint64_t tail_ = 0;  // the next entry to put
    std::vector<std::thread> threads_;  // the calling thread's

    std::atomic<std::uint64_t> next_{0};         // the next ticket
    std::atomic<std::uint64_t> awaited_{~0ull};  // the entry the calling thread sleeps on
    std::atomic<unsigned> sleepers_{0};          // readers asleep until their entry is put
    std::atomic<bool> stop_{false};
    std::atomic<unsigned> reading_{0};     // reads in flight
    std::atomic<std::uint64_t> ended_{0};  // reads ended
    std::atomic<unsigned> retrying_{0};    // readers waiting for a read to end
    // Sleeps are made under one mutex, with the predicate looked at under it: the same on
    // every system (atomic waits miss wake-ups on some, mingw-w64's among them).
    std::mutex mutex_;
    std::condition_variable stopped_;  // readers of a cancelled scan, waiting for the end
    std::condition_variable done_;  // the calling thread
    std::condition_variable readEnded_;  // readers whose open met our own limits
};

}  // namespace korvane
