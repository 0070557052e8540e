// korvane-scan cases that need POSIX file system objects (symbolic links, /dev/full)
// or errno texts, and file names that Windows does not allow (backslash, TAB).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/cli_scan.h"
#include "tests/deep_tree.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

extern char** environ;

namespace korvane {
namespace {

using testing::WriteTwoExecutablePackage;
using testing::RunCommand;
using testing::TempFolder;
using tools::IdFromValue;
using tools::PackagePlan;
using tools::PatchEntry;
using testing::kScan;

enum class BrokenStdout { FullDisk, ClosedPipe };

// Runs korvane-scan with its standard output on /dev/full or on a pipe whose reading
// end is already closed (what "| head -1" leaves once head is done), with SIGPIPE at
// its default action as a shell leaves it. Returns the exit status and stderr.
testing::CommandResult RunWithBrokenStdout(const std::vector<std::string>& args, BrokenStdout where) {
    TempFolder scratch;
    const std::string errPath = scratch.File("err");
    std::vector<std::string> argv = {kScan};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers = testing::ArgvPointers(argv);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (where == BrokenStdout::FullDisk) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    } else {
        EXPECT_EQ(pipe(pipeFds), 0);
        close(pipeFds[0]);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, kScan.c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (pipeFds[1] >= 0) {
        close(pipeFds[1]);
    }
    testing::CommandResult result;
    if (rc != 0) {
        result.err = "cannot start " + kScan;
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err = testing::ReadFileText(errPath);
    return result;
}

// A failed write to standard output ends with status 1: quietly when the reader went
// away, with the reason otherwise. "--save" writes the list file all the same.
TEST(KorvaneScan, FailedOutputEndsWithStatusOneAndStillSaves) {
    const std::string fullDisk = "korvane-scan: write error: No space left on device\n";
    struct Case {
        std::vector<std::string> args;  // "{}" stands for a folder holding one package
        BrokenStdout where;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--save", "{}"}, BrokenStdout::ClosedPipe, ""},
        {{"--save", "--tsv", "{}"}, BrokenStdout::FullDisk, fullDisk},
        {{"{}"}, BrokenStdout::FullDisk, fullDisk},
        {{"--help"}, BrokenStdout::FullDisk, fullDisk},
        {{"--version"}, BrokenStdout::ClosedPipe, ""},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        WriteTwoExecutablePackage(folder, "p", "P");
        std::vector<std::string> args;
        bool saves = false;
        for (const std::string& arg : c.args) {
            args.push_back(arg == "{}" ? folder.Path() : arg);
            saves = saves || arg == "--save";
        }
        const auto result = RunWithBrokenStdout(args, c.where);
        const std::string shown = c.args.front() + (c.where == BrokenStdout::FullDisk ? " >/dev/full" : " | closed");
        EXPECT_EQ(result.exitCode, 1) << shown;
        EXPECT_EQ(result.err, c.err) << shown;
        EXPECT_EQ(testing::ReadFileText(folder.File("Title_Update_List.txt")),
                  saves ? "p - P [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\r\n" : "")
            << shown;
    }
}

TEST(KorvaneScan, TsvPrintsTheTableWithEscapes) {
    TempFolder folder;
    WriteTwoExecutablePackage(folder, "odd\\name\tx", "A\tB\\C\rD\nE ");
    const auto result = RunCommand({kScan, "--tsv", folder.Path()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              "\tFilename\tPatch Name\tMediaID\tMediaID (XEXs)\tRegion (XEXs)\n"
              "1\todd\\\\name\\tx\tA\\tB\\\\C\\rD\\nE \t4D53078A\t1A2B3C4D 5E6F7081 \tFFFFFFFF - Region Free\n");
}

TEST(KorvaneScan, ReportsFoldersItCannotListAndFilesItSkips) {
    TempFolder folder;
    const auto missing = RunCommand({kScan, folder.File("gone")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "korvane-scan: cannot list folder \"" + folder.File("gone") + "\": No such file or directory\n");

    WriteTwoExecutablePackage(folder, "pkg", "P");
    ASSERT_EQ(symlink("nowhere", folder.File("broken link").c_str()), 0);
    const auto skipped = RunCommand({kScan, folder.Path()});
    EXPECT_EQ(skipped.exitCode, 0);
    EXPECT_EQ(skipped.err, "korvane-scan: skipped \"broken link\": No such file or directory\n");
    EXPECT_EQ(skipped.out, "pkg - P [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\n");
}

// The list is printed before a save fails; the failure is told on one line and the
// command ends with 1. A pipe or device in the list file's place is refused at once,
// and a write that fails names the file and the system's reason.
TEST(KorvaneScan, SaveErrorsPrintTheMessageAndFail) {
    const std::string line = "p - P [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\n";
    struct Case {
        const char* what;
        std::function<void(const TempFolder&)> make;
        std::string reason;  // after "Cannot create file "PATH". "
    };
    const std::vector<Case> cases = {
        {"a folder",
         [](const TempFolder& f) { ASSERT_EQ(mkdir(f.File("Title_Update_List.txt").c_str(), 0755), 0); },
         "Is a directory"},
        {"a pipe", [](const TempFolder& f) { ASSERT_EQ(mkfifo(f.File("Title_Update_List.txt").c_str(), 0644), 0); },
         "Not a regular file"},
        {"a link to /dev/full",
         [](const TempFolder& f) { ASSERT_EQ(symlink("/dev/full", f.File("Title_Update_List.txt").c_str()), 0); },
         "Not a regular file"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        WriteTwoExecutablePackage(folder, "p", "P");
        c.make(folder);
        const auto result = RunCommand({kScan, "--save", folder.Path()});
        EXPECT_EQ(result.exitCode, 1) << c.what;
        EXPECT_EQ(result.err, "korvane-scan: Cannot create file \"" + folder.File("Title_Update_List.txt") + "\". " +
                                  c.reason + "\n")
            << c.what;
        EXPECT_EQ(result.out, line) << c.what;
    }

    // A file size limit of 512 bytes (SIGXFSZ ignored) makes the write fail; standard
    // output goes to /dev/null, which no limit holds.
    TempFolder folder;
    for (int i = 0; i < 10; ++i) {
        WriteTwoExecutablePackage(folder, "package_" + std::to_string(i), "A patch name long enough to fill the line");
    }
    const auto full = RunCommand({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1 && exec \"$0\" --save \"$1\" >/dev/null",
                                  kScan, folder.Path()});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err,
              "korvane-scan: Stream write error: \"" + folder.File("Title_Update_List.txt") + "\": File too large\n");
    EXPECT_FALSE(std::filesystem::exists(folder.File("Title_Update_List.txt")));
}

// Names reach stderr with their control characters escaped: one message per line, and
// no escape sequence reaches the terminal.
TEST(KorvaneScan, ControlCharactersInNamesAreEscapedOnStderr) {
    TempFolder base;
    const std::string folder = base.File("odd\033]0;title\a\nfolder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    PackagePlan bad;
    bad.entries = {PatchEntry(1, IdFromValue(1), 0xFF)};
    bad.entries[0].executable->xex2 = false;
    ASSERT_TRUE(tools::WritePackage(folder + "/red\033[31m\nline\ttab\x7f", bad));
    ASSERT_EQ(mkfifo((folder + "/Title_Update_List.txt").c_str(), 0644), 0);

    const auto result = RunCommand({kScan, "--save", folder});
    EXPECT_EQ(result.exitCode, 1);
    const std::string shownFolder = base.File("odd\\033]0;title\\a\\nfolder");
    EXPECT_EQ(result.err,
              "korvane-scan: \"red\\033[31m\\nline\\ttab\\177\" is damaged: a patch executable does not begin with "
              "\"XEX2\"\n"
              "korvane-scan: Cannot create file \"" +
                  shownFolder + "/Title_Update_List.txt\". Not a regular file\n");
}

// File names are bytes here: the records show them as UTF-8 (Windows-1252 when they are
// not UTF-8), while the list keeps the bytes and stderr too, but for a byte that an
// 8-bit terminal obeys (0x81, a C1 control), which it shows escaped.
TEST(KorvaneScan, JsonShowsFileNameBytesAsUtf8) {
    TempFolder folder;
    WriteTwoExecutablePackage(folder, "Caf\xE9.bin", "A");
    WriteTwoExecutablePackage(folder, "\xE3\x82\xBF.bin", "B");
    PackagePlan bad;
    bad.entries = {PatchEntry(1, IdFromValue(1), 0xFF)};
    bad.entries[0].executable->xex2 = false;
    ASSERT_TRUE(tools::WritePackage(folder.File("bad\x81"), bad));

    const auto json = RunCommand({kScan, "--json", folder.Path()});
    EXPECT_EQ(json.exitCode, 0);
    std::set<std::string> files;
    std::size_t start = 0;
    for (std::size_t end; (end = json.out.find('\n', start)) != std::string::npos; start = end + 1) {
        files.insert(nlohmann::json::parse(json.out.substr(start, end - start))["file"].get<std::string>());
    }
    EXPECT_EQ(files, (std::set<std::string>{"Caf\xC3\xA9.bin", "\xE3\x82\xBF.bin", "bad\xC2\x81"}));

    const auto plain = RunCommand({kScan, folder.Path()});
    EXPECT_EQ(plain.err, "korvane-scan: \"bad\\201\" is damaged: a patch executable does not begin with \"XEX2\"\n");
    EXPECT_NE(plain.out.find("Caf\xE9.bin - A ["), std::string::npos);
}

TEST(KorvaneScan, RecursiveReportsSubfoldersItCannotListAndGoesOn) {
    TempFolder folder;
    WriteTwoExecutablePackage(folder, "p", "P");
    ASSERT_EQ(mkdir(folder.File("locked").c_str(), 0755), 0);
    WriteTwoExecutablePackage(folder, "locked/inner", "Inner");
    ASSERT_EQ(chmod(folder.File("locked").c_str(), 0), 0);
    std::vector<std::string> command = {kScan, "-r", folder.Path()};
    TempFolder programs;
    if (geteuid() == 0) {
        // Root lists any folder: the command runs as nobody, for whom permissions count,
        // from a copy that nobody may run wherever the build is.
        if (access("/usr/bin/setpriv", X_OK) != 0) {
            GTEST_SKIP() << "running as root without setpriv to run the command as another user";
        }
        ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(programs.Path().c_str(), 0755), 0);
        std::filesystem::copy_file(kScan, programs.File("korvane-scan"));
        command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--",
                   programs.File("korvane-scan"), "-r", folder.Path()};
    }
    const auto result = RunCommand(command);
    ASSERT_EQ(chmod(folder.File("locked").c_str(), 0755), 0);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "korvane-scan: skipped folder \"locked\": Permission denied\n");
    EXPECT_EQ(result.out, "p - P [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\n");
}

// ---- A disk or a share that fails under the scan ------------------------------------
// libkorvane-failing-io.so (tests/failing_io_preload.cpp) makes readdir fail part-way
// and preads come short or interrupted, in the real program.

// Sets environment variables for the programs started until it goes; the program runs
// with the failing system calls loaded.
class FailingIo {
public:
    FailingIo(const std::string& variable, const std::string& setting) {
        std::vector<std::pair<std::string, std::string>> settings = {{variable, setting}};
        settings.emplace_back("LD_PRELOAD", KORVANE_FAILING_IO);
        // An AddressSanitizer build wants its run time first; the library is harmless.
        const char* asan = std::getenv("ASAN_OPTIONS");
        settings.emplace_back("ASAN_OPTIONS",
                              std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
        for (const auto& [name, value] : settings) {
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~FailingIo() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// A folder below a --game path that cannot be listed is named and fails the run; the
// games that could be read are still matched.
TEST(KorvaneScan, AGameFolderThatCannotBeListedIsNamedAndFails) {
    TempFolder top;
    const std::string games = top.File("games");
    const std::string updates = top.File("updates");
    std::filesystem::create_directories(games + "/broken/inner");
    std::filesystem::create_directories(updates);
    tools::XexPlan xex;
    xex.titleId = IdFromValue(0x4D5307E6);
    xex.mediaId = IdFromValue(0x4D53078A);
    ASSERT_TRUE(tools::WriteBytes(games + "/disc.xex", tools::BuildXex(xex)));
    PackagePlan plan = testing::SamplePackage(0x4D53078A, "P");
    plan.titleId = IdFromValue(0x4D5307E6);
    ASSERT_TRUE(tools::WritePackage(updates + "/p", plan));

    FailingIo failing("KORVANE_TEST_LIST_FAILS", "broken:0");
    const auto result = RunCommand({kScan, "--json", "--game", games, updates});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "korvane-scan: cannot search \"" + games + "/broken\" for games: Input/output error\n");
    EXPECT_NE(result.out.find(games + "/disc.xex"), std::string::npos) << "the readable game was not matched";
}

// The listing failing part-way is never taken for its end: what was read is printed,
// the failure is told, the exit status is 1, and the earlier list file stays.
TEST(KorvaneScan, ListingThatFailsPartWayIsReportedAndSavesNothing) {
    TempFolder top;
    const std::string folder = top.File("failing-listing");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(tools::WritePackage(folder + "/p" + std::to_string(i), testing::SamplePackage(0x100 + i, "P")));
    }
    testing::WriteFileText(folder + "/Title_Update_List.txt", "the earlier list\r\n");
    const auto whole = RunCommand({kScan, folder});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::vector<std::string> all = LinesOf(whole.out);
    ASSERT_EQ(all.size(), 6u);

    for (const unsigned jobs : {1u, 8u}) {
        const FailingIo failing("KORVANE_TEST_LIST_FAILS", "failing-listing:4");
        const auto cut = RunCommand({kScan, "--save", "-j", std::to_string(jobs), folder});
        EXPECT_EQ(cut.exitCode, 1) << jobs;
        EXPECT_EQ(cut.err, "korvane-scan: cannot list folder \"" + folder + "\": Input/output error\n") << jobs;
        // Four entries came (the list file may be one of them), in name order.
        const std::vector<std::string> lines = LinesOf(cut.out);
        EXPECT_GE(lines.size(), 3u) << jobs;
        EXPECT_LE(lines.size(), 4u) << jobs;
        EXPECT_TRUE(std::includes(all.begin(), all.end(), lines.begin(), lines.end())) << cut.out;
        EXPECT_EQ(testing::ReadFileText(folder + "/Title_Update_List.txt"), "the earlier list\r\n") << jobs;
    }
}

// A subfolder whose listing fails part-way fails the run as the folder's own listing
// does: what could be read is printed, the subfolder is named, the exit status is 1
// and the earlier list file stays.
TEST(KorvaneScan, SubfolderWhoseListingFailsPartWayFailsTheRunAndSavesNothing) {
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.File("failing-listing").c_str(), 0755), 0);
    for (const char* name : {"a.pkg", "failing-listing/x.pkg", "failing-listing/y.pkg", "z.pkg"}) {
        ASSERT_TRUE(tools::WritePackage(folder.File(name), testing::SamplePackage(0x200, name)));
    }
    testing::WriteFileText(folder.File("Title_Update_List.txt"), "the earlier list\r\n");
    const FailingIo failing("KORVANE_TEST_LIST_FAILS", "failing-listing:1");
    for (const unsigned jobs : {1u, 8u}) {
        const auto result = RunCommand({kScan, "-r", "-j", std::to_string(jobs), "--save", folder.Path()});
        EXPECT_EQ(result.exitCode, 1) << jobs;
        EXPECT_EQ(result.err,
                  "korvane-scan: cannot list folder \"" + folder.File("failing-listing") + "\": Input/output error\n")
            << jobs;
        EXPECT_EQ(result.out,
                  "a.pkg - a.pkg [00000200] [FFFF0200] - 000000FF - NTSC/U\n"
                  "z.pkg - z.pkg [00000200] [FFFF0200] - 000000FF - NTSC/U\n")
            << jobs;
        EXPECT_EQ(testing::ReadFileText(folder.File("Title_Update_List.txt")), "the earlier list\r\n") << jobs;
    }
}

// Folders nested deeper than one path can name (1,200 levels of 28-character names,
// 34,800 bytes) are walked like any other: every package is listed by its path below
// the folder, and the handles the scan holds do not grow with the depth: it runs
// allowed 32 open files.
TEST(KorvaneScan, RecursiveListsEveryPackageOfFoldersNestedBeyondAPathsLength) {
    TempFolder folder;
    const std::string name = "a-folder-name-of-28-letters-";
    ASSERT_EQ(name.size(), 28u);
    constexpr int kDepth = 1200;
    const std::vector<std::uint8_t> bytes = tools::BuildPackage(testing::SamplePackage(0x200, "Deep"));
    ASSERT_TRUE(tools::WriteBytes(folder.File("top.pkg"), bytes));
    testing::MakeFolderChain(folder.Path(), name, kDepth,
                             [&](int fd, int) { testing::WriteFileAt(fd, "p.pkg", bytes); });
    struct Removal {
        std::string path;
        ~Removal() { testing::RemoveTree(path); }
    } removal{folder.File(name)};
    std::string deepest;
    for (int level = 0; level < kDepth; ++level) {
        deepest += name + "/";
    }
    const std::string tail = " - Deep [00000200] [FFFF0200] - 000000FF - NTSC/U";
    for (const unsigned jobs : {1u, 8u}) {
        const auto result = RunCommand({"/bin/sh", "-c", "ulimit -n 32 && exec \"$0\" \"$@\"", kScan, "-r", "-j",
                                        std::to_string(jobs), folder.Path()});
        EXPECT_EQ(result.exitCode, 0) << jobs;
        EXPECT_EQ(result.err, "") << jobs;
        const std::vector<std::string> lines = LinesOf(result.out);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDepth + 1)) << jobs;
        // Each folder's entry comes before "p.pkg": the deepest package first.
        EXPECT_EQ(lines.front(), deepest + "p.pkg" + tail) << jobs;
        EXPECT_EQ(lines[kDepth - 1], name + "/p.pkg" + tail) << jobs;
        EXPECT_EQ(lines.back(), "top.pkg" + tail) << jobs;
    }
}

// Reads that come a few bytes at a time, or are interrupted by a signal, are completed:
// the list is the same.
TEST(KorvaneScan, ShortAndInterruptedReadsGiveTheSameList) {
    TempFolder folder;
    for (int i = 0; i < 12; ++i) {
        PackagePlan plan = testing::SamplePackage(0x300 + i, "Short " + std::to_string(i));
        plan.entries.push_back(PatchEntry(20 + i, IdFromValue(0x0A0B0C00 + i), 0xFFFFFFFF));
        ASSERT_TRUE(tools::WritePackage(folder.File("p" + std::to_string(i)), plan));
    }
    testing::WriteFileText(folder.File("noise"), std::string(5000, 'x'));
    const auto whole = RunCommand({kScan, "--json", folder.Path()});
    ASSERT_EQ(whole.exitCode, 0);
    ASSERT_EQ(LinesOf(whole.out).size(), 12u);
    for (const auto& setting : std::vector<std::pair<std::string, std::string>>{
             {"KORVANE_TEST_SHORT_READS", "3"}, {"KORVANE_TEST_INTERRUPTED_READS", "1"}}) {
        const FailingIo failing(setting.first, setting.second);
        for (const unsigned jobs : {1u, 8u}) {
            const auto result = RunCommand({kScan, "--json", "-j", std::to_string(jobs), folder.Path()});
            EXPECT_EQ(result.exitCode, 0) << setting.first << " " << jobs;
            EXPECT_EQ(result.err, "") << setting.first << " " << jobs;
            EXPECT_EQ(result.out, whole.out) << setting.first << " " << jobs;
        }
    }
}

// The walk holds no folder open per level: a package 1,200 folders down is listed
// under a limit of 256 open files, the same for every number of jobs.
TEST(KorvaneScan, DeepFoldersNeedNoHandlePerLevel) {
    TempFolder folder;
    std::string path = folder.Path();
    std::string below;
    for (int level = 0; level < 1200; ++level) {
        path += "/d";
        below += "d/";
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << level;
    }
    ASSERT_TRUE(tools::WritePackage(path + "/deep.pkg", testing::SamplePackage(0x400, "Deep")));
    ASSERT_TRUE(tools::WritePackage(folder.File("top.pkg"), testing::SamplePackage(0x401, "Top")));
    const std::string expected = below + "deep.pkg - Deep [00000400] [FFFF0400] - 000000FF - NTSC/U\n"
                                 "top.pkg - Top [00000401] [FFFF0401] - 000000FF - NTSC/U\n";
    for (const unsigned jobs : {1u, 2u, 64u}) {
        // A shell between, to set the limit for korvane-scan alone.
        const auto result = RunCommand({"/bin/sh", "-c", "ulimit -n 256 && exec \"$0\" -r -j \"$1\" \"$2\"", kScan,
                                        std::to_string(jobs), folder.Path()});
        EXPECT_EQ(result.exitCode, 0) << jobs << ": " << result.err;
        EXPECT_EQ(result.err, "") << jobs;
        EXPECT_EQ(result.out, expected) << jobs;
    }
}

// The program's own limits are never a skipped file: under a limit of 32 open files,
// 200 packages are all listed, or the scan ends with status 1, names the file it could
// not open and leaves the list file as it was.
TEST(KorvaneScan, ALowOpenFilesLimitListsEveryPackageOrFails) {
    TempFolder folder;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(tools::WritePackage(folder.File("p" + std::to_string(i)), testing::SamplePackage(0x700 + i, "L")));
    }
    const std::string list = folder.File("Title_Update_List.txt");
    for (const unsigned jobs : {1u, 64u}) {
        testing::WriteFileText(list, "the earlier list\r\n");
        // A shell between, to set the limit for korvane-scan alone.
        const auto result = RunCommand({"/bin/sh", "-c", "ulimit -n 32 && exec \"$0\" --save -j \"$1\" \"$2\"", kScan,
                                        std::to_string(jobs), folder.Path()});
        EXPECT_EQ(result.err.find("skipped"), std::string::npos) << jobs << ": " << result.err;
        if (result.exitCode == 0) {
            EXPECT_EQ(LinesOf(result.out).size(), 200u) << jobs;
            EXPECT_EQ(LinesOf(testing::ReadFileText(list)).size(), 200u) << jobs;
        } else {
            EXPECT_EQ(result.exitCode, 1) << jobs;
            EXPECT_EQ(result.err.rfind("korvane-scan: cannot open \"p", 0), 0u) << jobs << ": " << result.err;
            EXPECT_EQ(testing::ReadFileText(list), "the earlier list\r\n") << jobs;
        }
    }
}

