#include "results/result_table.h"

#include <utility>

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

void ResultTable::NotifyCell(int column, int row) {
    if (observer_ != nullptr && row < rowCount_) {
        observer_->CellChanged(column, row);
    }
}

void ResultTable::SetCell(int column, int row, std::string text) {
    if (column < 0 || column >= kColumnCount || row < 0) {
        return;
    }
    MutableCell(column, row) = std::move(text);
    NotifyCell(column, row);
}

void ResultTable::AppendToCell(int column, int row, const std::string& text) {
    if (column < 0 || column >= kColumnCount || row < 0) {
        return;
    }
    MutableCell(column, row).append(text);
    NotifyCell(column, row);
}

void ResultTable::ClearRowsFrom(int firstRow) {
    const std::size_t first = static_cast<std::size_t>(firstRow < 0 ? 0 : firstRow);
    if (first >= rows_.size()) {
        return;
    }
    rows_.resize(first);
    if (observer_ != nullptr) {
        for (int row = static_cast<int>(first); row < rowCount_; ++row) {
            for (int column = 0; column < kColumnCount; ++column) {
                observer_->CellChanged(column, row);
            }
        }
    }
}

void ResultTable::SetRowCount(int count) {
    if (count == rowCount_) {
        return;
    }
    const int old = rowCount_;
    rowCount_ = count;
    if (observer_ != nullptr) {
        observer_->RowCountChanged(old, count);
    }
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
}

void FinishRow(Results& results) {
    results.Summary.Add(BuildSummaryLine(results.Table, results.CurrentRow));
    results.CurrentRow += 1;
    results.Table.SetRowCount(results.CurrentRow);
}

std::string BuildSummaryLine(const ResultTable& table, int row) {
    const std::string& fileName = table.Cell(kColFileName, row);
    const std::string& patchName = table.Cell(kColPatchName, row);
    const std::string& mediaId = table.Cell(kColMediaId, row);
    const std::string_view xexIds = Trim(table.Cell(kColXexMediaIds, row));
    const std::string& regions = table.Cell(kColRegions, row);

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

}  // namespace korvane
