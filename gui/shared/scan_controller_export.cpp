// The scan controller's rows as the user takes them away: copied (tab-separated text)
// and exported (CSV, JSON Lines, .xlsx), the columns and rows given in the order shown.
#include "gui/shared/scan_controller.h"

#include "results/csv_record.h"
#include "results/display_text.h"
#include "results/json_record.h"
#include "results/list_file.h"
#include "results/tsv.h"
#include "results/xlsx_file.h"

namespace korvane::gui {

// Turns finished rows into text or a file, taking rows and columns in the order given, so a sorted
// view leaves as it looks. The tab-separated, CSV and spreadsheet paths read cells through
// CellText and pass them through Trimmed, while JSON Lines reads the row in results_ directly.
// Exports then go to a file and leave a notice in the status. Though const, the cell paths may
// fill the display cache behind Row, which no lock guards, so they belong on the window's thread.
std::u16string ScanController::CopyText(const std::vector<int>& indexes) const {
    std::vector<DisplayRow> whole;
    whole.reserve(indexes.size());
    for (const int index : indexes) {
        if (index >= 0 && index < RowCount()) {
            whole.push_back(Row(index));
            // Only this copy gets the whole media IDs; the cached row keeps the cell the grid
            // shows.
            whole.back()[kColXexMediaIds] = CellText(index, kColXexMediaIds);
        }
    }
    // Pointers are taken once `whole` has its final size, so no later growth can move the rows
    // they point to.
    std::vector<const DisplayRow*> rows;
    for (const DisplayRow& row : whole) {
        rows.push_back(&row);
    }
    return gui::CopyText(rows);
}

namespace {

// A cell as copied and exported: the media IDs trimmed as the summary line trims them.
std::u16string Trimmed(std::u16string cell, int column) {
    // The explicit string owns its characters before `cell`, which the view points into, goes away
    // on return.
    return column == kColXexMediaIds ? std::u16string(TrimExecutableIds(std::u16string_view(cell))) : cell;
}

}  // namespace

std::u16string ScanController::CopyText(const std::vector<int>& indexes, const std::vector<int>& columns) const {
    std::u16string text;
    std::vector<std::u16string> cells;
    for (const int column : columns) {
        cells.push_back(DisplayText(ExportTitle(column)));
    }
    AppendTsvLine(text, cells);
    for (const int index : indexes) {
        // An index past the finished rows, such as one kept from before a new scan, is passed over
        // without a line.
        if (index < 0 || index >= RowCount()) {
            continue;
        }
        // The vector also held the titles; without this each line would repeat all the cells
        // before it.
        cells.clear();
        for (const int column : columns) {
            cells.push_back(Trimmed(CellText(index, column), column));
        }
        AppendTsvLine(text, cells);
    }
    return text;
}

std::string ScanController::ExportText(ExportFormat format, const std::vector<int>& indexes,
                                       const std::vector<int>& columns) const {
    std::string text;
    if (format == ExportFormat::Csv) {
        text = "\xEF\xBB\xBF";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            text += (i > 0 ? "," : "") + CsvField(ExportTitle(columns[i]));
        }
        text += "\r\n";
    }
    for (const int index : indexes) {
        if (index < 0 || index >= RowCount()) {
            continue;
        }
        const ResultRow& row = results_.Rows[static_cast<std::size_t>(index)];
        if (format == ExportFormat::JsonLines) {
            std::vector<std::string> fits;
            for (const std::size_t game : library_.GamesFitted(row.Package)) {
                fits.push_back(library_.Games()[game].Name);
            }
            // Rows are numbered from 1 here, so index 0 is written as 1. A null pointer means
            // there is no library to match against, while a pointer to an empty list means that no
            // game in it fits.
            text += JsonLine(index + 1, row, library_.Empty() ? nullptr : &fits);
            continue;
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            text += (i > 0 ? "," : "") + CsvField(Utf16ToUtf8(Trimmed(CellText(index, columns[i]), columns[i])));
        }
        text += "\r\n";
    }
    return text;
}

std::vector<int> ScanController::AllRows() const {
    std::vector<int> indexes;
    for (int index = 0; index < RowCount(); ++index) {
        indexes.push_back(index);
    }
    return indexes;
}

std::vector<int> ScanController::AllColumns() const {
    std::vector<int> columns;
    for (int column = 0; column < kWindowColumnCount; ++column) {
        // Fits is left out only while the library is empty, so the columns must be asked for anew
        // after it changes.
        if (column != kColFits || !library_.Empty()) {
            columns.push_back(column);
        }
    }
    return columns;
}

std::string ScanController::ExportText(ExportFormat format) const {
    return ExportText(format, AllRows(), AllColumns());
}

void ScanController::Export(const std::string& path, ExportFormat format, const std::vector<int>& indexes,
                            const std::vector<int>& columns) {
    if (format == ExportFormat::Xlsx) {
        std::vector<std::string> titles;
        for (const int column : columns) {
            titles.push_back(ExportTitle(column));
        }
        std::vector<std::vector<std::string>> rows;
        for (const int index : indexes) {
            if (index < 0 || index >= RowCount()) {
                continue;
            }
            // The reference holds only until the next emplace_back, so the row is filled within
            // this pass.
            std::vector<std::string>& cells = rows.emplace_back();
            for (const int column : columns) {
                cells.push_back(Utf16ToUtf8(Trimmed(CellText(index, column), column)));
            }
        }
        // The notice is set after the write, so a write that raises leaves the earlier notice
        // standing.
        SaveXlsx(path, titles, rows);
        SetNotice(ExportedNotice(path, rows.size()));
        return;
    }
    SaveFile(path, ExportText(format, indexes, columns));
    SetNotice(ExportedNotice(path, indexes.size()));
}

void ScanController::Export(const std::string& path, ExportFormat format) {
    // Both lists are made at the call, so rows finished by a later Drain are not in the file.
    Export(path, format, AllRows(), AllColumns());
}

}  // namespace korvane::gui
