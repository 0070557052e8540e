// The result table (six text columns, a title row and one row per package), the
// summary list built from it, and the row counter of a scan.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/package.h"

namespace korvane {

enum Column : int {
    kColNumber = 0,
    kColFileName = 1,
    kColPatchName = 2,
    kColMediaId = 3,
    kColXexMediaIds = 4,
    kColRegions = 5,
};
inline constexpr int kColumnCount = 6;

// Cells hold byte strings. Any row can be written and read, also at or beyond
// RowCount; a cell never written (or emptied) reads as the empty text.
class ResultTable {
public:
    ResultTable();

    const std::string& Cell(int column, int row) const;
    void SetCell(int column, int row, std::string text);
    // Empties every cell of row `firstRow` and below.
    void ClearRowsFrom(int firstRow);

    int RowCount() const { return rowCount_; }
    void SetRowCount(int count) { rowCount_ = count; }


private:
    using Row = std::array<std::string, kColumnCount>;
    std::string& MutableCell(int column, int row);

    std::vector<Row> rows_;
    int rowCount_ = 2;
};

// The ordered summary lines of the last scan.
class SummaryList {
public:
    const std::vector<std::string>& Lines() const { return lines_; }
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void Clear() { lines_.clear(); }
    // Every line followed by CR LF; the empty list gives the empty text.
    std::string Text() const;

private:
    std::vector<std::string> lines_;
};

// The six texts of one result row.
using ResultRow = std::array<std::string, kColumnCount>;

// What a scan fills: the table, the summary list, the package of each row (row r's at
// r - 1) and the row to be filled next.
struct Results {
    ResultTable Table;
    SummaryList Summary;
    std::vector<Package> Packages;
    std::int32_t CurrentRow = 1;
};

// Sets up the table when the window is created: RowCount 2, the titles of
// columns 1 to 5, and an empty summary list.
void InitResults(Results& results);
// Starts a scan: CurrentRow 1, RowCount 2, rows 1 and below emptied, the titles of
// columns 1 to 3 written again, the summary list emptied.
void ResetResults(Results& results);
// The texts of row `number` for the package read from the entry `entryName`: the
// number, the name, the patch name, the media ID, every patch executable's media ID
// followed by a blank, and the region flags and names of the last one.
ResultRow MakeResultRow(std::int32_t number, const std::string& entryName, const Package& package);
// Fills the row CurrentRow with the package, appends its summary line, advances
// CurrentRow and shows the row.
void FinishRow(Results& results, const std::string& entryName, Package package);
// "<file> - <patch name> [<media ID>] [<trimmed XEX media IDs>] - <regions>"
std::string BuildSummaryLine(const ResultTable& table, int row);
std::string BuildSummaryLine(const ResultRow& row);

}  // namespace korvane
