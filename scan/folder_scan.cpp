#include "scan/folder_scan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "scan/entry_reader.h"
#include "scan/package_reader.h"

namespace korvane {

namespace {

using platform::EntryKind;
using platform::ErrorCode;
using platform::FolderListing;

// Entries listed ahead of the oldest one not yet reported, per reader thread: enough
// to keep every reader busy while one file is slow, few enough that the scan's memory
// does not grow with the folder.
constexpr std::size_t kEntriesPerJob = 4;

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

bool NeedsReading(EntryKind kind) { return kind == EntryKind::File || kind == EntryKind::Unknown; }

// Lists the folder and, when recursive, its subfolders depth first: a subfolder is
// walked right after its own entry. Runs on the scan's calling thread only.
class FolderWalk {
public:
    explicit FolderWalk(bool recursive) : recursive_(recursive) {}

    ErrorCode Open(const std::string& folder) {
        auto listing = std::make_shared<FolderListing>();
        if (const ErrorCode error = listing->Open(folder); error != 0) {
            return error;
        }
        levels_.push_back({std::move(listing), std::string()});
        return 0;
    }

    // The next entry; `listError` tells why a subfolder to walk could not be listed.
    // False once every listing is exhausted.
    bool Next(ListedEntry& entry, ErrorCode& listError) {
        listError = 0;
        while (!levels_.empty()) {
            const std::shared_ptr<FolderListing> listing = levels_.back().listing;
            if (!listing->Next(entry.Leaf, entry.Kind)) {
                levels_.pop_back();
                continue;
            }
            entry.Name = levels_.back().prefix + entry.Leaf;
            entry.Folder = listing;
            if (recursive_) {
                // Whether to walk into it must be known now; a link to a folder reads as
                // FolderLink and is passed over.
                if (entry.Kind == EntryKind::Unknown) {
                    entry.Kind = listing->StatusOf(entry.Leaf);
                }
                if (entry.Kind == EntryKind::Folder && entry.Leaf != "." && entry.Leaf != "..") {
                    auto subfolder = std::make_shared<FolderListing>();
                    listError = subfolder->OpenSubfolder(*listing, entry.Leaf);
                    if (listError == 0) {
                        levels_.push_back({std::move(subfolder), entry.Name + "/"});
                    }
                }
            }
            return true;
        }
        return false;
    }

private:
    struct Level {
        std::shared_ptr<FolderListing> listing;
        std::string prefix;  // the path below the scanned folder, ending with "/"
    };
    bool recursive_;
    std::vector<Level> levels_;
};

// An entry whose turn has come, taken out of the window.
struct ReadyEntry {
    std::string name;
    EntryOutcome outcome;
    std::exception_ptr error;
};

// Where the scan's threads meet: a ring of the entries between the oldest one not yet
// reported and the newest one listed. The calling thread puts entries in and takes
// them out in listing order; every entry is claimed once, in listing order, by the
// thread that reads it: one of `readerThreads` reader threads, or, when there is no
// reader thread, the calling thread itself.
//
// Wake-ups cost system calls, which for files already in memory cost more than reading
// them, so threads meet through atomics and sleep only when they have nothing to do:
// entries are handed to the readers a batch at a time, readers claim them with a
// compare-and-swap, and a reader wakes the calling thread only when it sleeps waiting
// for exactly the entry just done. How many readers are awake follows how long a read
// takes: while reads return at once (files in memory) one reader keeps the processors
// busy, and more would only take turns on them; once reads wait (on a disk or a server,
// or the calling thread has waited long for the oldest entry), readers are started and
// woken while entries wait for one, so that as many reads as there are jobs wait
// together.
class ReadingWindow {
public:
    ReadingWindow(std::size_t capacity, unsigned readerThreads, const EntryReaderFactory& makeReader,
                  const std::atomic<bool>* cancel)
        : slots_(capacity),
          batch_(std::max<std::size_t>(1, capacity / 4)),
          timed_(readerThreads != 0),
          maxReaders_(readerThreads),
          makeReader_(makeReader),
          cancel_(cancel) {
        // Starting a reader then fails only for want of a thread, never of memory.
        threads_.reserve(readerThreads);
    }

    ReadingWindow(const ReadingWindow&) = delete;
    ReadingWindow& operator=(const ReadingWindow&) = delete;

