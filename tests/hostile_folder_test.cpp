// Folders that fight back: entries that must never be opened or block the scan,
// files that change or vanish under the scan, and proof that the scan changes nothing.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/input_stream.h"
#include "platform/platform.h"
#include "tests/scan_results.h"
#include "scan/package_reader.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using testing::RecordingListener;

using testing::TempFolder;
using tools::IdFromValue;
using tools::PackagePlan;
using tools::PatchEntry;

// A scan that blocks kills the test with SIGALRM instead of hanging the suite. The
// limit is far beyond any scan here; nothing is measured.
class Watchdog {
public:
    Watchdog() { alarm(120); }
    ~Watchdog() { alarm(0); }
};

PackagePlan Package(std::uint32_t media) { return testing::SamplePackage(media, "Hostile"); }

// The folder's entries in the order the scan takes them.
std::vector<std::string> ListingOrder(const std::string& folder) { return testing::ListingOrder(folder + "/"); }

std::set<std::string> ListedFiles(const Results& results) {
    std::set<std::string> names;
    for (int row = 1; row < CurrentRow(results); ++row) {
        names.insert(testing::TableCell(results, kColFileName, row));
    }
    return names;
}

void MakeSocket(const std::string& path, int& fd) {
    fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ASSERT_EQ(listen(fd, 1), 0);
}

// Everything a user's folder can hold besides packages, at once. The FIFO holds
// "LIVE" from a writer that keeps it open: a scan that opened and read it would
// block or swallow those bytes.
TEST(HostileFolder, SpecialEntriesArePassedOverAndPackagesAroundThemListed) {
    TempFolder folder;
    TempFolder elsewhere;
    ASSERT_TRUE(tools::WritePackage(folder.File("a.pkg"), Package(0xA0)));
    ASSERT_TRUE(tools::WritePackage(folder.File("b.pkg"), Package(0xB0)));
    ASSERT_TRUE(tools::WritePackage(elsewhere.File("real.pkg"), Package(0xC0)));
    ASSERT_EQ(mkfifo(folder.File("fifo.pkg").c_str(), 0644), 0);
    const int pipeEnd = open(folder.File("fifo.pkg").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipeEnd, 0);
    ASSERT_EQ(write(pipeEnd, "LIVE", 4), 4);
    int socketFd = -1;
    MakeSocket(folder.File("socket.pkg"), socketFd);
    ASSERT_EQ(symlink("fifo.pkg", folder.File("link_to_fifo").c_str()), 0);
    ASSERT_EQ(symlink("socket.pkg", folder.File("link_to_socket").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", folder.File("link_to_device").c_str()), 0);
    ASSERT_EQ(symlink("gone.pkg", folder.File("dangling.pkg").c_str()), 0);
    ASSERT_EQ(symlink("loop_b", folder.File("loop_a").c_str()), 0);
    ASSERT_EQ(symlink("loop_a", folder.File("loop_b").c_str()), 0);
    // A folder named like a package, holding one: neither opened nor descended into.
    ASSERT_EQ(mkdir(folder.File("folder.pkg").c_str(), 0755), 0);
    ASSERT_TRUE(tools::WritePackage(folder.File("folder.pkg/inner.pkg"), Package(0xD0)));
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), folder.File("link_to_folder").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.File("real.pkg").c_str(), folder.File("link_to_package").c_str()), 0);

    Results results;
    RecordingListener listener;
    {
        Watchdog watchdog;
        ASSERT_EQ(ScanFolder(folder.Folder(), results, &listener), 0);
    }
    EXPECT_EQ(ListedFiles(results), (std::set<std::string>{"a.pkg", "b.pkg", "link_to_package"}));
    EXPECT_EQ(listener.skipped, (std::map<std::string, platform::ErrorCode>{
                                    {"dangling.pkg", ENOENT}, {"loop_a", ELOOP}, {"loop_b", ELOOP}}));
    char left[8] = {};
    EXPECT_EQ(read(pipeEnd, left, sizeof left), 4);
    EXPECT_EQ(std::string(left), "LIVE");
    close(pipeEnd);
    close(socketFd);
}

// A FIFO that appears after the listing is opened without waiting for a writer and
// reads as no package.
TEST(HostileFolder, FifoOpenedDirectlyNeitherBlocksNorCountsAsPackage) {
    TempFolder folder;
    ASSERT_EQ(mkfifo(folder.File("late_fifo").c_str(), 0644), 0);
    Watchdog watchdog;
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(folder.File("late_fifo")), 0);
    EXPECT_FALSE(ReadPackage(file).has_value());
}

