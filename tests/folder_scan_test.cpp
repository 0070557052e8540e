#include "tests/scan_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "tests/scan_event_log.h"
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

std::string ExpectedLine(const std::string& file, std::uint32_t media, const std::string& name) {
    char ids[40];
    std::snprintf(ids, sizeof ids, "[%08X] [%08X]", media, media ^ 0xFFFF0000u);
    return file + " - " + name + " " + ids + " - 000000FF - NTSC/U";
}

TEST(ScanFolder, ListsPackagesInNameOrderAndNothingElse) {
    TempFolder folder;
    std::map<std::string, std::string> expected;
    for (std::uint32_t i = 0; i < 6; ++i) {
        const std::string file = "tu_" + std::to_string(5 - i) + ".bin";
        ASSERT_TRUE(tools::WritePackage(folder.File(file), SamplePackage(0x10000000u + i, "Patch " + std::to_string(i))));
        expected[file] = ExpectedLine(file, 0x10000000u + i, "Patch " + std::to_string(i));
    }
    PackagePlan noMarker = SamplePackage(1, "not an update");
    noMarker.tupd = false;
    ASSERT_TRUE(tools::WritePackage(folder.File("content_package"), noMarker));
    for (const char* small : {"", "L", "LI", "LIV", "LIVE"}) {
        testing::WriteFileText(folder.File("small_" + std::to_string(std::strlen(small))), small);
    }
    testing::WriteFileText(folder.File("Title_Update_List.txt"), "");
    ASSERT_TRUE(std::filesystem::create_directory(folder.File("folder_like_a_package.bin")));
    ASSERT_TRUE(tools::WritePackage(folder.File("folder_like_a_package.bin") + "/inner", SamplePackage(9, "inner")));

    Results results;
    RecordingListener listener;
    ASSERT_EQ(ScanFolder(folder.Folder(), results, &listener), 0);
    EXPECT_TRUE(listener.skipped.empty());

    std::vector<std::string> lines;
    for (const auto& [name, line] : expected) {  // tu_0.bin to tu_5.bin
        lines.push_back(line);
    }
    EXPECT_EQ(testing::SummaryLines(results), lines);
    EXPECT_EQ(CurrentRow(results), 7);
    EXPECT_EQ(testing::TableRowCount(results), 7);
    for (int row = 1; row <= 6; ++row) {
        EXPECT_EQ(testing::TableCell(results, kColNumber, row), std::to_string(row));
        EXPECT_EQ(BuildSummaryLine(results.Rows[static_cast<std::size_t>(row - 1)]), lines[static_cast<std::size_t>(row - 1)]);
    }
}

// The same order on every system and in every copy of a folder: names compared with
// ASCII letters folded to upper case, ties by their bytes; a subfolder's packages come
// where its name sorts.
TEST(ScanFolder, OrderIsByNameWithAsciiLettersFoldedThenByBytes) {
    TempFolder folder;
    // Written in an order no file system keeps by chance.
    std::vector<std::string> names = {"lantern", "tu_frontier", "TU_skyline", "harbor", "severny", "cinder",
                                      "_under", "Zed", "a", "A", "b", "B", "~tilde", "a1", "A0"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(tools::WritePackage(folder.File(names[i]), SamplePackage(0x100 + static_cast<std::uint32_t>(i), "P")));
    }
    ASSERT_TRUE(std::filesystem::create_directory(folder.File("Mid")));
    ASSERT_TRUE(tools::WritePackage(folder.File("Mid/z"), SamplePackage(1, "P")));
    ASSERT_TRUE(tools::WritePackage(folder.File("Mid/Y"), SamplePackage(2, "P")));
    std::vector<std::string> sorted = {"A",           "a",        "A0",  "a1",     "B",     "b",     "cinder",  "harbor",
                                       "lantern",     "severny",  "tu_frontier", "TU_skyline", "Zed", "_under", "~tilde"};
#ifdef _WIN32
    // Names that differ only in case are one file on Windows ("A" is written into "a").
    for (const char* twin : {"A", "B"}) {
        std::erase(names, twin);
        std::erase(sorted, twin);
    }
#endif
    std::vector<std::string> recursive = sorted;
    const auto lantern = std::find(recursive.begin(), recursive.end(), "lantern");
    recursive.insert(lantern + 1, {"Mid/Y", "Mid/z"});
    for (const bool deep : {false, true}) {
        for (const unsigned jobs : {1u, 8u}) {
            testing::EventLog log;
            ASSERT_EQ(ScanFolder(folder.Folder(), log, {.Jobs = jobs, .Recursive = deep}), 0);
            EXPECT_EQ(log.packages, deep ? recursive : sorted) << jobs << " jobs, recursive " << deep;
        }
    }
}

