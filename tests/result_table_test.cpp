/*
 * Checks how packages become table cells, summary lines and tab-separated text. The tests that
 * need rows call FillRow, which builds a Package and passes it to FinishRow, then read the outcome
 * back through TableCell, TableRowCount, CurrentRow and BuildSummaryList. Row 0 holds the titles,
 * so packages start at row 1 and CurrentRow is the row the next one will take. The summary line
 * and TSV tests work without a Results and compare the built text byte for byte.
 */
#include "results/result_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "results/field_text.h"
#include "results/tsv.h"
#include "tests/test_fixtures.h"

namespace korvane {
namespace {

using testing::TableCell;
using testing::TableRowCount;

// Puts the most significant byte first, so that the bytes read in the same order as the hex
// digits: 0x4D53078A becomes 4D 53 07 8A and is shown as "4D53078A".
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

TEST(ResultTable, BeforeAnyScanThereAreTitlesAndNoRows) {
    Results results;
    // The count never shows fewer than the title row and one blank row, even with no package.
    EXPECT_EQ(TableRowCount(results), 2);
    const std::vector<std::string> titles = {"", "Filename", "Patch Name", "MediaID", "MediaID (XEXs)",
                                             "Region (XEXs)"};
    for (int column = 0; column < kColumnCount; ++column) {
        EXPECT_EQ(TableCell(results, column, 0), titles[static_cast<std::size_t>(column)]);
        EXPECT_EQ(TableCell(results, column, 1), "");
    }
    EXPECT_TRUE(BuildSummaryList(results).Lines().empty());
    EXPECT_EQ(CurrentRow(results), 1);
    // The number column has an empty title, hence the leading tab.
    EXPECT_EQ(TsvTitleLine(), "\tFilename\tPatch Name\tMediaID\tMediaID (XEXs)\tRegion (XEXs)\n");
}

TEST(ResultTable, SummaryLineJoinsColumnsAndTrimsOnlyColumnFour) {
    struct Case {
        const char* what;
        std::vector<std::string> cells;  // columns 1 to 5
        std::string line;
    };
    // Column 4 loses blanks and control bytes at both ends, while columns 1, 2, 3 and 5 keep
    // theirs. The high byte case matters because 0xA0 and 0xFF are negative in a signed char and
    // would pass a plain "not above blank" comparison.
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
        RowCells cells;
        // The case's list starts at column 1, so column 4 comes from c.cells[3].
        for (int column = 1; column <= 5; ++column) {
            cells[static_cast<std::size_t>(column)] = c.cells[static_cast<std::size_t>(column - 1)];
        }
        // No expected line contains this number: the summary leaves the number column out.
        cells[kColNumber] = "3";
        EXPECT_EQ(BuildSummaryLine(cells), c.line) << c.what;
    }
}

TEST(ResultTable, FinishRowAppendsLineAdvancesAndShowsTheRow) {
    Results results;
    ResetResults(results);
    FillRow(results, "one", "One", 0x00000001, {});
    EXPECT_EQ(CurrentRow(results), 2);
    EXPECT_EQ(TableRowCount(results), 2) << "the first package leaves RowCount at 2";
    FillRow(results, "two", "Two", 0x00000002, {{0xAAAAAAAA, 0x000000FF}});
    EXPECT_EQ(CurrentRow(results), 3);
    EXPECT_EQ(TableRowCount(results), 3);
    const SummaryList summary = BuildSummaryList(results);
    ASSERT_EQ(summary.Lines().size(), 2u);
    // The cell keeps the blank that follows each ID; only the summary line below drops it, giving
    // [AAAAAAAA].
    EXPECT_EQ(TableCell(results, kColXexMediaIds, 2), "AAAAAAAA ");
    EXPECT_EQ(TableCell(results, kColRegions, 2), "000000FF - NTSC/U");
    EXPECT_EQ(results.Rows.size(), 2u);
    EXPECT_EQ(summary.Lines()[1], "two - Two [00000002] [AAAAAAAA] - 000000FF - NTSC/U");
    EXPECT_EQ(summary.Text(), "one - One [00000001] [] - \r\ntwo - Two [00000002] [AAAAAAAA] - 000000FF - NTSC/U\r\n");
}

TEST(ResultTable, ResetEmptiesEverythingBelowTheTitles) {
    Results results;
    ResetResults(results);
    for (int i = 0; i < 3; ++i) {
        FillRow(results, "f", "n", 0x12345678, {{0x11111111, 0xFFFFFFFF}});
    }
    ResetResults(results);
    EXPECT_EQ(CurrentRow(results), 1);
    EXPECT_EQ(TableRowCount(results), 2);
    EXPECT_TRUE(BuildSummaryList(results).Lines().empty());
    EXPECT_EQ(BuildSummaryList(results).Text(), "");
    EXPECT_TRUE(results.Rows.empty());
    // Goes one row past the three filled before the reset, and past the row count of 2: cells
    // there must read as empty too.
    for (int row = 1; row <= 4; ++row) {
        for (int column = 0; column < kColumnCount; ++column) {
            EXPECT_EQ(TableCell(results, column, row), "") << column << "," << row;
        }
    }
    EXPECT_EQ(TableCell(results, kColPatchName, 0), "Patch Name");
}

TEST(ResultTable, TsvLineEscapesEachCellAndKeepsTheCellsBytes) {
    const Package package = [] {
        Package p;
        p.PatchName = "tab\there\\ \r\n \xE9";
        p.MediaId = Word(0x4D53078A);
        p.Executables = {{Word(0x1A2B3C4D), Word(0x00FF00FF)}, {Word(0x5E6F7081), Word(0xFFFFFFFF)}};
        return p;
    }();
    // The blank after the last ID stays here, unlike in the summary line. Of the two executables'
    // regions only the second's is shown, and byte 0xE9 passes through unchanged.
    EXPECT_EQ(TsvLine(12, {"a\tb.bin", package}),
              "12\ta\\tb.bin\ttab\\there\\\\ \\r\\n \xE9\t4D53078A\t1A2B3C4D 5E6F7081 \tFFFFFFFF - Region Free\n");
    std::u16string wide;
    AppendTsvCell(wide, std::u16string_view(u"x\\\t\n\r\u00E9"));
    EXPECT_EQ(wide, u"x\\\\\\t\\n\\r\u00E9");
}

}  // namespace
}  // namespace korvane
