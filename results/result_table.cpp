#include "results/result_table.h"

#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "results/field_text.h"
#include "scan/package_reader.h"

namespace korvane {

std::string ExecutableIdsCell(const Package& package) {
    std::string ids;
    ids.reserve(package.Executables.size() * 9);
    for (const PatchExecutable& executable : package.Executables) {
        ids += HexBytes(executable.MediaId);
        ids += ' ';
    }
    return ids;
}

std::string RegionsCell(const Package& package) {
    if (package.Executables.empty()) {
        return {};
    }
    const Bytes4& regions = package.Executables.back().Regions;
    return HexBytes(regions) + " - " + RegionNamesText(ReadBigEndian32(regions.data()));
}

RowCells MakeCells(std::int32_t number, const ResultRow& row) {
    RowCells cells;
    cells[kColNumber] = std::to_string(number);
    cells[kColFileName] = row.Name;
    cells[kColPatchName] = row.Package.PatchName;
    cells[kColMediaId] = HexBytes(row.Package.MediaId);
    cells[kColXexMediaIds] = ExecutableIdsCell(row.Package);
    cells[kColRegions] = RegionsCell(row.Package);
    return cells;
}

std::string BuildSummaryLine(const RowCells& cells) {
    const std::string_view xexIds = TrimExecutableIds(std::string_view(cells[kColXexMediaIds]));
    // The name in the bytes the list has always held (the system's code page on Windows).
    const std::string name = platform::CodePageText(cells[kColFileName]);
    std::string line;
    line.reserve(name.size() + cells[kColPatchName].size() + cells[kColMediaId].size() + xexIds.size() +
                 cells[kColRegions].size() + 12);
    line += name;
    line += " - ";
    line += cells[kColPatchName];
    line += " [";
    line += cells[kColMediaId];
    line += "] [";
    line += xexIds;
    line += "] - ";
    line += cells[kColRegions];
    return line;
}

std::string BuildSummaryLine(const ResultRow& row) {
    // The number plays no part in the line.
    return BuildSummaryLine(MakeCells(0, row));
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

void ResetResults(Results& results) { results.Rows.clear(); }

void FinishRow(Results& results, std::string entryName, Package package) {
    results.Rows.push_back({std::move(entryName), std::move(package)});
}

std::int32_t CurrentRow(const Results& results) { return static_cast<std::int32_t>(results.Rows.size()) + 1; }

SummaryList BuildSummaryList(const Results& results) {
    SummaryList list;
    for (const ResultRow& row : results.Rows) {
        list.Add(BuildSummaryLine(row));
    }
    return list;
}

}  // namespace korvane