// The listing's own sort, on names no file system is needed for: names that share long
// beginnings and differ inside, right after and far beyond the first eight bytes after
// them, in case only or in length only, and bytes between the upper and the lower case
// letters. Each set comes out as the rule orders it, and each name keeps its kind.
TEST(FolderNames, SortOrdersByFoldedBytesThenLengthThenRawBytes) {
    const auto folded = [](std::string name) {
        for (char& c : name) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return name;
    };
    const auto before = [&](const std::string& a, const std::string& b) {
        const std::string x = folded(a);
        const std::string y = folded(b);
        return x != y ? x < y : a < b;  // a proper beginning sorts first either way
    };
    const std::string shared = "Update_part_0001_";
    const std::vector<std::vector<std::string>> sets = {
        {"file0000002.dat", "file0000010.dat", "file0000001.dat", "file0000100.dat", "file0000011.dat"},
        {shared + "abcdefgh", shared + "ABCDEFGH", shared + "abcdefgH", shared + "abcdefg", shared + "abcdefgh_",
         shared + "abcdefgh_tail_z", shared + "abcdefgh_tail_Z", shared + "abcdefgh_tail_a", shared,
         shared + "[x", shared + "_x", shared + "`x", shared + "Zx", shared + "zx", shared + "ax", shared + "Ax"},
        {"b", "B", "a", "A", "ab", "aB", "Ab", "AB", "_", "~", "A_", "a0"},
        {"only"},
        {},
    };
    for (const std::vector<std::string>& set : sets) {
        // Added in an order of their own: every other one from the back, then the rest.
        std::vector<std::string> added;
        for (const std::size_t parity : {0u, 1u}) {
            for (std::size_t i = set.size(); i-- > 0;) {
                if (i % 2 == parity) {
                    added.push_back(set[i]);
                }
            }
        }
        platform::FolderNames names;
        std::map<std::string, platform::EntryKind> kinds;
        for (std::size_t i = 0; i < added.size(); ++i) {
            const platform::EntryKind kind = i % 3 == 0 ? platform::EntryKind::Folder : platform::EntryKind::File;
            names.Add(added[i], kind);
            kinds[added[i]] = kind;
        }
        names.Sort();
        std::vector<std::string> expected = set;
        std::sort(expected.begin(), expected.end(), before);
        std::vector<std::string> sorted;
        for (std::size_t i = 0; i < names.Size(); ++i) {
            sorted.emplace_back(names.Name(i));
            EXPECT_EQ(names.Kind(i), kinds[sorted.back()]) << sorted.back();
        }
        EXPECT_EQ(sorted, expected);
        for (std::size_t i = 1; i < expected.size(); ++i) {
            const std::string& a = expected[i - 1];
            const std::string& b = expected[i];
            EXPECT_LT(platform::CompareNames(a, b), 0) << a << " / " << b;
            EXPECT_GT(platform::CompareNames(b, a), 0) << b << " / " << a;
        }
    }
}

TEST(ScanFolder, RescanGivesTheSameRowsAndDropsRowsOfEarlierScans) {
    TempFolder folder;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tools::WritePackage(folder.File("p" + std::to_string(i)), SamplePackage(0xA0 + i, "P")));
    }
    Results results;
    ASSERT_EQ(ScanFolder(folder.Folder(), results), 0);
    const std::vector<std::string> first = testing::SummaryLines(results);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(ScanFolder(folder.Folder(), results), 0);
    EXPECT_EQ(testing::SummaryLines(results), first);
    EXPECT_EQ(testing::TableCell(results, kColXexMediaIds, 1).size(), 9u) << "column 4 holds one ID, not two scans' worth";

    std::filesystem::remove(folder.File("p0"));
    std::filesystem::remove(folder.File("p1"));
    ASSERT_EQ(ScanFolder(folder.Folder(), results), 0);
    EXPECT_EQ(testing::SummaryLines(results).size(), 1u);
    EXPECT_EQ(testing::TableRowCount(results), 2);
    EXPECT_EQ(testing::TableCell(results, kColFileName, 2), "") << "rows of the earlier scan are emptied";
}

TEST(ScanFolder, DamagedFileNeverSpoilsTheNextOne) {
    TempFolder folder;
    // Many truncated packages and full ones: whatever the listing order, each full
    // package is listed whole and each truncated one as its own bytes allow.
    PackagePlan full = SamplePackage(0xC0FFEE00, "Full");
    for (int i = 0; i < 6; ++i) {
        PackagePlan cut = SamplePackage(0xDEAD0000u + i, "Cut");
        cut.truncateAt = tools::DataOffset(1) + 100;
        ASSERT_TRUE(tools::WritePackage(folder.File("cut" + std::to_string(i)), cut));
        ASSERT_TRUE(tools::WritePackage(folder.File("full" + std::to_string(i)), full));
    }
    Results results;
    ASSERT_EQ(ScanFolder(folder.Folder(), results), 0);
    ASSERT_EQ(testing::SummaryLines(results).size(), 12u);
    for (int row = 1; row <= 12; ++row) {
        const bool isFull = testing::TableCell(results, kColFileName, row).rfind("full", 0) == 0;
        EXPECT_EQ(testing::TableCell(results, kColXexMediaIds, row), isFull ? "3F00EE00 " : "") << row;
        EXPECT_EQ(testing::TableCell(results, kColRegions, row), isFull ? "000000FF - NTSC/U" : "") << row;
    }
}

TEST(ScanFolder, PackageWithDataBeyondFourGibibytesIsReadWhole) {
    TempFolder folder;
    PackagePlan plan = SamplePackage(0x0BEEF000, "Huge");
    plan.entries = {PatchEntry(0xFFFFFF, IdFromValue(0x76543210), 0xFFFFFFFF)};
    std::string error;
    if (!tools::WritePackage(folder.File("huge"), plan, &error)) {
        GTEST_SKIP() << "the temporary folder cannot hold a sparse file this large: " << error;
    }
    Results results;
    ASSERT_EQ(ScanFolder(folder.Folder(), results), 0);
    ASSERT_EQ(testing::SummaryLines(results).size(), 1u);
    EXPECT_EQ(testing::SummaryLines(results)[0], "huge - Huge [0BEEF000] [76543210] - FFFFFFFF - Region Free");
}

}  // namespace
}  // namespace korvane
