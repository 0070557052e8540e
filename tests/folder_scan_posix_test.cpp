// Folder scan cases that need POSIX file system objects (symbolic links) or errno
// values; the Windows build has its own cases in win32_platform_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "platform/errors.h"
#include "platform/platform.h"
#include "scan/game_finder.h"
#include "tests/deep_tree.h"
#include "tests/scan_results.h"
#include "tests/scan_event_log.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using testing::EventLog;
using testing::EventsOfScan;
using testing::ListingOrder;
using testing::SamplePackage;
using testing::RecordingListener;
using testing::TempFolder;
using tools::IdFromValue;

TEST(ScanFolder, UnlistableFolderResetsAndReportsTheError) {
    TempFolder folder;
    ASSERT_TRUE(tools::WritePackage(folder.File("p"), SamplePackage(1, "P")));
    Results results;
    ASSERT_EQ(ScanFolder(folder.Folder(), results), 0);
    ASSERT_EQ(testing::SummaryLines(results).size(), 1u);

    EXPECT_EQ(ScanFolder(folder.Folder() + "missing/", results), ENOENT);
    EXPECT_TRUE(testing::SummaryLines(results).empty());
    EXPECT_EQ(testing::TableRowCount(results), 2);
    EXPECT_EQ(testing::TableCell(results, kColFileName, 1), "");
    EXPECT_EQ(CurrentRow(results), 1);
    EXPECT_EQ(ScanFolder(folder.File("p") + "/", results), ENOTDIR);
}

// A file that cannot be opened is passed over: the packages after it in the listing
// are still listed, and the listener hears of it.
TEST(ScanFolder, FileThatCannotBeOpenedIsSkippedAndTheScanGoesOn) {
    TempFolder folder;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(tools::WritePackage(folder.File("p" + std::to_string(i)), SamplePackage(0xB0 + i, "P")));
    }
    ASSERT_EQ(symlink("nowhere", folder.File("dangling").c_str()), 0);
    ASSERT_EQ(symlink("loop_b", folder.File("loop_a").c_str()), 0);
    ASSERT_EQ(symlink("loop_a", folder.File("loop_b").c_str()), 0);

    Results results;
    RecordingListener listener;
    ASSERT_EQ(ScanFolder(folder.Folder(), results, &listener), 0);
    EXPECT_EQ(testing::SummaryLines(results).size(), 8u);
    EXPECT_EQ(listener.skipped, (std::map<std::string, platform::ErrorCode>{
                                    {"dangling", ENOENT}, {"loop_a", ELOOP}, {"loop_b", ELOOP}}));
}

TEST(ScanFolder, SymbolicLinksAreFollowedToFilesButNotToFolders) {
    TempFolder folder;
    TempFolder elsewhere;
    ASSERT_TRUE(tools::WritePackage(elsewhere.File("real"), SamplePackage(0xE0, "Linked")));
    ASSERT_EQ(symlink(elsewhere.File("real").c_str(), folder.File("link_to_package").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), folder.File("link_to_folder").c_str()), 0);
    Results results;
    RecordingListener listener;
    ASSERT_EQ(ScanFolder(folder.Folder(), results, &listener), 0);
    ASSERT_EQ(testing::SummaryLines(results).size(), 1u);
    EXPECT_EQ(testing::TableCell(results, kColFileName, 1), "link_to_package");
    EXPECT_TRUE(listener.skipped.empty());
}

// ---- Several readers, subfolders ---------------------------------------------------

void WritePackages(const TempFolder& folder, const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i) + ".pkg";
        ASSERT_TRUE(tools::WritePackage(folder.File(name), SamplePackage(0x7000 + i, name)));
    }
}

