// The scan with several reader threads reports exactly what one reader reports, in
// listing order, however the reads overtake each other; it stops when cancelled and
// hands a reader's exception to its caller. Recursive scans walk subfolders in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <span>
#include <stdexcept>
#include <vector>

#include "fuzz/seed_corpus.h"
#include "platform/platform.h"
#include "scan/entry_reader.h"
#include "scan/file_entry_reader.h"
#include "tests/scan_event_log.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using testing::EventLog;
using testing::EventsOfScan;
using testing::ListingOrder;
using testing::SamplePackage;
using testing::TempFolder;

// The folder's packages (files ending in ".pkg") and those of its subfolders, depth
// first with each folder's entries sorted by name, named by their path below it.
void PackagesDepthFirst(const std::filesystem::path& folder, const std::string& prefix,
                        std::vector<std::string>& names) {
    std::vector<std::filesystem::directory_entry> entries(std::filesystem::directory_iterator(folder), {});
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return platform::CompareNames(a.path().filename().string(), b.path().filename().string()) < 0;
    });
    for (const auto& entry : entries) {
        const std::string name = prefix + entry.path().filename().string();
        if (entry.is_directory()) {
            PackagesDepthFirst(entry.path(), name + "/", names);
        } else if (entry.path().extension() == ".pkg") {
            names.push_back(name);
        }
    }
}

void WritePackages(const TempFolder& folder, const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i) + ".pkg";
        ASSERT_TRUE(tools::WritePackage(folder.File(name), SamplePackage(0x5000 + i, name)));
    }
}

// A reader in front of the file reader; what it adds, the tests decide.
class HookedReader : public EntryReader {
public:
    EntryOutcome Read(const ListedEntry& entry) override {
        Before(entry);
        EntryOutcome outcome = files_.Read(entry);
        After(entry);
        return outcome;
    }

protected:
    virtual void Before(const ListedEntry&) {}
    virtual void After(const ListedEntry&) {}

private:
    FileEntryReader files_;
};

template <class Reader, class... Arguments>
EntryReaderFactory MakeReaders(Arguments&... arguments) {
    return [&arguments...] { return std::make_unique<Reader>(arguments...); };
}

TEST(ParallelScan, ManyReadersReportWhatOneReaderReportsOnTheSeedCorpus) {
    TempFolder folder;
    for (const fuzz::Seed& seed : fuzz::MakeSeeds()) {
        ASSERT_TRUE(tools::WriteBytes(folder.File(seed.name), seed.bytes));
    }
    testing::WriteFileText(folder.File("notes.txt"), "LIVE");
    ASSERT_TRUE(std::filesystem::create_directory(folder.File("inner")));
    WritePackages(folder, "inner/p", 3);

    for (const bool recursive : {false, true}) {
        const std::vector<std::string> one = EventsOfScan(folder.Folder(), {.Jobs = 1, .Recursive = recursive});
        ASSERT_GT(one.size(), 100u);
        for (const unsigned jobs : {2u, 3u, 8u, 64u}) {
            EXPECT_EQ(EventsOfScan(folder.Folder(), {.Jobs = jobs, .Recursive = recursive}), one)
                << jobs << " jobs, recursive " << recursive;
        }
    }
}

// Every other file waits until the file listed after it has been read, so reads end
// out of listing order all through the folder. Shared by the reader threads.
class OvertakingReads {
public:
    OvertakingReads(const std::vector<std::string>& listing, const EventLog& log, std::size_t window)
        : log_(log), window_(window) {
        for (std::size_t i = 0; i < listing.size(); ++i) {
            position_[listing[i]] = i;
            if (listing[i].find(".pkg") != std::string::npos) {
                files_.push_back(listing[i]);
            }
        }
        for (std::size_t i = 0; i + 1 < files_.size(); i += 2) {
            waitsFor_[files_[i]] = files_[i + 1];
        }
    }

