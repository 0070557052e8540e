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

// The policy, told whether reads are `slow` (each takes over kPatience). While reads
// are quick (files in memory) the calling thread reads whatever it would wait for, so
// that one reader beside it only adds. Slow reads wait on a disk or a server: twice
// the readers, up to `most`, and the calling thread watches them and commits rows as
// they come, reading again only once no reader can be added. A scan begins with one
// reader, watched unless it is all there may be; readers started stay.
Pacing Pace(const Pacing& now, bool slow, unsigned most) {
    if (!slow) {
        return {now.readers, true};
    }
    const unsigned readers = std::min(most, 2 * std::max(now.readers, 1u));
    return {readers, readers == most};
}

}  // namespace

HandOver::HandOver(std::size_t capacity, unsigned readers, const EntryReaderFactory& makeReader,
                   const std::atomic<bool>* cancel)
    : slots_(std::max<std::size_t>(1, capacity)),
      most_(readers),
      makeReader_(makeReader),
      cancel_(cancel),
      claimed_(readers + 2),
      pacing_{std::min(readers, 1u), readers <= 1} {
    threads_.reserve(most_);
    if (pacing_.readers != 0) {
        StartReader();  // it reads while the entries are put
    }
}

HandOver::~HandOver() {
    {
        const std::lock_guard lock(mutex_);
        stop_.store(true);
    }
    work_.notify_all();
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
    entry.done.store(false);
    tail_.fetch_add(1);
    // While this thread reads too, a sleeping reader is woken only when all sleep: the
    // extra ones are not wanted.
    const unsigned idle = idle_.load();
    if (idle != 0 && (!pacing_.callerReads || idle == threads_.size())) {
        { const std::lock_guard lock(mutex_); }
        work_.notify_one();
    }
}

void HandOver::Release() {
    At(head_).outcome.Found.reset();
    ++head_;
}

void HandOver::Wait() {
    if (threads_.size() < pacing_.readers) {
        StartReader();  // one at a time, so that what is done meanwhile is committed
        return;
    }
    const Clock::time_point now = Clock::now();
    const std::uint64_t next = next_.load();
    if (threads_.size() < most_ && now - told_ >= kPatience && next != 0 && next < tail_.load()) {
        // How fast reads are, while entries wait: the claim made as many claims back as
        // there are readers running, plus one, is under kPatience old when one of them
        // read two entries in that time, and older when every read takes longer (so is
        // the first claim, when there were fewer).
        const std::uint64_t back = running_.load() + 1;
        const std::int64_t claimed = claimed_[(next >= back ? next - back : 0) % claimed_.size()].load();
        const bool slow = now - Clock::time_point(Clock::duration(claimed)) >= kPatience;
        if (claimed != 0 && (slow || next >= back)) {
            told_ = now;
            pacing_ = Pace(pacing_, slow, most_);
        }
    }
    if (pacing_.callerReads && ReadHere()) {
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
        ReadHere();  // no reader took the oldest entry in time (none has run yet)
    }
}

void HandOver::StartReader() {
    try {
        threads_.emplace_back([this, reader = makeReader_()] { ReaderLoop(*reader); });
    } catch (const std::system_error&) {
        most_ = static_cast<unsigned>(threads_.size());  // no more threads to be had
        pacing_ = {most_, true};
    }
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
    if (threads_.size() < most_) {
        claimed_[index % claimed_.size()].store(Clock::now().time_since_epoch().count());
    }
    if (!ownReader_) {
        ownReader_ = makeReader_();
    }
    Read(*ownReader_, index);
    return true;
}

void HandOver::Read(EntryReader& reader, std::uint64_t index) {
    Entry& entry = At(index);
    if (entry.toRead && !Cancelled()) {
        reading_.fetch_add(1);
        std::uint64_t ended = ended_.load();
        try {
            entry.outcome = reader.Read(entry.listed);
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
        ended_.fetch_add(1);  // before reading_: a read that finds none in flight sees this end
        reading_.fetch_sub(1);
        if (retrying_.load() != 0) {
            { const std::lock_guard lock(mutex_); }
            readEnded_.notify_all();
        }
    }
    entry.done.store(true);
    if (awaited_.load() == index) {
        { const std::lock_guard lock(mutex_); }
        done_.notify_one();
    }
}

// Sleeps until a read ends that was in flight when `ended` was read (its file closed);
// false when no other read is in flight (those waiting here do not count).
bool HandOver::AnotherReadEnds(std::uint64_t ended) {
    std::unique_lock lock(mutex_);
    reading_.fetch_sub(1);
    retrying_.fetch_add(1);
    readEnded_.notify_all();  // one waiting for this read to end: it will not
    readEnded_.wait(lock, [&] { return ended_.load() != ended || reading_.load() == 0 || stop_.load(); });
    retrying_.fetch_sub(1);
    reading_.fetch_add(1);
    return ended_.load() != ended;
}

void HandOver::ReaderLoop(EntryReader& reader) {
    platform::OwnFileTable();
    running_.fetch_add(1);
    std::uint64_t index = 0;
    while (!stop_.load()) {
        if (Claim(index)) {
            claimed_[index % claimed_.size()].store(Clock::now().time_since_epoch().count());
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
