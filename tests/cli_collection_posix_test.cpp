// korvane-scan --copy-to where the target fights back: a read-only target, one too
// small for the copies, a FAT drive that refuses names, and SIGINT in the middle of a
// large copy. The read-only and small targets are small tmpfs mounts where the test may
// mount (as root); elsewhere a folder without write permission, and the free space told
// by libkorvane-failing-io.so, stand in for them. No FAT can be mounted here, so the
// FAT drive is a folder that the library tells is one.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli_scan.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"

extern char** environ;

namespace korvane {
namespace {

using testing::LinesOf;
using testing::RunCommand;
using testing::TempFolder;
using tools::IdFromValue;
using testing::kScan;

// A tmpfs mounted on a folder of its own for the life of the object.
class SmallMount {
public:
    SmallMount(unsigned long flags, const std::string& size) {
        mounted_ = mount("tmpfs", folder_.Path().c_str(), "tmpfs", flags, ("size=" + size).c_str()) == 0;
    }
    ~SmallMount() {
        if (mounted_) {
            umount2(folder_.Path().c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return mounted_; }
    std::string Path() const { return folder_.Path(); }

private:
    TempFolder folder_;
    bool mounted_ = false;
};

// Every file below `folder`, its path below it.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
        }
    }
    return names;
}

// korvane-scan with libkorvane-failing-io.so and its `settings` (NAME=VALUE).
std::vector<std::string> Preloaded(std::vector<std::string> settings) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.insert(settings.begin(), {"/usr/bin/env", std::string("LD_PRELOAD=") + KORVANE_FAILING_IO,
                                       std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                           ":verify_asan_link_order=0"});
    settings.push_back(kScan);
    return settings;
}

std::vector<std::string> Joined(std::vector<std::string> argv, const std::vector<std::string>& more) {
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
}

// A package of title 4D5307E6 grown to `size` bytes (what follows its file table is
// never read); another media ID makes it a group of its own.
void WriteLargePackage(const std::string& path, std::uintmax_t size, std::uint32_t mediaId = 0xD1) {
    tools::PackagePlan plan;
    plan.titleId = IdFromValue(0x4D5307E6);
    plan.mediaId = IdFromValue(mediaId);
    plan.patchName = "Large";
    plan.entries = {tools::PatchEntry(1, IdFromValue(mediaId), 0xFF)};
    ASSERT_TRUE(tools::WritePackage(path, plan));
    std::filesystem::resize_file(path, size);
}

TEST(KorvaneScanCopyTo, AReadOnlyTargetFailsEachCopyAndWritesNothing) {
    SmallMount mount(MS_RDONLY, "1m");
    TempFolder folder;
    std::string usb = mount.Path();
    std::string reason = "Read-only file system";
    if (!mount.Mounted()) {
        if (geteuid() == 0) {
            GTEST_SKIP() << "cannot mount a read-only tmpfs here, and as root a folder without write permission "
                            "is written all the same";
        }
        usb = folder.Path();
        ASSERT_EQ(chmod(usb.c_str(), 0555), 0);
        reason = "Permission denied";
    }
    TempFolder packages;
    WriteLargePackage(packages.File("a.bin"), 100000);
    WriteLargePackage(packages.File("sub.bin"), 100000);  // same group: only a.bin is newest
    const auto result = RunCommand({kScan, "--copy-to", usb, packages.Path()});
    chmod(folder.Path().c_str(), 0755);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "copied 0, already there 0, conflicts 0, failed 1\n");
    EXPECT_EQ(result.err, "korvane-scan: cannot copy \"" + packages.File("a.bin") + "\" to \"" + usb +
                              "/Content/0000000000000000/4D5307E6/000B0000/a.bin\": cannot make folder \"" + usb +
                              "/Content\": " + reason + "\n");
    EXPECT_TRUE(FilesIn(usb).empty());
}

