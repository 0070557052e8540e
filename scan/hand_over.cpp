#include "scan/hand_over.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace korvane {

namespace {

// Far longer than a read from memory takes (a few microseconds), shorter than most
// reads from a disk or a server.
constexpr std::chrono::microseconds kPatience{200};
// How often a calling thread with nothing to learn looks at the cancel flag.
constexpr std::chrono::milliseconds kCancelCheck{50};

void ReadInto(EntryReader& reader, HandOver::Entry& entry) {
    try {
        entry.outcome = reader.Read(entry.listed);
    } catch (const std::bad_alloc&) {
        // The file asked for more memory than could be had: told as its failure.
        entry.outcome = EntryOutcome{};
        entry.outcome.ReadError = platform::OutOfMemoryError();
    } catch (...) {
        entry.error = std::current_exception();
    }
}

}  // namespace

HandOver::HandOver(std::size_t capacity, unsigned readers, const EntryReaderFactory& makeReader,
                   const std::atomic<bool>* cancel)
    : slots_(std::max<std::size_t>(1, capacity)),
      most_(readers),
      makeReader_(makeReader),
      cancel_(cancel),
      readers_(std::min(readers, 1u)),
      callerReads_(readers <= 1) {
    threads_.reserve(most_);
    if (readers_ != 0) {
        StartReader();  // it reads while the entries are put
    }
}

HandOver::~HandOver() {
    {
        const std::lock_guard lock(mutex_);
        stop_.store(true);
    }
    work_.notify_all();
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
    entry.done.store(false);
    tail_.fetch_add(1);
    // While this thread reads too, a sleeping reader is woken only when all sleep: the
    // extra ones are not wanted.
    const unsigned idle = idle_.load();
    if (idle != 0 && (!callerReads_ || idle == threads_.size())) {
        { const std::lock_guard lock(mutex_); }
        work_.notify_one();
    }
}

void HandOver::Release() {
    At(head_).outcome.Found.reset();
    ++head_;
}

void HandOver::Wait() {
    Pace();
    if (threads_.size() < readers_) {
        StartReader();  // one at a time, so that what is done meanwhile is committed
        return;
    }
    if (callerReads_ && ReadHere()) {
        return;
    }
    {
        std::unique_lock lock(mutex_);
        awaited_.store(head_);
        done_.wait_for(lock, threads_.size() < most_ ? kPatience : kCancelCheck,
                       [this] { return At(head_).done.load() || Cancelled(); });
        awaited_.store(~0ull);
    }
    if (next_.load() <= head_) {
        // No reader took the oldest entry in time (none has run yet): one reader more,
        // or, where no more may run, this thread reads it.
        if (threads_.size() < most_) {
            readers_ = std::max(readers_, static_cast<unsigned>(threads_.size()) + 1);
        } else {
            ReadHere();
        }
    }
}

// The policy, every kPatience while readers may be added. While entries wait, each
// reader awake claims one each time it ends a read: reads are slow (each takes over
// kPatience) when fewer claims came than readers were awake for as long. While reads
// are quick (files in memory) the calling thread reads whatever it would wait for, so
// that one reader beside it only adds. Slow reads wait on a disk or a server: twice the
// readers, up to `most_`, and the calling thread watches them and commits rows as they
// come, reading again only once no reader can be added. A scan begins with one reader,
// watched unless it is all there may be; readers started stay.
void HandOver::Pace() {
    if (threads_.size() == most_) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now - lookedAt_ < kPatience) {
        return;
    }
    const std::uint64_t next = next_.load();
    const unsigned running = running_.load();
    const unsigned awake = running - std::min(running, idle_.load());
    if (awake != 0 && next < tail_.load() && lookedAt_ != Clock::time_point{}) {
        if ((next - lookedNext_) * kPatience >= awake * (now - lookedAt_)) {
            callerReads_ = true;
        } else {
            readers_ = std::min(most_, 2 * std::max(readers_, 1u));
            callerReads_ = readers_ == most_;
        }
    }
    lookedAt_ = now;
    lookedNext_ = next;
}

void HandOver::ReadAgain() {
    const auto allDone = [this] {
        for (std::uint64_t index = head_; index != tail_.load(); ++index) {
            if (!At(index).done.load()) {
                return false;
            }
        }
        return true;
    };
    while (!allDone() && !Cancelled()) {
        if (!ReadHere()) {
            std::unique_lock lock(mutex_);
            done_.wait_for(lock, kPatience);
        }
    }
    if (!Cancelled()) {
        ReadInto(OwnReader(), At(head_));
    }
}

void HandOver::StartReader() {
    try {
        threads_.emplace_back([this, reader = makeReader_()] { ReaderLoop(*reader); });
    } catch (const std::system_error&) {
        most_ = static_cast<unsigned>(threads_.size());  // no more threads to be had
        readers_ = most_;
        callerReads_ = true;
    }
}

EntryReader& HandOver::OwnReader() {
    if (!ownReader_) {
        ownReader_ = makeReader_();
    }
    return *ownReader_;
}

bool HandOver::Claim(std::uint64_t& index) {
    index = next_.load();
    while (index < tail_.load() && !Cancelled() && !stop_.load()) {
        if (next_.compare_exchange_weak(index, index + 1)) {
            return true;
        }
    }
    return false;
}

bool HandOver::ReadHere() {
    std::uint64_t index = 0;
    if (!Claim(index)) {
        return false;
    }
    Read(OwnReader(), index);
    return true;
}

void HandOver::Read(EntryReader& reader, std::uint64_t index) {
    Entry& entry = At(index);
    if (entry.toRead && !Cancelled()) {
        ReadInto(reader, entry);
    }
    entry.done.store(true);
    if (awaited_.load() == index) {
        { const std::lock_guard lock(mutex_); }
        done_.notify_one();
    }
}

void HandOver::ReaderLoop(EntryReader& reader) {
    platform::OwnFileTable();
    running_.fetch_add(1);
    std::uint64_t index = 0;
    while (!stop_.load()) {
        if (Claim(index)) {
            Read(reader, index);
            continue;
        }
        std::unique_lock lock(mutex_);
        idle_.fetch_add(1);
        work_.wait(lock, [this] { return stop_.load() || (!Cancelled() && next_.load() < tail_.load()); });
        idle_.fetch_sub(1);
    }
}

}  // namespace korvane
