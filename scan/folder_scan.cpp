#include "scan/folder_scan.h"

#include <algorithm>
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
// them out in listing order; reader threads take the entries to read in the same
// order and mark them done. Reader threads are started as entries wait for one, up to
// `maxReaders`; with none (one job, or no thread could be started) the calling thread
// reads the oldest entry itself.
class ReadingWindow {
public:
    ReadingWindow(std::size_t capacity, unsigned maxReaders, const EntryReaderFactory& makeReader,
                  const std::atomic<bool>* cancel)
        : slots_(capacity), maxReaders_(maxReaders), makeReader_(makeReader), cancel_(cancel) {
        // Starting a reader then fails only for want of a thread, never of memory.
        threads_.reserve(maxReaders);
    }

    ReadingWindow(const ReadingWindow&) = delete;
    ReadingWindow& operator=(const ReadingWindow&) = delete;

    // Readers finish the file in hand and end; each is joined.
    ~ReadingWindow() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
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
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            Slot& slot = slots_[tail_ % slots_.size()];
            slot.entry = std::move(entry);
            slot.outcome.ListError = listError;
            slot.state = read ? State::Waiting : State::Done;
            ++tail_;
            if (read) {
                ++waiting_;
                // A busy reader takes the entries waiting when it is done with its file.
                wake = waiting_ >= slots_.size() / 2 && idle_ == live_;
            }
        }
        if (wake) {
            LetReadersIn(1);
        }
    }

    // The oldest entry when it is done; false when it is not (or there is none).
    bool TakeOldest(ReadyEntry& ready) {
        const std::lock_guard lock(mutex_);
        if (head_ == tail_) {
            return false;
        }
        Slot& slot = slots_[head_ % slots_.size()];
        if (slot.state != State::Done) {
            return false;
        }
        ready.name = std::move(slot.entry.Name);
        ready.outcome = std::exchange(slot.outcome, EntryOutcome{});
        ready.error = std::exchange(slot.error, nullptr);
        slot.entry.Folder.reset();
        slot.state = State::Free;
        ++head_;
        return true;
    }

    // Returns once the oldest entry is done or the scan is cancelled. With no reader
    // thread alive, reads the oldest entry here.
    void AwaitOldest() {
        // Waiting costs time only when the entries before the window's end are being
        // read: every entry waiting gets a reader now.
        LetReadersIn(maxReaders_);
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[head_ % slots_.size()];
        oldestDone_.wait(lock, [&] {
            return slot.state == State::Done || Cancelled(cancel_) || (slot.state == State::Waiting && live_ == 0);
        });
        if (slot.state != State::Waiting || Cancelled(cancel_)) {
            return;
        }
        slot.state = State::Reading;
        --waiting_;
        lock.unlock();
        if (!ownReader_) {
            ownReader_ = makeReader_();
        }
        ReadInto(*ownReader_, slot);
        lock.lock();
        slot.state = State::Done;
    }

private:
    enum class State { Free, Waiting, Reading, Done };
    struct Slot {
        ListedEntry entry;
        EntryOutcome outcome;
        std::exception_ptr error;
        State state = State::Free;
    };

    // The slot's entry and results belong to the thread that set it Reading, until it
    // sets it Done under the lock.
    static void ReadInto(EntryReader& reader, Slot& slot) {
        try {
            slot.outcome = reader.Read(slot.entry);
        } catch (...) {
            slot.error = std::current_exception();
        }
        slot.entry.Folder.reset();
    }

    // Wakes idle readers, or starts new ones, for up to `readers` of the entries waiting.
    // Readers are let in only in these batches: each wake-up of a thread costs system
    // calls, which for files already in memory cost more than reading them.
    void LetReadersIn(std::size_t readers) {
        std::size_t wake = 0;
        std::size_t start = 0;
        {
            const std::lock_guard lock(mutex_);
            const std::size_t wanted = std::min(readers, waiting_);
            wake = std::min(wanted, idle_);
            start = std::min(wanted - wake, maxReaders_ - threads_.size());
        }
        for (std::size_t i = 0; i < wake; ++i) {
            entryWaiting_.notify_one();
        }
        for (std::size_t i = 0; i < start && threads_.size() < maxReaders_; ++i) {
            StartReader();
        }
    }

    void StartReader() {
        std::unique_ptr<EntryReader> reader = makeReader_();
        {
            const std::lock_guard lock(mutex_);
            ++live_;
        }
        try {
            threads_.emplace_back([this, reader = std::move(reader)] { ReaderLoop(*reader); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones running (or the calling thread) go on.
            const std::lock_guard lock(mutex_);
            --live_;
            maxReaders_ = threads_.size();
        }
    }

    void ReaderLoop(EntryReader& reader) {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            entryWaiting_.wait(lock, [&] { return stop_ || Cancelled(cancel_) || NextWaiting() != tail_; });
            --idle_;
            if (stop_ || Cancelled(cancel_)) {
                break;
            }
            next_ = NextWaiting();
            const std::uint64_t taken = next_++;
            Slot& slot = slots_[taken % slots_.size()];
            slot.state = State::Reading;
            --waiting_;
            lock.unlock();
            ReadInto(reader, slot);
            lock.lock();
            slot.state = State::Done;
            if (taken == head_) {
                oldestDone_.notify_one();
            }
        }
        // The calling thread may be waiting for an entry no reader will take now.
        --live_;
        oldestDone_.notify_one();
    }

    // The first entry from next_ on that waits for a reader, or tail_.
    std::uint64_t NextWaiting() const {
        std::uint64_t at = std::max(next_, head_);
        while (at != tail_ && slots_[at % slots_.size()].state != State::Waiting) {
            ++at;
        }
        return at;
    }

    std::vector<Slot> slots_;
    // Entry numbers in listing order: head_ is the oldest in the window, tail_ the next
    // to be put in, next_ where the readers look for the next one to take.
    std::uint64_t head_ = 0;
    std::uint64_t tail_ = 0;
    std::uint64_t next_ = 0;
    std::size_t waiting_ = 0;  // entries no reader has taken yet
    std::size_t idle_ = 0;     // readers waiting for an entry
    unsigned live_ = 0;        // reader threads started and not ended
    bool stop_ = false;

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
    // One job: a window of one entry, read on this thread as soon as it is listed.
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
        window.AwaitOldest();
    }
    return 0;
}

ErrorCode ScanFolder(const std::string& folder, ScanListener& listener, const ScanOptions& options) {
    return ScanFolderWith(folder, listener, options, [] { return std::make_unique<FileEntryReader>(); });
}

}  // namespace korvane