// An entry removed after the listing yielded it and before the scan opens it is
// passed over like any file that cannot be opened, and the scan goes on. The
// listener of an earlier skipped entry removes it: the listing has already read the
// names of this small folder, so the removed one still comes.
TEST(HostileFolder, EntryRemovedBetweenListingAndOpenIsSkipped) {
    TempFolder folder;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(tools::WritePackage(folder.File("p" + std::to_string(i)), Package(0xE0 + i)));
    }
    // A dangling link followed in the listing by a package, which its report removes.
    std::string trigger;
    std::string victim;
    for (int i = 0; i < 20 && victim.empty(); ++i) {
        const std::string name = "dangling" + std::to_string(i);
        ASSERT_EQ(symlink("nowhere", folder.File(name).c_str()), 0);
        const std::vector<std::string> order = ListingOrder(folder.Path());
        for (std::size_t k = 0; k + 1 < order.size() && victim.empty(); ++k) {
            if (order[k].rfind("dangling", 0) == 0 && order[k + 1][0] == 'p') {
                trigger = order[k];
                victim = order[k + 1];
            }
        }
    }
    if (victim.empty()) {
        GTEST_SKIP() << "the file system never lists a package right after a dangling link";
    }
    struct RemovingListener final : RecordingListener {
        std::string trigger, victim, folder;
        void FileSkipped(const std::string& entryName, platform::ErrorCode error) override {
            RecordingListener::FileSkipped(entryName, error);
            if (entryName == trigger) {
                unlink((folder + victim).c_str());
            }
        }
    } listener;
    listener.trigger = trigger;
    listener.victim = victim;
    listener.folder = folder.Folder();

    Results results;
    // One job: the entry after the trigger is opened only after the trigger's report.
    ASSERT_EQ(ScanFolder(folder.Folder(), results, &listener, {.Jobs = 1}), 0);
    ASSERT_EQ(listener.skipped.count(victim), 1u) << "the listing no longer yielded the removed entry";
    EXPECT_EQ(listener.skipped[victim], ENOENT);
    std::set<std::string> expected;
    for (int i = 0; i < 6; ++i) {
        expected.insert("p" + std::to_string(i));
    }
    expected.erase(victim);
    EXPECT_EQ(ListedFiles(results), expected);
}

// Another process appends a package while the folder is scanned again and again:
// no scan hangs or crashes, and each lists the package with either nothing or
// exactly the finished executable's texts in columns 4 and 5.
TEST(HostileFolder, PackageStillBeingWrittenIsReadConsistently) {
    TempFolder folder;
    PackagePlan plan = Package(0x5EED0000);
    plan.entries = {{"content.bin", 0, {}}, PatchEntry(3, IdFromValue(0x12345678), 0x00FF0000)};
    const std::vector<std::uint8_t> whole = tools::BuildPackage(plan);
    // The markers are there from the start; everything after them comes in pieces.
    const std::size_t head = 38686;
    ASSERT_TRUE(tools::WriteBytes(folder.File("growing.pkg"),
                                  std::vector<std::uint8_t>(whole.begin(), whole.begin() + head)));

    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = open(folder.File("growing.pkg").c_str(), O_WRONLY | O_APPEND);
        for (std::size_t at = head; fd >= 0 && at < whole.size(); at += 61) {
            const std::size_t n = std::min<std::size_t>(61, whole.size() - at);
            if (write(fd, whole.data() + at, n) != static_cast<ssize_t>(n)) {
                _exit(1);
            }
            sched_yield();
        }
        _exit(fd >= 0 ? 0 : 1);
    }

    Watchdog watchdog;
    int status = 0;
    int scans = 0;
    bool writing = true;
    while (writing) {
        writing = waitpid(writer, &status, WNOHANG) == 0;
        Results results;
        ASSERT_EQ(ScanFolder(folder.Folder(), results), 0);
        ++scans;
        ASSERT_EQ(CurrentRow(results), 2);
        EXPECT_EQ(testing::TableCell(results, kColPatchName, 1), "Hostile");
        EXPECT_EQ(testing::TableCell(results, kColMediaId, 1), "5EED0000");
        const std::string& ids = testing::TableCell(results, kColXexMediaIds, 1);
        const std::string& regions = testing::TableCell(results, kColRegions, 1);
        const bool done = ids == "12345678 " && regions == "00FF0000 - PAL";
        EXPECT_TRUE(done || (ids.empty() && regions.empty())) << "[" << ids << "] [" << regions << "]";
        if (!writing) {
            EXPECT_TRUE(done) << "the finished package is not read whole";
        }
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GE(scans, 1);
}