TEST(ParallelScan, SkippedFilesAndProgressComeInListingOrder) {
    TempFolder folder;
    TempFolder elsewhere;
    WritePackages(folder, "p", 20);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(symlink(("nowhere" + std::to_string(i)).c_str(), folder.File("dangling" + std::to_string(i)).c_str()),
                  0);
    }
    ASSERT_EQ(symlink("loop_b", folder.File("loop_a").c_str()), 0);
    ASSERT_EQ(symlink("loop_a", folder.File("loop_b").c_str()), 0);
    ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir(folder.File("sub").c_str(), 0755), 0);
    WritePackages(folder, "sub/q", 5);
    ASSERT_EQ(symlink("nowhere", folder.File("sub/dangling").c_str()), 0);
    ASSERT_TRUE(tools::WritePackage(elsewhere.File("real"), SamplePackage(0xE0, "Linked")));
    ASSERT_EQ(symlink(elsewhere.File("real").c_str(), folder.File("link_to_package").c_str()), 0);

    for (const bool recursive : {false, true}) {
        const std::vector<std::string> one = EventsOfScan(folder.Folder(), {.Jobs = 1, .Recursive = recursive});
        for (const unsigned jobs : {2u, 4u, 16u}) {
            EXPECT_EQ(EventsOfScan(folder.Folder(), {.Jobs = jobs, .Recursive = recursive}), one)
                << jobs << " jobs, recursive " << recursive;
        }
    }
}

// A link to a folder is never walked into, wherever it leads (its own folder, the
// parent, a sibling, elsewhere); a link to a file is read as the file.
TEST(RecursiveScan, NeverWalksThroughLinksToFolders) {
    TempFolder folder;
    TempFolder elsewhere;
    WritePackages(folder, "top", 1);
    ASSERT_EQ(mkdir(folder.File("real").c_str(), 0755), 0);
    WritePackages(folder, "real/p", 2);
    WritePackages(elsewhere, "far", 1);
    ASSERT_EQ(symlink("real", folder.File("link_to_sibling").c_str()), 0);
    ASSERT_EQ(symlink(".", folder.File("real/link_to_itself").c_str()), 0);
    ASSERT_EQ(symlink("..", folder.File("real/link_to_parent").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), folder.File("real/link_elsewhere").c_str()), 0);
    ASSERT_EQ(symlink("../top0.pkg", folder.File("real/link_to_file").c_str()), 0);

    for (const unsigned jobs : {1u, 8u}) {
        EventLog log;
        ASSERT_EQ(ScanFolder(folder.Folder(), log, {.Jobs = jobs, .Recursive = true}), 0);
        EXPECT_EQ(std::multiset<std::string>(log.packages.begin(), log.packages.end()),
                  (std::multiset<std::string>{"top0.pkg", "real/p0.pkg", "real/p1.pkg", "real/link_to_file"}))
            << jobs << " jobs";
        EXPECT_EQ(log.reported, log.packages.size()) << "nothing was skipped";
    }
}

// A subfolder that cannot be opened for a reason other than permission fails the
// scan's result, and the scan goes on with the next entry. Here the folder is swapped
// for a link to it after the listing named it a folder (a failure that root meets
// too): the link is not followed either.
TEST(RecursiveScan, SubfolderThatCannotBeOpenedIsAFailureAndTheScanGoesOn) {
    TempFolder folder;
    WritePackages(folder, "p", 6);
    ASSERT_EQ(mkdir(folder.File("victim").c_str(), 0755), 0);
    WritePackages(folder, "victim/v", 2);
    const std::vector<std::string> order = ListingOrder(folder.Folder());
    const std::size_t at = static_cast<std::size_t>(std::find(order.begin(), order.end(), "victim") - order.begin());
    ASSERT_LT(at, order.size());
    if (at == 0) {
        GTEST_SKIP() << "the file system lists the folder first; nothing can be reported before it";
    }
    struct SwappingLog final : EventLog {
        std::size_t before = 0;
        std::string folder;
        void Progress(std::size_t done, std::size_t listed) override {
            EventLog::Progress(done, listed);
            // One job: the next entry is listed only after this call.
            if (done == before) {
                ASSERT_EQ(rename((folder + "victim").c_str(), (folder + "moved").c_str()), 0);
                ASSERT_EQ(symlink("moved", (folder + "victim").c_str()), 0);
            }
        }
    } log;
    log.before = at;
    log.folder = folder.Folder();
    ASSERT_EQ(ScanFolder(folder.Folder(), log, {.Jobs = 1, .Recursive = true}), 0);
    // A link where a folder is expected fails as no folder (or, on some systems, as a link).
    const auto skipped = std::find_if(log.events.begin(), log.events.end(), [](const std::string& event) {
        return event.rfind("folder failed ", 0) == 0;
    });
    ASSERT_NE(skipped, log.events.end());
    EXPECT_TRUE(*skipped == "folder failed victim " + std::to_string(ENOTDIR) ||
                *skipped == "folder failed victim " + std::to_string(ELOOP))
        << *skipped;
    EXPECT_EQ(*(skipped + 1), "progress " + std::to_string(at + 1) + " of " + std::to_string(order.size()))
        << "the folder's entry is dealt with";
    std::set<std::string> packages(log.packages.begin(), log.packages.end());
    EXPECT_EQ(packages, (std::set<std::string>{"p0.pkg", "p1.pkg", "p2.pkg", "p3.pkg", "p4.pkg", "p5.pkg"}));
}

