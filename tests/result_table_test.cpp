#include "results/result_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvane {
namespace {

Bytes4 Word(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Finishes a row for a package with these fields; each executable is {media ID, regions}.
void FillRow(Results& results, const std::string& file, const std::string& name, std::uint32_t media,
             const std::vector<std::pair<std::uint32_t, std::uint32_t>>& executables) {
    Package package;
    package.PatchName = name;
    package.MediaId = Word(media);
    for (const auto& [id, regions] : executables) {
        package.Executables.push_back({Word(id), Word(regions)});
    }
    FinishRow(results, file, std::move(package));
}

TEST(ResultTable, InitShowsTitlesAndOneEmptyRow) {
    Results results;
    results.Summary.Add("Memo1");
    InitResults(results);
    EXPECT_EQ(results.Table.RowCount(), 2);
    const std::vector<std::string> titles = {"", "Filename", "Patch Name", "MediaID", "MediaID (XEXs)",
                                             "Region (XEXs)"};
    for (int column = 0; column < kColumnCount; ++column) {
        EXPECT_EQ(results.Table.Cell(column, 0), titles[static_cast<std::size_t>(column)]);
        EXPECT_EQ(results.Table.Cell(column, 1), "");
    }
    EXPECT_TRUE(results.Summary.Lines().empty());
    EXPECT_EQ(results.CurrentRow, 1);
}

TEST(ResultTable, CellsBeyondRowCountCanBeWrittenAndRead) {
    ResultTable table;
    table.SetCell(2, 40, "far");
    EXPECT_EQ(table.Cell(2, 40), "far");
    EXPECT_EQ(table.Cell(2, 39), "");
    EXPECT_EQ(table.Cell(5, 1000000), "");
    EXPECT_EQ(table.Cell(9, 1), "") << "columns outside the six read as empty";
    EXPECT_EQ(table.RowCount(), 2);
}

TEST(ResultTable, SummaryLineJoinsColumnsAndTrimsOnlyColumnFour) {
    struct Case {
        const char* what;
        std::vector<std::string> cells;  // columns 1 to 5
        std::string line;
    };
    const std::vector<Case> cases = {
        {"worked example",
         {"patch_a.bin", "Update 3", "4D53078A", "1A2B3C4D 5E6F7081 ", "FFFFFFFF - Region Free"},
         "patch_a.bin - Update 3 [4D53078A] [1A2B3C4D 5E6F7081] - FFFFFFFF - Region Free"},
        {"no executables", {"a", "b", "00000000", "", ""}, "a - b [00000000] [] - "},
        {"blanks around the patch name stay", {"f", "  x  ", "C", "", "r"}, "f -   x   [C] [] - r"},
        {"control bytes trimmed from column 4 only",
         {"f\t", "n\r\n", "m", "\t\x01 ID \n", " r "},
         "f\t - n\r\n [m] [ID] -  r "},
        {"high bytes are never trimmed", {"f", "n", "m", "\xA0ID\xFF", ""}, "f - n [m] [\xA0ID\xFF] - "},
        {"column 4 of blanks only becomes empty", {"f", "n", "m", " \x1F ", ""}, "f - n [m] [] - "},
    };
    for (const Case& c : cases) {
        ResultTable table;
        for (int column = 1; column <= 5; ++column) {
            table.SetCell(column, 3, c.cells[static_cast<std::size_t>(column - 1)]);
        }
        table.SetCell(kColNumber, 3, "3");
        EXPECT_EQ(BuildSummaryLine(table, 3), c.line) << c.what;
    }
}

TEST(ResultTable, FinishRowAppendsLineAdvancesAndShowsTheRow) {
    Results results;
    InitResults(results);
    ResetResults(results);
    FillRow(results, "one", "One", 0x00000001, {});
    EXPECT_EQ(results.CurrentRow, 2);
    EXPECT_EQ(results.Table.RowCount(), 2) << "the first package leaves RowCount at 2";
    FillRow(results, "two", "Two", 0x00000002, {{0xAAAAAAAA, 0x000000FF}});
    EXPECT_EQ(results.CurrentRow, 3);
    EXPECT_EQ(results.Table.RowCount(), 3);
    ASSERT_EQ(results.Summary.Lines().size(), 2u);
    EXPECT_EQ(results.Table.Cell(kColXexMediaIds, 2), "AAAAAAAA ");
    EXPECT_EQ(results.Table.Cell(kColRegions, 2), "000000FF - NTSC/U");
    EXPECT_EQ(results.Packages.size(), 2u);
    EXPECT_EQ(results.Summary.Lines()[1], "two - Two [00000002] [AAAAAAAA] - 000000FF - NTSC/U");
    EXPECT_EQ(results.Summary.Text(),
              "one - One [00000001] [] - \r\ntwo - Two [00000002] [AAAAAAAA] - 000000FF - NTSC/U\r\n");
}

TEST(ResultTable, ResetEmptiesEverythingBelowTheTitlesAndKeepsTitles) {
    Results results;
    InitResults(results);
    ResetResults(results);
    for (int i = 0; i < 3; ++i) {
        FillRow(results, "f", "n", 0x12345678, {{0x11111111, 0xFFFFFFFF}});
    }
    results.Table.SetCell(kColPatchName, 0, "changed");
    results.Table.SetCell(kColRegions, 0, "changed too");
    ResetResults(results);
    EXPECT_EQ(results.CurrentRow, 1);
    EXPECT_EQ(results.Table.RowCount(), 2);
    EXPECT_TRUE(results.Summary.Lines().empty());
    EXPECT_EQ(results.Summary.Text(), "");
    EXPECT_TRUE(results.Packages.empty());
    for (int row = 1; row <= 4; ++row) {
        for (int column = 0; column < kColumnCount; ++column) {
            EXPECT_EQ(results.Table.Cell(column, row), "") << column << "," << row;
        }
    }
    EXPECT_EQ(results.Table.Cell(kColPatchName, 0), "Patch Name") << "titles 1 to 3 are written again";
    EXPECT_EQ(results.Table.Cell(kColRegions, 0), "changed too") << "titles 4 and 5 are left alone";
}

}  // namespace
}  // namespace korvane