// Rows are written as they come: a pipe has the first package's line while a later
// file is still being opened, whatever the number of jobs.
TEST(KorvaneScan, RowsReachAPipeWhileTheScanRuns) {
    TempFolder folder;
    TempFolder scratch;
    ASSERT_TRUE(tools::WritePackage(folder.File("a.pkg"), testing::SamplePackage(0x500, "First")));
    ASSERT_TRUE(tools::WritePackage(folder.File("b.pkg"), testing::SamplePackage(0x501, "Held")));
    for (const char* format : {"--tsv", "--json", "--csv", "--save"}) {
        for (const unsigned jobs : {1u, 8u}) {
            const std::string what = std::string(format) + " -j " + std::to_string(jobs);
            const std::string release = scratch.File("release");
            unlink(release.c_str());
            const FailingIo failing("KORVANE_TEST_HOLD_OPEN", "b.pkg:" + release);
            std::vector<std::string> argv = {kScan, format, "-j", std::to_string(jobs), folder.Path()};
            std::vector<char*> pointers = testing::ArgvPointers(argv);
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
            pid_t pid = -1;
            ASSERT_EQ(posix_spawn(&pid, kScan.c_str(), &actions, nullptr, pointers.data(), environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            close(fds[1]);
            // Everything up to a.pkg's row comes while b.pkg cannot be opened.
            std::string out;
            char buffer[4096];
            while (out.find("First") == std::string::npos || out.back() != '\n') {
                pollfd ready{fds[0], POLLIN, 0};
                if (poll(&ready, 1, 30'000) != 1) {
                    break;  // nothing came for half a minute: the failure below says so
                }
                const ssize_t got = read(fds[0], buffer, sizeof buffer);
                if (got <= 0) {
                    break;
                }
                out.append(buffer, static_cast<std::size_t>(got));
            }
            EXPECT_NE(out.find("First"), std::string::npos) << what;
            EXPECT_EQ(out.find("Held"), std::string::npos) << what;
            testing::WriteFileText(release, "");
            for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) {
                out.append(buffer, static_cast<std::size_t>(got));
            }
            close(fds[0]);
            int status = -1;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what;
            EXPECT_NE(out.find("Held"), std::string::npos) << what;
        }
    }
}

// On a terminal, the progress line (shown once a scan has run a second) never shares a
// line with a row: the screen ends up holding the rows alone, each on its own line.
TEST(KorvaneScan, ProgressLineAndRowsNeverShareATerminalLine) {
    TempFolder folder;
    TempFolder scratch;
    for (const char* name : {"a.pkg", "b.pkg", "c.pkg"}) {
        ASSERT_TRUE(tools::WritePackage(folder.File(name), testing::SamplePackage(0x600, name)));
    }
    const std::string release = scratch.File("release");
    const FailingIo failing("KORVANE_TEST_HOLD_OPEN", "b.pkg:" + release);
    int terminal = -1;
    int side = -1;
    ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    std::vector<std::string> argv = {kScan, "-j", "1", folder.Path()};
    std::vector<char*> pointers = testing::ArgvPointers(argv);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, side, 1);
    posix_spawn_file_actions_adddup2(&actions, side, 2);
    posix_spawn_file_actions_addclose(&actions, terminal);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, kScan.c_str(), &actions, nullptr, pointers.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(side);
    usleep(1'300'000);  // b.pkg is held past the second after which progress shows
    testing::WriteFileText(release, "");
    std::string screen;
    char buffer[4096];
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
        screen.append(buffer, static_cast<std::size_t>(got));  // ends with EIO once the program has gone
    }
    close(terminal);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(screen.find("korvane-scan: 2 of 3 files"), std::string::npos) << screen;
    // What the terminal shows: CR goes back to the line's start, LF to the next line.
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char c : screen) {
        if (c == '\r' || c == '\n') {
            column = 0;
            if (c == '\n') {
                lines.emplace_back();
            }
            continue;
        }
        std::string& line = lines.back();
        line.resize(std::max(line.size(), column + 1), ' ');
        line[column++] = c;
    }
    std::vector<std::string> shown;
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) {
            shown.push_back(line);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"a.pkg - a.pkg [00000600] [FFFF0600] - 000000FF - NTSC/U",
                                               "b.pkg - b.pkg [00000600] [FFFF0600] - 000000FF - NTSC/U",
                                               "c.pkg - c.pkg [00000600] [FFFF0600] - 000000FF - NTSC/U"}))
        << screen;
}

}  // namespace
}  // namespace korvane
