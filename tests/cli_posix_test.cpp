// korvane-scan cases that need POSIX file system objects (symbolic links, /dev/full)
// or errno texts, and file names that Windows does not allow (backslash, TAB).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/test_fixtures.h"
#include "tests/test_support.h"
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

const std::string kScan = KORVANE_SCAN_EXE;

enum class BrokenStdout { FullDisk, ClosedPipe };

// Runs korvane-scan with its standard output on /dev/full or on a pipe whose reading
// end is already closed (what "| head -1" leaves once head is done), with SIGPIPE at
// its default action as a shell leaves it. Returns the exit status and stderr.
testing::CommandResult RunWithBrokenStdout(const std::vector<std::string>& args, BrokenStdout where) {
    TempFolder scratch;
    const std::string errPath = scratch.File("err");
    std::vector<std::string> argv = {kScan};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);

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
// not UTF-8), while stderr and the list keep the bytes.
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
    EXPECT_EQ(plain.err, "korvane-scan: \"bad\x81\" is damaged: a patch executable does not begin with \"XEX2\"\n");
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

}  // namespace
}  // namespace korvane