struct FileState {
    std::vector<std::uint8_t> bytes;
    struct stat status;
};

FileState StateOf(const std::string& path) {
    FileState state{testing::ReadFileBytes(path), {}};
    EXPECT_EQ(lstat(path.c_str(), &state.status), 0) << path;
    return state;
}

// The scan reads packages, damaged packages, other files and a sparse file, and
// afterwards every one has its bytes, size, modification and change times.
TEST(HostileFolder, ScanLeavesEveryFileUnchanged) {
    TempFolder folder;
    ASSERT_TRUE(tools::WritePackage(folder.File("whole.pkg"), Package(0x01)));
    PackagePlan cut = Package(0x02);
    cut.truncateAt = tools::DataOffset(1) + 300;
    ASSERT_TRUE(tools::WritePackage(folder.File("cut.pkg"), cut));
    PackagePlan far = Package(0x03);
    far.entries = {PatchEntry(170, IdFromValue(0x33), 0xFFFFFFFF)};
    ASSERT_TRUE(tools::WritePackage(folder.File("far.pkg"), far));
    testing::WriteFileText(folder.File("notes.txt"), "not a package\n");
    testing::WriteFileText(folder.File("empty"), "");
    // Times far in the past, so a write during the scan could not keep them by chance.
    for (const char* name : {"whole.pkg", "cut.pkg", "far.pkg", "notes.txt", "empty"}) {
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, folder.File(name).c_str(), times, 0), 0);
    }

    std::map<std::string, FileState> before;
    for (const std::string& name : ListingOrder(folder.Path())) {
        before[name] = StateOf(folder.File(name));
    }
    for (int scan = 0; scan < 2; ++scan) {
        Results results;
        ASSERT_EQ(ScanFolder(folder.Folder(), results), 0);
        EXPECT_EQ(ListedFiles(results), (std::set<std::string>{"whole.pkg", "cut.pkg", "far.pkg"}));
    }
    EXPECT_EQ(ListingOrder(folder.Path()).size(), before.size()) << "the scan changed the folder";
    for (const auto& [name, old] : before) {
        const FileState now = StateOf(folder.File(name));
        EXPECT_EQ(now.bytes, old.bytes) << name;
        EXPECT_EQ(now.status.st_size, old.status.st_size) << name;
        EXPECT_EQ(now.status.st_mode, old.status.st_mode) << name;
        EXPECT_EQ(now.status.st_mtim.tv_sec, old.status.st_mtim.tv_sec) << name;
        EXPECT_EQ(now.status.st_mtim.tv_nsec, old.status.st_mtim.tv_nsec) << name;
        EXPECT_EQ(now.status.st_ctim.tv_sec, old.status.st_ctim.tv_sec) << name;
        EXPECT_EQ(now.status.st_ctim.tv_nsec, old.status.st_ctim.tv_nsec) << name;
    }
}

// The access mode of the descriptor open on `path` in this process, or -1.
int AccessModeOfOpenFile(const std::string& path) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        char target[PATH_MAX] = {};
        const ssize_t n = readlink(entry.path().c_str(), target, sizeof target - 1);
        if (n > 0 && path == target) {
            const int flags = fcntl(std::stoi(entry.path().filename().string()), F_GETFL);
            return flags < 0 ? -1 : (flags & O_ACCMODE);
        }
    }
    return -1;
}

// As root, permission bits would not stop a write: the descriptor itself must be
// read-only.
TEST(HostileFolder, FilesAreOpenedReadOnly) {
    TempFolder folder;
    ASSERT_TRUE(tools::WritePackage(folder.File("a.pkg"), Package(0x0A)));
    const std::string path = std::filesystem::canonical(folder.File("a.pkg")).string();
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(folder.File("a.pkg")), 0);
    EXPECT_EQ(AccessModeOfOpenFile(path), O_RDONLY);
    file.Close();
    EXPECT_EQ(AccessModeOfOpenFile(path), -1) << "the file stays open after Close";
}

}  // namespace
}  // namespace korvane
