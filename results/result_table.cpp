#include "results/result_table.h"

#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "results/field_text.h"
#include "scan/package_reader.h"

namespace korvane {

namespace {

// Column 4 written into `out`: each patch executable's media ID followed by a blank,
// without the last blank when `trimmed` (as TrimExecutableIds leaves it), and its size.
void AppendExecutableIds(std::string& out, const Package& package, bool trimmed) {
    for (const PatchExecutable& executable : package.Executables) {
        out += HexBytes(executable.MediaId);
        out += ' ';
    }
    if (trimmed && !package.Executables.empty()) {
        out.pop_back();
    }
}

std::size_t ExecutableIdsSize(const Package& package, bool trimmed) {
    const std::size_t size = package.Executables.size() * 9;
    return trimmed && size > 0 ? size - 1 : size;
}

// "<file> - <patch name> [<media ID>] [<XEX media IDs>] - <regions>", its room reserved
// once: `appendIds` writes column 4, trimmed, `idsSize` bytes of it.
template <typename AppendIds>
std::string JoinSummaryLine(std::string_view name, std::string_view patchName, std::string_view mediaId,
                            std::size_t idsSize, const AppendIds& appendIds, std::string_view regions) {
    std::string line;
    line.reserve(name.size() + patchName.size() + mediaId.size() + idsSize + regions.size() + 12);
    line += name;
    line += " - ";
    line += patchName;
    line += " [";
    line += mediaId;
    line += "] [";
    appendIds(line);
    line += "] - ";
    line += regions;
    return line;
}

}  // namespace

std::string ExecutableIdsCell(const Package& package) {
    std::string ids;
    ids.reserve(ExecutableIdsSize(package, false));
    AppendExecutableIds(ids, package, false);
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
    return JoinSummaryLine(platform::CodePageText(cells[kColFileName]), cells[kColPatchName], cells[kColMediaId],
                           xexIds.size(), [xexIds](std::string& line) { line += xexIds; }, cells[kColRegions]);
}

std::string BuildSummaryLine(const ResultRow& row) {
    // Without the cells: column 4 grows with the package's table, and is written once,
    // straight into the line. The number plays no part in the line.
    const Package& package = row.Package;
    return JoinSummaryLine(platform::CodePageText(row.Name), package.PatchName, HexBytes(package.MediaId),
                           ExecutableIdsSize(package, true),
                           [&package](std::string& line) { AppendExecutableIds(line, package, true); },
                           RegionsCell(package));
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