    void Before(const std::string& name) {
        std::unique_lock lock(mutex_);
        // The scan lists no further ahead of what it has reported than its window.
        const std::size_t reported = log_.progress.load(std::memory_order_relaxed);
        farthestAhead_ = std::max(farthestAhead_, position_.at(name) - std::min(reported, position_.at(name)));
        const auto wait = waitsFor_.find(name);
        if (wait == waitsFor_.end() || stuck_) {
            return;
        }
        // Not a measure of time: a scan that reads one file at a time never gets here
        // past the first wait, and the test fails instead of hanging.
        if (!read_.wait_for(lock, std::chrono::seconds(30), [&] { return done_.count(wait->second) != 0; })) {
            stuck_ = true;
            return;
        }
        ++overtaken_;
    }
    void After(const std::string& name) {
        const std::lock_guard lock(mutex_);
        done_.insert(name);
        read_.notify_all();
    }

    void ExpectEveryOtherFileOvertaken() const {
        EXPECT_FALSE(stuck_) << "a file waited for the next one, which was not read meanwhile";
        EXPECT_EQ(overtaken_, waitsFor_.size());
        EXPECT_LE(farthestAhead_, window_);
    }

private:
    const EventLog& log_;
    const std::size_t window_;
    std::map<std::string, std::size_t> position_;
    std::vector<std::string> files_;
    std::map<std::string, std::string> waitsFor_;

    std::mutex mutex_;
    std::condition_variable read_;
    std::set<std::string> done_;
    std::size_t overtaken_ = 0;
    std::size_t farthestAhead_ = 0;
    bool stuck_ = false;
};

class OvertakingReader final : public HookedReader {
public:
    explicit OvertakingReader(OvertakingReads& reads) : reads_(reads) {}

private:
    void Before(const ListedEntry& entry) override { reads_.Before(entry.Name); }
    void After(const ListedEntry& entry) override { reads_.After(entry.Name); }
    OvertakingReads& reads_;
};

TEST(ParallelScan, FilesReadOutOfOrderAreReportedInListingOrder) {
    TempFolder folder;
    WritePackages(folder, "p", 40);
    const std::vector<std::string> expected = EventsOfScan(folder.Folder(), {.Jobs = 1});
    for (const unsigned jobs : {2u, 5u}) {
        EventLog log;
        OvertakingReads reads(ListingOrder(folder.Folder()), log, WindowOf(jobs));
        ASSERT_EQ(ScanFolderWith(folder.Folder(), log, {.Jobs = jobs}, MakeReaders<OvertakingReader>(reads)), 0);
        EXPECT_EQ(log.events, expected) << jobs << " jobs";
        reads.ExpectEveryOtherFileOvertaken();
    }
}

TEST(ParallelScan, CancelFromTheListenerEndsTheScanWithNoFurtherCall) {
    TempFolder folder;
    WritePackages(folder, "p", 60);
    struct CancellingLog final : EventLog {
        std::atomic<bool> cancel{false};
        std::size_t after = 0;
        std::size_t eventsAtCancel = 0;
        void PackageFound(const std::string& entryName, Package package) override {
            EventLog::PackageFound(entryName, std::move(package));
            if (packages.size() == after) {
                cancel = true;
                eventsAtCancel = events.size();
            }
        }
    };
    for (const unsigned jobs : {1u, 2u, 8u}) {
        for (const std::size_t after : {std::size_t{1}, std::size_t{30}}) {
            CancellingLog log;
            log.after = after;
            ASSERT_EQ(ScanFolder(folder.Folder(), log, {.Jobs = jobs, .Cancel = &log.cancel}), 0);
            EXPECT_EQ(log.packages.size(), after) << jobs << " jobs";
            EXPECT_EQ(log.events.size(), log.eventsAtCancel) << "a call after the cancel, " << jobs << " jobs";
        }
    }
}

