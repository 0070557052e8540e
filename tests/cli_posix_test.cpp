// korvane-scan cases that need POSIX file system objects (symbolic links, /dev/full)
// or errno texts, and file names that Windows does not allow (backslash, TAB).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <set>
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

}  // namespace
}  // namespace korvane
