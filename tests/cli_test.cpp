// korvane-scan run as a user runs it: output bytes, exit codes and messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tools/package_writer.h"

namespace korvane {
namespace {

using testing::RunCommand;
using testing::TempFolder;
using tools::IdFromValue;
using tools::PackageSpec;
using tools::PatchEntry;

const std::string kScan = KORVANE_SCAN_EXE;

// One package per folder keeps the expected output independent of listing order.
void WriteOne(const TempFolder& folder, const std::string& file, const std::string& patchName) {
    PackageSpec spec;
    spec.mediaId = IdFromValue(0x4D53078A);
    spec.patchName = patchName;
    spec.entries = {PatchEntry(1, IdFromValue(0x1A2B3C4D), 0x000000FF),
                    PatchEntry(2, IdFromValue(0x5E6F7081), 0xFFFFFFFF)};
    ASSERT_TRUE(tools::WritePackage(folder.File(file), spec));
}

TEST(KorvaneScan, PrintsTheSummaryListWithOrWithoutAFinalSlash) {
    TempFolder folder;
    WriteOne(folder, "patch_a.bin", "Update 3");
    testing::WriteFileText(folder.File("notes.txt"), "LIVE and nothing else");
    const std::string line = "patch_a.bin - Update 3 [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\n";
    for (const std::string& arg : {folder.Path(), folder.Folder()}) {
        const auto result = RunCommand({kScan, arg});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, line) << arg;
        EXPECT_EQ(result.err, "");
    }
    const auto here = RunCommand({kScan}, folder.Path());
    EXPECT_EQ(here.exitCode, 0);
    EXPECT_EQ(here.out, line) << "no folder scans the current one";
}

TEST(KorvaneScan, TsvPrintsTheTableWithEscapes) {
    TempFolder folder;
    WriteOne(folder, "odd\\name\tx", "A\tB\\C\rD\nE ");
    const auto result = RunCommand({kScan, "--tsv", folder.Path()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              "\tFilename\tPatch Name\tMediaID\tMediaID (XEXs)\tRegion (XEXs)\n"
              "1\todd\\\\name\\tx\tA\\tB\\\\C\\rD\\nE \t4D53078A\t1A2B3C4D 5E6F7081 \tFFFFFFFF - Region Free\n");
}

TEST(KorvaneScan, SummaryBytesAreNotEscaped) {
    TempFolder folder;
    WriteOne(folder, "p", "x\ty\r");
    const auto result = RunCommand({kScan, folder.Path()});
    EXPECT_EQ(result.out, "p - x\ty\r [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\n");
}

TEST(KorvaneScan, EmptyFolderPrintsNothingAndSucceeds) {
    TempFolder folder;
    const auto plain = RunCommand({kScan, folder.Path()});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, "");
    const auto tsv = RunCommand({kScan, "--tsv", folder.Path()});
    EXPECT_EQ(tsv.out, "\tFilename\tPatch Name\tMediaID\tMediaID (XEXs)\tRegion (XEXs)\n");
}

TEST(KorvaneScan, ReportsFoldersItCannotListAndFilesItSkips) {
    TempFolder folder;
    const auto missing = RunCommand({kScan, folder.File("gone")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "korvane-scan: cannot list folder \"" + folder.File("gone") + "\": No such file or directory\n");

    WriteOne(folder, "pkg", "P");
    ASSERT_EQ(symlink("nowhere", folder.File("broken link").c_str()), 0);
    const auto skipped = RunCommand({kScan, folder.Path()});
    EXPECT_EQ(skipped.exitCode, 0);
    EXPECT_EQ(skipped.err, "korvane-scan: skipped \"broken link\": No such file or directory\n");
    EXPECT_EQ(skipped.out, "pkg - P [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\n");
}

TEST(KorvaneScan, UsageOnHelpAndOnBadArguments) {
    const auto help = RunCommand({kScan, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: korvane-scan"), std::string::npos);
    EXPECT_EQ(help.err, "");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{kScan, "--bogus"}, {kScan, "-x", "."}, {kScan, "a", "b"}}) {
        const auto bad = RunCommand(args);
        EXPECT_EQ(bad.exitCode, 2) << args[1];
        EXPECT_EQ(bad.out, "");
        EXPECT_NE(bad.err.find("usage: korvane-scan"), std::string::npos);
    }
}

TEST(KorvaneScan, SaveWritesTheListFileIntoTheFolder) {
    TempFolder folder;
    WriteOne(folder, "patch_a.bin", "Update 3");
    testing::WriteFileText(folder.File("Title_Update_List.txt"), std::string(500, '#'));
    const auto result = RunCommand({kScan, "--save", "--tsv", folder.Path()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, 10), "\tFilename\t");
    EXPECT_EQ(testing::ReadFileText(folder.File("Title_Update_List.txt")),
              "patch_a.bin - Update 3 [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\r\n");

    // The list file from the first save is in the folder now and is no package.
    const auto again = RunCommand({kScan, "--save", folder.Folder()});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(testing::ReadFileText(folder.File("Title_Update_List.txt")),
              "patch_a.bin - Update 3 [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\r\n");
}

TEST(KorvaneScan, SaveErrorsPrintTheMessageAndFail) {
    TempFolder blocked;
    ASSERT_EQ(mkdir(blocked.File("Title_Update_List.txt").c_str(), 0755), 0);
    const auto create = RunCommand({kScan, "--save", blocked.Path()});
    EXPECT_EQ(create.exitCode, 1);
    EXPECT_EQ(create.err, "Cannot create file \"" + blocked.File("Title_Update_List.txt") + "\". Is a directory\n");

    TempFolder full;
    WriteOne(full, "p", "P");
    ASSERT_EQ(symlink("/dev/full", full.File("Title_Update_List.txt").c_str()), 0);
    const auto write = RunCommand({kScan, "--save", full.Path()});
    EXPECT_EQ(write.exitCode, 1);
    EXPECT_EQ(write.err, "Stream write error\n");
    EXPECT_EQ(write.out, "p - P [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\n")
        << "the list is printed before the save fails";
}

}  // namespace
}  // namespace korvane