// Cancelled from elsewhere while the oldest file is still being read: nothing more
// is reported, and the scan reads no further than the entries it had listed.
TEST(ParallelScan, CancelWhileTheOldestFileIsReadStopsTheReaders) {
    TempFolder folder;
    WritePackages(folder, "p", 200);
    std::string first;
    for (const std::string& name : ListingOrder(folder.Folder())) {
        if (name.find(".pkg") != std::string::npos) {
            first = name;
            break;
        }
    }
    struct Shared {
        std::string first;
        std::atomic<bool> cancel{false};
        std::mutex mutex;
        std::condition_variable cancelled;
        std::size_t reads = 0;
    } shared;
    shared.first = first;
    class Reader final : public HookedReader {
    public:
        explicit Reader(Shared& shared) : shared_(shared) {}

    private:
        void Before(const ListedEntry& entry) override {
            std::unique_lock lock(shared_.mutex);
            ++shared_.reads;
            if (entry.Name == shared_.first) {
                shared_.cancelled.wait(lock, [&] { return shared_.cancel.load(); });
            } else {
                shared_.cancel = true;
                shared_.cancelled.notify_all();
            }
        }
        Shared& shared_;
    };
    for (const unsigned jobs : {2u, 8u}) {
        shared.cancel = false;
        shared.reads = 0;
        EventLog log;
        ASSERT_EQ(ScanFolderWith(folder.Folder(), log, {.Jobs = jobs, .Cancel = &shared.cancel},
                                 MakeReaders<Reader>(shared)),
                  0);
        EXPECT_TRUE(log.packages.empty()) << jobs << " jobs";
        EXPECT_LE(shared.reads, jobs) << jobs << " jobs";
    }
}

// A reader that runs out of memory fails that file alone: it is reported in its turn
// and the scan goes on. Any other exception of a reader reaches the caller when its
// entry's turn comes, after everything listed before it and before anything after it.
TEST(ParallelScan, ReaderFailuresComeInListingOrder) {
    TempFolder folder;
    WritePackages(folder, "p", 30);
    const std::vector<std::string> packages = [&] {
        EventLog log;
        ScanFolder(folder.Folder(), log, {.Jobs = 1});
        return log.packages;
    }();
    ASSERT_EQ(packages.size(), 30u);
    const std::string failing = packages[12];
    struct Failure {
        const std::string& name;
        bool outOfMemory;
    };
    class Reader final : public HookedReader {
    public:
        explicit Reader(const Failure& failure) : failure_(failure) {}

    private:
        void Before(const ListedEntry& entry) override {
            if (entry.Name == failure_.name) {
                if (failure_.outOfMemory) {
                    throw std::bad_alloc();
                }
                throw std::runtime_error("reader broke");
            }
        }
        const Failure& failure_;
    };
    for (const unsigned jobs : {1u, 3u, 16u}) {
        const Failure outOfMemory{failing, true};
        EventLog failed;
        ASSERT_EQ(ScanFolderWith(folder.Folder(), failed, {.Jobs = jobs}, MakeReaders<Reader>(outOfMemory)), 0);
        std::vector<std::string> others = packages;
        others.erase(others.begin() + 12);
        EXPECT_EQ(failed.packages, others) << jobs;
        const auto at = std::find(failed.events.begin(), failed.events.end(),
                                  "failed " + failing + " " + std::to_string(platform::OutOfMemoryError()));
        ASSERT_NE(at, failed.events.end()) << jobs;
        EXPECT_EQ(*(at - 1), "progress 12 of 30") << jobs;

        const Failure broken{failing, false};
        EventLog log;
        EXPECT_THROW(ScanFolderWith(folder.Folder(), log, {.Jobs = jobs}, MakeReaders<Reader>(broken)),
                     std::runtime_error);
        EXPECT_EQ(log.packages, std::vector<std::string>(packages.begin(), packages.begin() + 12)) << jobs;
    }
}

