// Folder scan cases that need POSIX file system objects (symbolic links) or errno
// values; the Windows build has its own cases in win32_platform_test.cpp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "results/scan_results.h"
#include "tests/test_fixtures.h"
#include "tests/test_support.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using testing::SamplePackage;
using testing::RecordingListener;
using testing::TempFolder;
using tools::IdFromValue;
using tools::PackagePlan;
using tools::PatchEntry;

TEST(ScanFolder, UnlistableFolderResetsAndReportsTheError) {
    TempFolder folder;
    ASSERT_TRUE(tools::WritePackage(folder.File("p"), SamplePackage(1, "P")));
    Results results;
    InitResults(results);
    ASSERT_EQ(ScanFolder(folder.Folder(), results), 0);
    ASSERT_EQ(results.Summary.Lines().size(), 1u);

    EXPECT_EQ(ScanFolder(folder.Folder() + "missing/", results), ENOENT);
    EXPECT_TRUE(results.Summary.Lines().empty());
    EXPECT_EQ(results.Table.RowCount(), 2);
    EXPECT_EQ(results.Table.Cell(kColFileName, 1), "");
    EXPECT_EQ(results.CurrentRow, 1);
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
    InitResults(results);
    RecordingListener listener;
    ASSERT_EQ(ScanFolder(folder.Folder(), results, &listener), 0);
    EXPECT_EQ(results.Summary.Lines().size(), 8u);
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
    InitResults(results);
    RecordingListener listener;
    ASSERT_EQ(ScanFolder(folder.Folder(), results, &listener), 0);
    ASSERT_EQ(results.Summary.Lines().size(), 1u);
    EXPECT_EQ(results.Table.Cell(kColFileName, 1), "link_to_package");
    EXPECT_TRUE(listener.skipped.empty());
}

}  // namespace
}  // namespace korvane
