// The hand-over between the thread that runs a scan (it lists, puts entries in and
// commits them in order) and the reader threads. Why rows come in order and it ends:
//  1. Entry i lies in slot i % capacity and is put only once entry i - capacity was
//     committed: the window is bounded and a slot is never reused under a reader.
//  2. Whoever reads (a reader thread, or the calling thread) claims the next entry put
//     by raising `next_` by one, so each entry is read once; it then marks it done.
//  3. The calling thread commits only the oldest entry, once it is done: listing order.
//  4. A reader sleeps only while no entry waits to be claimed; a put wakes one (if all
//     sleep, while the calling thread reads too). The calling thread sleeps only on
//     the oldest entry, naming it in `awaited_`, and whoever marks it done wakes it
//     (sequentially consistent operations on both sides: one sees the other); it reads
//     the oldest itself when no reader took it within a while. So every entry is read.
//  5. Cancel stops the claims; the destructor wakes every reader and joins it.
//  6. An oldest entry refused for our own limits is read again by the calling thread
//     once every entry put is done, so no read of ours holds what it needs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scan/entry_reader.h"

namespace korvane {

class HandOver {
public:
    struct Entry {
        ListedEntry listed;
        std::size_t listedSoFar = 0;  // entries listed when this one was put
        bool toRead = false;
        EntryOutcome outcome;
        std::exception_ptr error;  // what the reader raised, for the calling thread
        std::atomic<bool> done{false};
    };

    // Up to `readers` reader threads besides the calling thread (0: it reads alone).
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
    // The oldest entry once it is done, or null; Release drops it once it is committed.
    Entry* Oldest() { return head_ != tail_ && At(head_).done.load() ? &At(head_) : nullptr; }
    void Release();
    // The oldest entry is not done and nothing can be put: starts a reader, reads an
    // entry here or sleeps a while on the oldest, as Pace says.
    void Wait();
    // The oldest entry, done, was refused for our own limits (platform::IsOwnLimit):
    // reads it again here once every entry put is done, their files closed.
    void ReadAgain();

private:
    using Clock = std::chrono::steady_clock;
    Entry& At(std::uint64_t index) { return slots_[index % slots_.size()]; }
    void Pace();
    void StartReader();
    EntryReader& OwnReader();
    bool Claim(std::uint64_t& index);
    bool ReadHere();
    void Read(EntryReader& reader, std::uint64_t index);
    void ReaderLoop(EntryReader& reader);
    bool Cancelled() const { return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed); }

    std::vector<Entry> slots_;
    unsigned most_;  // reader threads at most
    const EntryReaderFactory& makeReader_;
    const std::atomic<bool>* cancel_;
    // What Pace decided: the reader threads to run, and whether the calling thread reads
    // an entry rather than wait; when it last looked at the claims, and `next_` then.
    unsigned readers_;
    bool callerReads_;
    Clock::time_point lookedAt_;
    std::uint64_t lookedNext_ = 0;
    std::unique_ptr<EntryReader> ownReader_;  // the calling thread's
    std::uint64_t head_ = 0;  // the oldest entry not committed
    std::vector<std::thread> threads_;

    std::atomic<std::uint64_t> tail_{0};  // the next entry to put
    std::atomic<std::uint64_t> next_{0};  // the next entry to claim
    std::atomic<std::uint64_t> awaited_{~0ull};  // the entry the calling thread sleeps on
    std::atomic<unsigned> running_{0};  // reader threads that have begun to run
    std::atomic<unsigned> idle_{0};  // readers asleep for want of an entry
    std::atomic<bool> stop_{false};
    // Every sleep is made under this mutex with its condition looked at under it: the
    // same on every system (atomic waits miss wake-ups on some, mingw-w64's among them).
    std::mutex mutex_;
    std::condition_variable work_;  // idle readers
    std::condition_variable done_;  // the calling thread
};

}  // namespace korvane