// Nothing is copied when the copies do not fit, not even those that would.
TEST(KorvaneScanCopyTo, ATargetTooSmallGetsNothingAndIsToldWhatIsNeeded) {
    SmallMount mount(0, "64k");
    TempFolder folder;
    // Where no tmpfs can be mounted, the free space is told by libkorvane-failing-io.so.
    const std::string usb = mount.Mounted() ? mount.Path() : folder.Path();
    const std::vector<std::string> scan =
        mount.Mounted() ? std::vector<std::string>{kScan} : Preloaded({"KORVANE_TEST_FREE_BYTES=65536"});
    TempFolder packages;
    WriteLargePackage(packages.File("a.bin"), 100000, 0xD1);
    WriteLargePackage(packages.File("b.bin"), 200000, 0xD2);
    const auto result = RunCommand(Joined(scan, {"--copy-to", usb, packages.Path()}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "korvane-scan: not enough space in \"" + usb + "\": needs 300000 bytes, 65536 free\n");
    EXPECT_TRUE(std::filesystem::is_empty(usb));
}

// On a FAT drive (the console's), a name over 42 characters or with a character FAT
// refuses fails for that file alone; the others are copied.
TEST(KorvaneScanCopyTo, NamesAFatDriveRefusesFailForThoseFilesAlone) {
    TempFolder packages;
    TempFolder usb;
    const std::string name42 = std::string(38, 'n') + ".bin";
    const std::string name43 = "x" + name42;
    WriteLargePackage(packages.File(name42), 100000, 0xD1);
    WriteLargePackage(packages.File(name43), 100000, 0xD2);
    WriteLargePackage(packages.File("what?.bin"), 100000, 0xD3);
    const auto result = RunCommand(Joined(Preloaded({"KORVANE_TEST_FAT=1"}), {"--copy-to", usb.Path(), packages.Path()}));
    const std::string folder = usb.Path() + "/Content/0000000000000000/4D5307E6/000B0000/";
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(LinesOf(result.out), (std::vector<std::string>{"copied: " + packages.File(name42) + " -> " + folder + name42,
                                                              "copied 1, already there 0, conflicts 0, failed 2"}));
    EXPECT_EQ(LinesOf(result.err),
              (std::vector<std::string>{
                  "korvane-scan: cannot copy \"" + packages.File("what?.bin") + "\" to \"" + folder +
                      "what?.bin\": the target's file system refuses the character '?' in names",
                  "korvane-scan: cannot copy \"" + packages.File(name43) + "\" to \"" + folder + name43 +
                      "\": the name is too long for the console's drives (43 characters, at most 42)",
              }));
    EXPECT_EQ(FilesIn(usb.Path()), std::vector<std::string>{"Content/0000000000000000/4D5307E6/000B0000/" + name42});
}

// SIGINT while a large package is copied (each piece made slow by
// libkorvane-failing-io.so): the program ends by the signal, and neither the temporary
// file nor a part of the package is left.
TEST(KorvaneScanCopyTo, SigintDuringALargeCopyLeavesNothingBehind) {
    TempFolder packages;
    TempFolder usb;
    WriteLargePackage(packages.File("large.bin"), 48u << 20);
    const std::string target = usb.File("Content/0000000000000000/4D5307E6/000B0000");

    std::vector<std::string> env;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        env.emplace_back(*variable);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
    env.push_back(std::string("LD_PRELOAD=") + KORVANE_FAILING_IO);
    env.push_back("KORVANE_TEST_SLOW_COPIES=250");
    std::vector<std::string> argv = {kScan, "--copy-to", usb.Path(), packages.Path()};
    std::vector<char*> args = testing::ArgvPointers(argv);
    std::vector<char*> envp = testing::ArgvPointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Once the temporary file is there and growing, the signal.
    bool copying = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!copying && std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        if (std::filesystem::is_directory(target, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(target, error)) {
                copying = entry.path().filename().string().rfind(".korvane-", 0) == 0 &&
                          entry.file_size(error) > 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(copying) << "the copy never started";
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    EXPECT_TRUE(FilesIn(usb.Path()).empty());
}

}  // namespace
}  // namespace korvane