    // Readers finish the file in hand and end; each is joined.
    ~ReadingWindow() {
        {
            const std::lock_guard lock(mutex_);
            stop_.store(true);
        }
        entryWaiting_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    bool Full() const { return tail_ - head_ == slots_.size(); }
    bool Empty() const { return tail_ == head_; }

    void Put(ListedEntry entry, ErrorCode listError) {
        const bool read = listError == 0 && NeedsReading(entry.Kind);
        if (!read) {
            entry.Folder.reset();
        }
        Slot& slot = SlotOf(tail_);
        slot.entry = std::move(entry);
        slot.outcome.ListError = listError;
        slot.state.store(read ? State::Listed : State::Passed, std::memory_order_relaxed);
        ++tail_;
        // A batch at a time, or sooner when the readers are about to run out of entries
        // (one that finds none goes to sleep, and waking it costs more than this).
        const std::uint64_t published = published_.load(std::memory_order_relaxed);
        if (tail_ - published >= batch_ || claimed_.load(std::memory_order_relaxed) + batch_ / 2 >= published) {
            Publish();
        }
    }

    // The oldest entry when it is done; false when it is not (or there is none).
    bool TakeOldest(ReadyEntry& ready) {
        if (head_ == tail_) {
            return false;
        }
        Slot& slot = SlotOf(head_);
        if (slot.state.load(std::memory_order_acquire) != State::Done) {
            return false;
        }
        ready.name = std::move(slot.entry.Name);
        ready.outcome = std::exchange(slot.outcome, EntryOutcome{});
        ready.error = std::exchange(slot.error, nullptr);
        slot.entry.Folder.reset();
        slot.state.store(State::Free, std::memory_order_relaxed);
        ++head_;
        return true;
    }

    // Called when the oldest entry is not done and no entry can be listed: hands every
    // listed entry to the readers and returns once the oldest entry is done. With no
    // reader thread (one job, or none could be started) this thread reads the next entry
    // itself instead.
    void WorkOrWait() {
        Publish();
        Recruit();
        if (threads_.empty()) {
            std::uint64_t entry = 0;
            if (Claim(entry)) {
                if (!ownReader_ && SlotOf(entry).state.load(std::memory_order_relaxed) == State::Listed) {
                    ownReader_ = makeReader_();
                }
                Finish(ownReader_.get(), entry);
            }
            return;
        }
        Slot& oldest = SlotOf(head_);
        std::unique_lock lock(mutex_);
        awaited_.store(head_);
        // A read that does not come back soon waits for a disk or a server, or hangs:
        // more readers are recruited for the entries waiting meanwhile, so one slow file
        // never holds up the others.
        // A cancelled scan stops waiting: readers take no new entry then.
        while (!oldestDone_.wait_for(lock, kRecruitAfter, [&] {
            return oldest.state.load() == State::Done || Cancelled(cancel_);
        })) {
            lock.unlock();
            slow_.store(true, std::memory_order_relaxed);
            RecruitOneMore();
            lock.lock();
        }
        awaited_.store(kNothing);
    }

private:
    // Listed: to be read; Passed: nothing to read (still claimed, so that claims stay in
    // listing order); Done: read, its results ready for the calling thread.
    enum class State : unsigned char { Free, Listed, Passed, Done };
    struct Slot {
        ListedEntry entry;
        EntryOutcome outcome;
        std::exception_ptr error;
        std::atomic<State> state{State::Free};
    };
    static constexpr std::uint64_t kNothing = ~std::uint64_t{0};
    // Far longer than a file in memory takes (a few microseconds), far shorter than a
    // read from a disk or a server.
    static constexpr std::chrono::microseconds kWaitingRead{50};
    // How long the calling thread waits for the oldest entry before it recruits more
    // readers.
    static constexpr std::chrono::milliseconds kRecruitAfter{1};

    Slot& SlotOf(std::uint64_t entry) { return slots_[entry % slots_.size()]; }

    // Takes the next published entry no thread has claimed. Every entry before it has
    // been claimed, so none of them is free for reuse until its claimer marks it Done.
    bool Claim(std::uint64_t& entry) {
        entry = claimed_.load(std::memory_order_relaxed);
        for (;;) {
            if (entry >= published_.load(std::memory_order_acquire)) {
                return false;
            }
            if (claimed_.compare_exchange_weak(entry, entry + 1, std::memory_order_acq_rel,
                                               std::memory_order_relaxed)) {
                return true;
            }
        }
    }

    // Reads a claimed entry (when it is a file) and marks it done. The slot's entry and
    // results belong to the claiming thread until then.
    void Finish(EntryReader* reader, std::uint64_t entry) {
        Slot& slot = SlotOf(entry);
        if (slot.state.load(std::memory_order_relaxed) == State::Listed) {
            const bool timed = timed_;
            const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
            try {
                slot.outcome = reader->Read(slot.entry);
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.entry.Folder.reset();
            if (timed) {
                NoteReadTime(std::chrono::steady_clock::now() - start);
            }
        }
        // Sequentially consistent with the calling thread's awaited_ store then state
        // load: either it sees Done or this sees what it waits for.
        slot.state.store(State::Done);
        if (awaited_.load() == entry) {
            const std::lock_guard lock(mutex_);
            oldestDone_.notify_one();
        }
    }

    // Lets the readers see every entry listed so far; wakes one reader when none is
    // awake and a batch waits.
    void Publish() {
        if (published_.load(std::memory_order_relaxed) == tail_) {
            return;
        }
        published_.store(tail_);
        if (sleepers_.load() != 0 && Awake() == 0 && tail_ - claimed_.load() >= batch_) {
            WakeOne();
        }
    }

    // Calling thread only: when entries wait for a reader and either no reader is awake
    // or reads wait, wakes a sleeping reader or starts new ones for them.
    void Recruit() {
        const std::uint64_t waiting = published_.load() - claimed_.load();
        const unsigned awake = Awake();
        if (waiting <= awake || (awake != 0 && !slow_.load(std::memory_order_relaxed))) {
            return;
        }
        if (WakeOne()) {
            return;
        }
        const std::uint64_t wanted = awake == 0 ? 1 : waiting - awake;
        for (std::uint64_t started = 0; started < wanted && threads_.size() < maxReaders_; ++started) {
            StartReader();
        }
    }

    // Calling thread only, after the oldest entry kept it waiting: a reader for an entry
    // waiting, even when every reader counts as awake (they may all be held up).
    void RecruitOneMore() {
        if (published_.load() == claimed_.load()) {
            return;
        }
        if (!WakeOne() && threads_.size() < maxReaders_) {
            StartReader();
        }
    }

    // Readers started and not asleep: each of them tries to claim an entry before it
    // sleeps.
    unsigned Awake() const {
        const unsigned sleeping = sleepers_.load();
        return live_.load() - sleeping;
    }

    // False when no reader sleeps without a wake-up on its way.
    bool WakeOne() {
        {
            const std::lock_guard lock(mutex_);
            if (sleepers_.load(std::memory_order_relaxed) <= wakes_) {
                return false;
            }
            ++wakes_;
        }
        entryWaiting_.notify_one();
        return true;
    }

    // After a read that waited, a reader passes a wake-up on while entries wait for a
    // reader: readers come in as fast as reads wait, and no faster.
    void WakeOneIfReadsWait() {
        if (sleepers_.load() == 0) {
            return;
        }
        const std::uint64_t waiting = published_.load() - claimed_.load();
        if (waiting > Awake()) {
            WakeOne();
        }
    }

    // Records whether a read of `took` waited for the disk or a server rather than
    // being served from memory.
    void NoteReadTime(std::chrono::steady_clock::duration took) {
        const bool slow = took > kWaitingRead;
        if (slow_.load(std::memory_order_relaxed) != slow) {
            slow_.store(slow, std::memory_order_relaxed);
        }
    }

    void StartReader() {
        std::unique_ptr<EntryReader> reader = makeReader_();
        live_.fetch_add(1);
        try {
            threads_.emplace_back([this, reader = std::move(reader)] { ReaderLoop(*reader); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones running (and the calling thread) go on.
            live_.fetch_sub(1);
            maxReaders_ = threads_.size();
        }
    }

    void ReaderLoop(EntryReader& reader) {
        while (!stop_.load(std::memory_order_relaxed) && !Cancelled(cancel_)) {
            std::uint64_t entry = 0;
            if (Claim(entry)) {
                Finish(&reader, entry);
                if (slow_.load(std::memory_order_relaxed)) {
                    WakeOneIfReadsWait();
                }
                continue;
            }
            std::unique_lock lock(mutex_);
            // Sequentially consistent with Publish's store then sleepers_ load: either
            // this sees the new entries or Publish sees this reader asleep.
            sleepers_.fetch_add(1);
            if (claimed_.load() < published_.load()) {
                sleepers_.fetch_sub(1);
                continue;
            }
            entryWaiting_.wait(lock, [&] { return wakes_ != 0 || stop_.load(std::memory_order_relaxed); });
            if (wakes_ != 0) {
                --wakes_;
            }
            sleepers_.fetch_sub(1);
        }
    }

    std::vector<Slot> slots_;
    const std::size_t batch_;  // entries listed before they are handed to the readers
    // Entry numbers in listing order: head_ is the oldest in the window, tail_ the next
    // to be put in (both the calling thread's), published_ the first the readers may not
    // see yet, claimed_ the first no thread has taken.
    std::uint64_t head_ = 0;
    std::uint64_t tail_ = 0;
    std::atomic<std::uint64_t> published_{0};
    std::atomic<std::uint64_t> claimed_{0};
    std::atomic<std::uint64_t> awaited_{kNothing};  // the entry the calling thread sleeps for
    std::atomic<unsigned> sleepers_{0};             // readers asleep or about to be
    std::atomic<unsigned> live_{0};                 // reader threads started
    std::atomic<bool> stop_{false};
    std::atomic<bool> slow_{false};  // whether the latest read waited
    unsigned wakes_ = 0;  // wake-ups sent and not yet taken, under mutex_

    const bool timed_;  // reads are timed only when there are readers to recruit
    std::size_t maxReaders_;
    const EntryReaderFactory& makeReader_;
    const std::atomic<bool>* cancel_;
    std::unique_ptr<EntryReader> ownReader_;  // the calling thread's, made when first needed
    std::vector<std::thread> threads_;        // touched by the calling thread only

    std::mutex mutex_;
    std::condition_variable entryWaiting_;
    std::condition_variable oldestDone_;
};

// Tells the listener what became of an entry, reading the cancel flag before every
// call. False once the flag is set.
class Reporter {
public:
    Reporter(ScanListener& listener, const std::atomic<bool>* cancel) : listener_(listener), cancel_(cancel) {}

    bool Report(const std::string& name, EntryOutcome& outcome) {
        if (outcome.ListError != 0) {
            if (Cancelled(cancel_)) {
                return false;
            }
            listener_.FolderSkipped(name, outcome.ListError);
        }
        if (outcome.OpenError != 0) {
            if (Cancelled(cancel_)) {
                return false;
            }
            listener_.FileSkipped(name, outcome.OpenError);
        }
        if (outcome.Found) {
            if (Cancelled(cancel_)) {
                return false;
            }
            listener_.PackageFound(name, std::move(*outcome.Found));
        }
        if (Cancelled(cancel_)) {
            return false;
        }
        listener_.Progress(++entries_);
        return true;
    }

private:
    ScanListener& listener_;
    const std::atomic<bool>* cancel_;
    std::size_t entries_ = 0;
};

}  // namespace

EntryOutcome FileEntryReader::Read(const ListedEntry& entry) {
    EntryOutcome outcome;
    const EntryKind kind = entry.Kind == EntryKind::Unknown ? entry.Folder->StatusOf(entry.Leaf) : entry.Kind;
    // Folders are never opened; FIFOs, sockets and devices are no packages, and opening
    // or reading one could block the scan.
    if (kind != EntryKind::File) {
        return outcome;
    }
    if (const ErrorCode error = file_.OpenEntry(*entry.Folder, entry.Leaf); error != 0) {
        // One file that cannot be opened must not hide the packages after it.
        outcome.OpenError = error;
        return outcome;
    }
    struct Closer {
        platform::InputStream& stream;
        platform::ReadOnlyFile& file;
        ~Closer() {
            stream.Detach();
            file.Close();
        }
    } closer{stream_, file_};
    stream_.Attach(file_);
    outcome.Found = ReadPackageHeader(stream_);
    return outcome;
}

ErrorCode ScanFolderWith(const std::string& folder, ScanListener& listener, const ScanOptions& options,
                         const EntryReaderFactory& makeReader) {
    FolderWalk walk(options.Recursive);
    if (const ErrorCode error = walk.Open(folder); error != 0) {
        return error;
    }
    const unsigned jobs = std::min(options.Jobs == 0 ? kDefaultJobs : options.Jobs, kMaxJobs);
    // One job: a window of one entry, read on this thread as soon as it is listed. More:
    // up to `jobs` reader threads, so no file waits on another's slow read.
    ReadingWindow window(jobs == 1 ? 1 : kEntriesPerJob * jobs, jobs == 1 ? 0 : jobs, makeReader, options.Cancel);
    Reporter reporter(listener, options.Cancel);
    bool listed = false;
    ReadyEntry ready;
    ListedEntry entry;
    while (!Cancelled(options.Cancel)) {
        if (window.TakeOldest(ready)) {
            if (ready.error) {
                std::rethrow_exception(ready.error);
            }
            if (!reporter.Report(ready.name, ready.outcome)) {
                break;
            }
            continue;
        }
        if (!listed && !window.Full()) {
            ErrorCode listError = 0;
            if (walk.Next(entry, listError)) {
                window.Put(std::move(entry), listError);
            } else {
                listed = true;
            }
            continue;
        }
        if (window.Empty()) {
            break;
        }
        window.WorkOrWait();
    }
    return 0;
}

ErrorCode ScanFolder(const std::string& folder, ScanListener& listener, const ScanOptions& options) {
    return ScanFolderWith(folder, listener, options, [] { return std::make_unique<FileEntryReader>(); });
}

}  // namespace korvane
