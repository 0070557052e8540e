// The scan's result as values: an ordered list of rows, each the name of the entry a
// package was read from and the package. Everything shown or saved of a row (its six
// cells, its summary line, its TSV line, its JSON record) is a free function of the row
// and its number; nothing derived is stored.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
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

// The columns' titles (the number column has none).
inline constexpr std::array<const char*, kColumnCount> kColumnTitles = {
    "", "Filename", "Patch Name", "MediaID", "MediaID (XEXs)", "Region (XEXs)"};

// One package the scan found.
struct ResultRow {
    std::string Name;  // the entry name, its path below the scanned folder under -r
    korvane::Package Package;
};

// The six texts of a row, as the table of --tsv shows them (bytes unchanged).
using RowCells = std::array<std::string, kColumnCount>;

// The cells of `row` when it is numbered `number`: the number, the name, the patch
// name, the media ID, every patch executable's media ID followed by a blank, and the
// region flags and names of the last one (empty without executables).
RowCells MakeCells(std::int32_t number, const ResultRow& row);
// Column 4 and column 5 alone.
std::string ExecutableIdsCell(const Package& package);
std::string RegionsCell(const Package& package);

// Column 4 as the summary line, the CSV record and the window's copied rows show it:
// without the blanks and control characters (0x20 and below) at either end. Bytes of
// 0x80 and above are never trimmed. For byte texts and the window's UTF-16 texts alike.
template <typename Char>
std::basic_string_view<Char> TrimExecutableIds(std::basic_string_view<Char> cell) {
    const auto blank = [](Char c) { return static_cast<std::make_unsigned_t<Char>>(c) <= 0x20; };
    while (!cell.empty() && blank(cell.front())) {
        cell.remove_prefix(1);
    }
    while (!cell.empty() && blank(cell.back())) {
        cell.remove_suffix(1);
    }
    return cell;
}

// "<file> - <patch name> [<media ID>] [<XEX media IDs>] - <regions>": columns 1 to 5
// joined, column 4 trimmed (TrimExecutableIds), the file name in
// the bytes platform::CodePageText gives (the cells keep the name as listed).
std::string BuildSummaryLine(const RowCells& cells);
std::string BuildSummaryLine(const ResultRow& row);

// The ordered summary lines of a scan.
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

// What a scan found, in the order it reports packages; row r (from 1) is Rows[r - 1].
// A deque: rows are added one at a time, each where it stays, and the list never has
// to move to a larger block (which would hold it twice for a moment).
struct Results {
    std::deque<ResultRow> Rows;
};

// Starts a scan: no rows.
void ResetResults(Results& results);
// Appends the row of the package read from the entry `entryName`.
void FinishRow(Results& results, std::string entryName, Package package);
// The number the next finished row gets: 1 with no rows.
std::int32_t CurrentRow(const Results& results);
// The summary line of every row, in row order.
SummaryList BuildSummaryList(const Results& results);

}  // namespace korvane
