// korvane-scan cases that need POSIX file system objects (symbolic links, /dev/full)
// or errno texts, and file names that Windows does not allow (backslash, TAB).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using testing::WriteTwoExecutablePackage;
using testing::RunCommand;
using testing::TempFolder;
using tools::IdFromValue;
using tools::PackagePlan;
using tools::PatchEntry;

const std::string kScan = KORVANE_SCAN_EXE;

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

TEST(KorvaneScan, SaveErrorsPrintTheMessageAndFail) {
    TempFolder blocked;
    ASSERT_EQ(mkdir(blocked.File("Title_Update_List.txt").c_str(), 0755), 0);
    const auto create = RunCommand({kScan, "--save", blocked.Path()});
    EXPECT_EQ(create.exitCode, 1);
    EXPECT_EQ(create.err, "Cannot create file \"" + blocked.File("Title_Update_List.txt") + "\". Is a directory\n");

    TempFolder full;
    WriteTwoExecutablePackage(full, "p", "P");
    ASSERT_EQ(symlink("/dev/full", full.File("Title_Update_List.txt").c_str()), 0);
    const auto write = RunCommand({kScan, "--save", full.Path()});
    EXPECT_EQ(write.exitCode, 1);
    EXPECT_EQ(write.err, "Stream write error\n");
    EXPECT_EQ(write.out, "p - P [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\n")
        << "the list is printed before the save fails";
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
