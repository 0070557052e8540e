// korvane-scan run as a user runs it: output bytes, exit codes and messages.
#include <gtest/gtest.h>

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

TEST(KorvaneScan, PrintsTheSummaryListWithOrWithoutAFinalSlash) {
    TempFolder folder;
    WriteTwoExecutablePackage(folder, "patch_a.bin", "Update 3");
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

TEST(KorvaneScan, SummaryBytesAreNotEscaped) {
    TempFolder folder;
    WriteTwoExecutablePackage(folder, "p", "x\ty\r");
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
    WriteTwoExecutablePackage(folder, "patch_a.bin", "Update 3");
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

}  // namespace
}  // namespace korvane