// An open refused for the program's own limits (open files, memory) is no skipped
// file: it is tried again once the reads in flight have ended (their files closed), and
// when it is refused all the same, the scan ends there, a failure.
TEST(ParallelScan, OwnLimitsAreRetriedOrEndTheScanAsAFailure) {
    TempFolder folder;
    WritePackages(folder, "p", 30);
    EventLog one;
    ASSERT_EQ(ScanFolder(folder.Folder(), one, {.Jobs = 1}), 0);
    ASSERT_EQ(one.packages.size(), 30u);
    const std::string refused = one.packages[12];
    const std::string next = one.packages[13];
    const platform::ErrorCode limit = platform::OutOfMemoryError();
    ASSERT_TRUE(platform::IsOwnLimit(limit));
    struct Shared {
        std::string refused;
        std::string next;
        bool always = false;
        std::mutex mutex;
        std::condition_variable changed;
        bool nextStarted = false;
        int refusals = 0;
    };
    // Refuses `refused` (once, when `next` is being read meanwhile; or always), and
    // holds `next` until the refusal came, so that a read is in flight when it comes.
    class Reader final : public EntryReader {
    public:
        explicit Reader(Shared& shared) : shared_(shared) {}
        EntryOutcome Read(const ListedEntry& entry) override {
            std::unique_lock lock(shared_.mutex);
            if (entry.Name == shared_.next) {
                shared_.nextStarted = true;
                shared_.changed.notify_all();
                shared_.changed.wait_for(lock, std::chrono::seconds(30), [&] { return shared_.refusals != 0; });
            } else if (entry.Name == shared_.refused && (shared_.always || shared_.refusals == 0)) {
                if (!shared_.always) {
                    shared_.changed.wait_for(lock, std::chrono::seconds(30), [&] { return shared_.nextStarted; });
                }
                ++shared_.refusals;
                shared_.changed.notify_all();
                EntryOutcome outcome;
                outcome.OpenError = platform::OutOfMemoryError();
                return outcome;
            }
            lock.unlock();
            return files_.Read(entry);
        }

    private:
        Shared& shared_;
        FileEntryReader files_;
    };
    for (const unsigned jobs : {2u, 8u}) {
        Shared once;
        once.refused = refused;
        once.next = next;
        EventLog log;
        ASSERT_EQ(ScanFolderWith(folder.Folder(), log, {.Jobs = jobs}, MakeReaders<Reader>(once)), 0) << jobs;
        EXPECT_EQ(log.events, one.events) << jobs;
        EXPECT_EQ(once.refusals, 1) << jobs;
    }
    for (const unsigned jobs : {1u, 3u}) {
        Shared always;
        always.refused = refused;
        always.always = true;
        EventLog log;
        EXPECT_EQ(ScanFolderWith(folder.Folder(), log, {.Jobs = jobs}, MakeReaders<Reader>(always)), limit) << jobs;
        const auto at = std::find(one.events.begin(), one.events.end(), "progress 12 of 30");
        ASSERT_NE(at, one.events.end());
        std::vector<std::string> expected(one.events.begin(), at + 1);
        expected.push_back("scan failed " + refused + " " + std::to_string(limit));
        EXPECT_EQ(log.events, expected) << jobs;
    }
}

TEST(RecursiveScan, WalksEachSubfolderWhereItsEntryComesAndNamesPackagesByPath) {
    TempFolder folder;
    for (const char* sub : {"sub1", "sub1/deep", "sub1/empty", "sub2", "sub2/a", "sub2/a/b"}) {
        ASSERT_TRUE(std::filesystem::create_directory(folder.File(sub)));
    }
    WritePackages(folder, "top", 3);
    WritePackages(folder, "sub1/x", 4);
    WritePackages(folder, "sub1/deep/y", 2);
    WritePackages(folder, "sub2/a/b/z", 3);
    testing::WriteFileText(folder.File("sub1/notes.txt"), "not a package");
    std::vector<std::string> expected;
    PackagesDepthFirst(folder.Path(), "", expected);
    ASSERT_EQ(expected.size(), 12u);

    const std::vector<std::string> one = EventsOfScan(folder.Folder(), {.Jobs = 1, .Recursive = true});
    for (const unsigned jobs : {1u, 2u, 8u}) {
        EventLog log;
        ASSERT_EQ(ScanFolder(folder.Folder(), log, {.Jobs = jobs, .Recursive = true}), 0);
        EXPECT_EQ(log.packages, expected) << jobs << " jobs";
        EXPECT_EQ(log.events, one) << jobs << " jobs";
    }
    EventLog flat;
    ASSERT_EQ(ScanFolder(folder.Folder(), flat, {.Jobs = 4}), 0);
    EXPECT_EQ(flat.packages.size(), 3u) << "without Recursive, subfolders are passed over";
}

}  // namespace
}  // namespace korvane
