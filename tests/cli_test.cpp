// korvane-scan run as a user runs it: output bytes, exit codes and messages.
#include <gtest/gtest.h>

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

// The command-line conventions: every case runs in a folder holding patch_a.bin and a
// folder named "-x" with a package of its own; "{}" in an argument list stands for the
// folder's path.
TEST(KorvaneScan, CommandLineConventions) {
    TempFolder folder;
    WriteTwoExecutablePackage(folder, "patch_a.bin", "Update 3");
    std::filesystem::create_directory(folder.File("-x"));
    ASSERT_TRUE(tools::WritePackage(folder.File("-x") + "/in_x.bin", testing::SamplePackage(0x11223344, "X")));

    const std::string line = "patch_a.bin - Update 3 [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free\n";
    const std::string usage = "Usage: korvane-scan [OPTION]... [FOLDER]\n";
    const std::string tryHelp = "Try 'korvane-scan --help' for more information.\n";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;  // a part of stdout; "" means stdout stays empty
        std::string err;  // the whole of stderr
    };
    const std::vector<Case> cases = {
        {{"--version"}, 0, std::string("korvane-scan ") + KORVANE_VERSION + "\n", ""},
        {{"--vers"}, 0, std::string("korvane-scan ") + KORVANE_VERSION + "\n", ""},
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, "  -h, --help", ""},
        {{"{}", "extra", "--help", "--bogus"}, 0, usage, ""},
        {{"--bogus", "--help"}, 2, "", "korvane-scan: unrecognized option '--bogus'\n" + tryHelp},
        {{"-x", "{}"}, 2, "", "korvane-scan: invalid option -- 'x'\n" + tryHelp},
        {{"--save=yes", "{}"}, 2, "", "korvane-scan: option '--save' doesn't allow an argument\n" + tryHelp},
        {{"{}", "B"}, 2, "", "korvane-scan: extra operand 'B'\n" + tryHelp},
        {{"--", "{}", "--tsv"}, 2, "", "korvane-scan: extra operand '--tsv'\n" + tryHelp},
        {{"--", "-x"}, 0, "in_x.bin - X [11223344]", ""},
        {{"{}", "--tsv"}, 0, "\tFilename\tPatch Name\t", ""},
        {{}, 0, line, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {kScan};
        std::string shown;
        for (const std::string& arg : c.args) {
            argv.push_back(arg == "{}" ? folder.Path() : arg);
            shown += " " + arg;
        }
        const auto result = RunCommand(argv, folder.Path());
        EXPECT_EQ(result.exitCode, c.exitCode) << shown;
        if (c.out.empty()) {
            EXPECT_EQ(result.out, "") << shown;
        } else {
            EXPECT_NE(result.out.find(c.out), std::string::npos) << shown << "\n" << result.out;
        }
        EXPECT_EQ(result.err, c.err) << shown;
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
