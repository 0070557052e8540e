// Small fixtures shared by the core's and the command's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/platform.h"
#include "results/result_table.h"
#include "tests/scan_results.h"
#include "scan/folder_scan.h"
#include "tests/test_support.h"
#include "tools/game_writer.h"
#include "tools/package_writer.h"

namespace korvane::testing {

// A package with one patch executable whose media ID is the package's with its upper
// half inverted, marked for NTSC/U.
inline tools::PackagePlan SamplePackage(std::uint32_t media, const std::string& name) {
    tools::PackagePlan plan;
    plan.mediaId = tools::IdFromValue(media);
    plan.patchName = name;
    plan.entries = {tools::PatchEntry(1, tools::IdFromValue(media ^ 0xFFFF0000u), 0x000000FF)};
    return plan;
}

// A package with media ID 4D53078A and two patch executables (1A2B3C4D for NTSC/U,
// 5E6F7081 region free); its summary line is
// "<file> - <patchName> [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free".
inline void WriteTwoExecutablePackage(const TempFolder& folder, const std::string& file,
                                      const std::string& patchName) {
    tools::PackagePlan plan;
    plan.mediaId = tools::IdFromValue(0x4D53078A);
    plan.patchName = patchName;
    plan.entries = {tools::PatchEntry(1, tools::IdFromValue(0x1A2B3C4D), 0x000000FF),
                    tools::PatchEntry(2, tools::IdFromValue(0x5E6F7081), 0xFFFFFFFF)};
    ASSERT_TRUE(tools::WritePackage(folder.File(file), plan));
}

// A default.xex of the game `titleId` on the disc whose media ID is `mediaId` (disc 1 of 1).
inline std::vector<std::uint8_t> GameXex(std::uint32_t titleId, std::uint32_t mediaId) {
    tools::XexPlan plan;
    plan.titleId = tools::IdFromValue(titleId);
    plan.mediaId = tools::IdFromValue(mediaId);
    return tools::BuildXex(plan);
}

// An update for a game named "Lantern Run", its patch named as its file.
inline void WriteLanternRunUpdate(const TempFolder& folder, const std::string& name, std::uint32_t titleId,
                                  std::uint32_t mediaId, std::uint32_t version) {
    tools::PackagePlan plan;
    plan.titleId = tools::IdFromValue(titleId);
    plan.mediaId = tools::IdFromValue(mediaId);
    plan.patchName = name;
    plan.titleName = u"Lantern Run";
    plan.version = version;
    ASSERT_TRUE(tools::WritePackage(folder.File(name), plan));
}

// The windows' small collection: two versions of an update for the game 4D5307E6 on
// the disc whose media ID is `discMedia` (a_old.tu 0.0.1.0, b_new.tu 0.0.3.0), one for
// another edition of it (c_edition.tu, 33333333, 0.0.5.0) and one for another title
// (d_other.tu, 41410001).
inline void WriteLanternRunUpdates(const TempFolder& folder, std::uint32_t discMedia) {
    WriteLanternRunUpdate(folder, "a_old.tu", 0x4D5307E6, discMedia, 0x00000100);
    WriteLanternRunUpdate(folder, "b_new.tu", 0x4D5307E6, discMedia, 0x00000300);
    WriteLanternRunUpdate(folder, "c_edition.tu", 0x4D5307E6, 0x33333333, 0x00000500);
    WriteLanternRunUpdate(folder, "d_other.tu", 0x41410001, 0x44444444, 0x00000100);
}

// An update (a.tu, media ID 22222222) for the game 4D5307E6 whose title turns text
// around ("\u202Eeltit \u2066x"), and the game as default.xex in `games`.
inline void WriteHostileTitleUpdate(const TempFolder& folder, const TempFolder& games) {
    tools::PackagePlan plan;
    plan.mediaId = tools::IdFromValue(0x22222222);
    plan.titleId = tools::IdFromValue(0x4D5307E6);
    plan.patchName = "Update";
    plan.titleName = u"\u202Eeltit \u2066x";
    ASSERT_TRUE(tools::WritePackage(folder.File("a.tu"), plan));
    ASSERT_TRUE(tools::WriteBytes(games.File("default.xex"), GameXex(0x4D5307E6, 0x22222222)));
}

// Remembers the files a scan passed over, with their errors.
class RecordingListener : public ScanListener {
public:
    void FileSkipped(const std::string& entryName, platform::ErrorCode error) override {
        skipped[entryName] = error;
    }
    std::map<std::string, platform::ErrorCode> skipped;
};

// A byte source that counts the reads reaching it, to show what the stream's buffers save.
class CountingSource final : public platform::ByteSource {
public:
    explicit CountingSource(std::span<const std::uint8_t> bytes) : inner_(bytes) {}
    std::int64_t ReadAt(std::uint64_t offset, void* destination, std::size_t count) override {
        ++calls;
        asked += count;
        return inner_.ReadAt(offset, destination, count);
    }
    std::int64_t Size() override { return inner_.Size(); }
    int calls = 0;
    std::size_t asked = 0;  // bytes asked for in all

private:
    platform::MemorySource inner_;
};

// A byte source that gives at most `most` bytes a call, as a network or user-space
// file system may.
class DribblingSource final : public platform::ByteSource {
public:
    DribblingSource(std::span<const std::uint8_t> bytes, std::size_t most) : inner_(bytes), most_(most) {}
    std::int64_t ReadAt(std::uint64_t offset, void* destination, std::size_t count) override {
        return inner_.ReadAt(offset, destination, std::min(count, most_));
    }
    std::int64_t Size() override { return inner_.Size(); }

private:
    platform::MemorySource inner_;
    std::size_t most_;
};

// The names of the folder's entries in the order the scan takes them ("." and ".."
// left out).
inline std::vector<std::string> ListingOrder(const std::string& folder) {
    platform::FolderNames entries;
    EXPECT_EQ(platform::ListFolder(folder, entries), 0) << folder;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < entries.Size(); ++i) {
        names.emplace_back(entries.Name(i));
    }
    return names;
}

// The rows seen as the grid the window once held: row 0 the column titles, row r (from
// 1) the cells of the r-th row, empty beyond the rows; at least one empty row shown.
inline std::string TableCell(const Results& results, int column, int row) {
    if (column < 0 || column >= kColumnCount || row < 0) {
        return {};
    }
    if (row == 0) {
        return kColumnTitles[static_cast<std::size_t>(column)];
    }
    if (static_cast<std::size_t>(row) > results.Rows.size()) {
        return {};
    }
    return MakeCells(row, results.Rows[static_cast<std::size_t>(row) - 1])[static_cast<std::size_t>(column)];
}
inline int TableRowCount(const Results& results) { return std::max(2, static_cast<int>(CurrentRow(results))); }
inline std::vector<std::string> SummaryLines(const Results& results) { return BuildSummaryList(results).Lines(); }

inline SummaryList ListOf(std::initializer_list<std::string> lines) {
    SummaryList list;
    for (const std::string& line : lines) {
        list.Add(line);
    }
    return list;
}

}  // namespace korvane::testing