std::size_t ThreadsOfThisProcess() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                  std::filesystem::directory_iterator()));
}

// However the scan ends (done, cancelled, a reader's exception), its threads are gone.
TEST(ParallelScan, NoThreadOutlivesTheScan) {
    TempFolder folder;
    WritePackages(folder, "p", 100);
    // Threads the run time keeps for itself (ThreadSanitizer's own) start with the first
    // thread the process makes, and are not the scan's.
    std::thread([] {}).join();
    const std::size_t before = ThreadsOfThisProcess();
    auto expectThreadsGone = [&](const char* how) {
        // A joined thread leaves the process's task list a moment after the join. A
        // thread of the run time's own may end meanwhile (one of ThreadSanitizer's
        // did): fewer threads than before are no scan's.
        for (int i = 0; i < 500 && ThreadsOfThisProcess() > before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_LE(ThreadsOfThisProcess(), before) << how;
    };

    EventLog done;
    ASSERT_EQ(ScanFolder(folder.Folder(), done, {.Jobs = 16}), 0);
    EXPECT_EQ(done.packages.size(), 100u);
    expectThreadsGone("after a whole scan");

    struct CancellingLog final : EventLog {
        std::atomic<bool> cancel{false};
        void PackageFound(const std::string& entryName, Package package) override {
            EventLog::PackageFound(entryName, std::move(package));
            cancel = packages.size() == 5;
        }
    } cancelling;
    ASSERT_EQ(ScanFolder(folder.Folder(), cancelling, {.Jobs = 16, .Cancel = &cancelling.cancel}), 0);
    EXPECT_EQ(cancelling.packages.size(), 5u);
    expectThreadsGone("after a cancelled scan");

    struct Stop {};
    struct ThrowingLog final : EventLog {
        void PackageFound(const std::string&, Package) override { throw Stop{}; }
    } throwing;
    EXPECT_THROW(ScanFolder(folder.Folder(), throwing, {.Jobs = 16}), Stop);
    expectThreadsGone("after the listener threw");
}

// A game far deeper than one path can name (2,100 levels: 4,200 bytes of path) is
// found and named by its path, as one near the top is; so is a disc, a folder holding
// default.xex, at that depth.
TEST(FindGames, AGameDeeperThanAPathCanNameIsFound) {
    TempFolder temp;
    ASSERT_EQ(mkdir(temp.File("games").c_str(), 0755), 0);
    tools::XexPlan xex;
    xex.titleId = IdFromValue(0x4D5307E6);
    xex.mediaId = IdFromValue(0x4D53078A);
    constexpr int kDepth = 2100;
    testing::MakeFolderChain(temp.File("games"), "g", kDepth, [&](int fd, int depth) {
        if (depth == kDepth) {
            testing::WriteFileAt(fd, "deep.xex", tools::BuildXex(xex));
            ASSERT_EQ(mkdirat(fd, "disc", 0755), 0);
            const int disc = openat(fd, "disc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(disc, 0);
            testing::WriteFileAt(disc, "default.xex", tools::BuildXex(xex));
            close(disc);
        }
    });
    struct Removal {
        std::string path;
        ~Removal() { testing::RemoveTree(path); }
    } removal{temp.File("games/g")};
    std::string below;
    for (int level = 0; level < kDepth; ++level) {
        below += "g/";
    }
    ASSERT_GT(below.size(), 4096u);
    const GameSearch search = FindGames(temp.File("games"));
    EXPECT_TRUE(search.Unread.empty());
    ASSERT_EQ(search.Games.size(), 2u) << search.Problem;
    EXPECT_EQ(search.Games[0].Name, temp.File("games/") + below + "deep.xex");
    EXPECT_EQ(search.Games[1].Name, temp.File("games/") + below + "disc");
    EXPECT_EQ(search.Games[1].Value.MediaId, IdFromValue(0x4D53078A));
}

}  // namespace
}  // namespace korvane
