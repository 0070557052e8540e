#include "results/result_table.h"

#include <utility>

#include "scan/package_reader.h"

namespace korvane {

namespace {

const std::string kEmpty;

// Bytes of 0x20 and below (the blank and the control characters) count as blanks;
// bytes of 0x80 and above never do.
bool IsTrimmable(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsTrimmable(text[begin])) {
        ++begin;
    }
    while (end > begin && IsTrimmable(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

void WriteTitles(ResultTable& table, int lastColumn) {
    static const char* const kTitles[kColumnCount] = {"", "Filename", "Patch Name", "MediaID",
                                                      "MediaID (XEXs)", "Region (XEXs)"};
    for (int column = 1; column <= lastColumn; ++column) {
        table.SetCell(column, 0, kTitles[column]);
    }
}

}  // namespace

ResultTable::ResultTable() : rows_(1) {}

const std::string& ResultTable::Cell(int column, int row) const {
    if (column < 0 || column >= kColumnCount || row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
        return kEmpty;
    }
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::string& ResultTable::MutableCell(int column, int row) {
    if (static_cast<std::size_t>(row) >= rows_.size()) {
        rows_.resize(static_cast<std::size_t>(row) + 1);
    }
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void ResultTable::SetCell(int column, int row, std::string text) {
    if (column < 0 || column >= kColumnCount || row < 0) {
        return;
    }
    MutableCell(column, row) = std::move(text);
}

void ResultTable::ClearRowsFrom(int firstRow) {
    const std::size_t first = static_cast<std::size_t>(firstRow < 0 ? 0 : firstRow);
    if (first >= rows_.size()) {
        return;
    }
    rows_.resize(first);
}

std::string SummaryList::Text() const {
    std::size_t size = 0;
    for (const std::string& line : lines_) {
        size += line.size() + 2;
    }
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void InitResults(Results& results) {
    results.Table.SetRowCount(2);
    WriteTitles(results.Table, kColRegions);
    results.Summary.Clear();
}

void ResetResults(Results& results) {
    results.CurrentRow = 1;
    results.Table.SetRowCount(2);
    results.Table.ClearRowsFrom(1);
    WriteTitles(results.Table, kColMediaId);
    results.Summary.Clear();
    results.Packages.clear();
}

ResultRow MakeResultRow(std::int32_t number, const std::string& entryName, const Package& package) {
    ResultRow row;
    row[kColNumber] = std::to_string(number);
    row[kColFileName] = entryName;
    row[kColPatchName] = package.PatchName;
    row[kColMediaId] = HexBytes(package.MediaId.data(), package.MediaId.size());
    std::string& ids = row[kColXexMediaIds];
    for (const PatchExecutable& executable : package.Executables) {
        ids += HexBytes(executable.MediaId.data(), executable.MediaId.size());
        ids += ' ';
    }
    if (!package.Executables.empty()) {
        const Bytes4& regions = package.Executables.back().Regions;
        row[kColRegions] = HexBytes(regions.data(), regions.size()) + " - " + DecodeRegions(ReadBigEndian32(regions.data()));
    }
    return row;
}

void FinishRow(Results& results, const std::string& entryName, Package package) {
    ResultRow row = MakeResultRow(results.CurrentRow, entryName, package);
    results.Summary.Add(BuildSummaryLine(row));
    for (int column = 0; column < kColumnCount; ++column) {
        results.Table.SetCell(column, results.CurrentRow, std::move(row[static_cast<std::size_t>(column)]));
    }
    results.Packages.push_back(std::move(package));
    results.CurrentRow += 1;
    results.Table.SetRowCount(results.CurrentRow);
}

namespace {

std::string JoinSummaryLine(std::string_view fileName, std::string_view patchName, std::string_view mediaId,
                            std::string_view xexIds, std::string_view regions) {
    xexIds = Trim(xexIds);
    std::string line;
    line.reserve(fileName.size() + patchName.size() + mediaId.size() + xexIds.size() + regions.size() + 12);
    line += fileName;
    line += " - ";
    line += patchName;
    line += " [";
    line += mediaId;
    line += "]";
    line += " [";
    line += xexIds;
    line += "] - ";
    line += regions;
    return line;
}

}  // namespace

std::string BuildSummaryLine(const ResultTable& table, int row) {
    return JoinSummaryLine(table.Cell(kColFileName, row), table.Cell(kColPatchName, row), table.Cell(kColMediaId, row),
                           table.Cell(kColXexMediaIds, row), table.Cell(kColRegions, row));
}

std::string BuildSummaryLine(const ResultRow& row) {
    return JoinSummaryLine(row[kColFileName], row[kColPatchName], row[kColMediaId], row[kColXexMediaIds],
                           row[kColRegions]);
}

}  // namespace korvane
