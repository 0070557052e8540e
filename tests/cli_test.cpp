// korvane-scan run as a user runs it: output bytes, exit codes and messages.
#include <gtest/gtest.h>

#include <algorithm>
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

std::vector<std::string> Command(std::vector<std::string> arguments, const std::string& folder) {
    arguments.insert(arguments.begin(), kScan);
    if (!folder.empty()) {
        arguments.push_back(folder);
    }
    return arguments;
}

TEST(KorvaneScan, JobsFromOneToSixtyFourGiveTheSameListAndOthersAreRefused) {
    TempFolder folder;
    for (int i = 0; i < 12; ++i) {
        WriteTwoExecutablePackage(folder, "p" + std::to_string(i), "P");
    }
    const auto plain = RunCommand({kScan, folder.Path()});
    ASSERT_EQ(plain.exitCode, 0);
    ASSERT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 12);
    for (const std::vector<std::string>& jobs : std::vector<std::vector<std::string>>{
             {"-j", "1"}, {"-j", "64"}, {"--jobs", "3"}, {"--jobs=16"}, {"--jobs=08"}}) {
        const auto result = RunCommand(Command(jobs, folder.Path()));
        EXPECT_EQ(result.exitCode, 0) << jobs[0];
        EXPECT_EQ(result.out, plain.out) << jobs[0];
        EXPECT_EQ(result.err, "");
    }
    for (const std::vector<std::string>& jobs : std::vector<std::vector<std::string>>{
             {"-j", "0"}, {"-j", "65"}, {"-j", "-1"}, {"--jobs", "4x"}, {"--jobs=abc"}, {"--jobs="},
             {"--jobs=99999999999999999999"}}) {
        const auto result = RunCommand(Command(jobs, folder.Path()));
        EXPECT_EQ(result.exitCode, 2) << jobs.back();
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("usage: korvane-scan"), std::string::npos) << jobs.back();
    }
    for (const char* bare : {"-j", "--jobs"}) {
        const auto result = RunCommand({kScan, bare});
        EXPECT_EQ(result.exitCode, 2) << bare << " with no number";
        EXPECT_NE(result.err.find("usage: korvane-scan"), std::string::npos);
    }
}

TEST(KorvaneScan, RecursiveListsSubfoldersByPathAndSavesIntoTheFolder) {
    TempFolder folder;
    ASSERT_TRUE(std::filesystem::create_directories(folder.File("sub/deep")));
    WriteTwoExecutablePackage(folder, "a.bin", "A");
    WriteTwoExecutablePackage(folder, "sub/deep/b.bin", "B");
    const std::string lineA = "a.bin - A [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free";
    const std::string lineB = "sub/deep/b.bin - B [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free";
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        lines.push_back(entry.path().filename() == "a.bin" ? lineA : lineB);
    }

    const auto flat = RunCommand({kScan, folder.Path()});
    EXPECT_EQ(flat.out, lineA + "\n") << "without -r, subfolders are passed over";
    for (const char* recursive : {"-r", "--recursive"}) {
        const auto result = RunCommand({kScan, recursive, "--save", folder.Path()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, lines[0] + "\n" + lines[1] + "\n") << recursive;
        EXPECT_EQ(testing::ReadFileText(folder.File("Title_Update_List.txt")), lines[0] + "\r\n" + lines[1] + "\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists(folder.File("sub/Title_Update_List.txt")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("sub/deep/Title_Update_List.txt")));
}

}  // namespace
}  // namespace korvane
