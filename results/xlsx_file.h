// A table written as a spreadsheet (.xlsx) for people who open the rows in a
// spreadsheet program: every cell a text cell, so that IDs such as 1E000005 or 00001234
// and versions stay exactly as written (a CSV read by a spreadsheet turns them into
// numbers). The CSV stays the format for scripts.
//
// Built where libxlsxwriter is found (xlsx_file.cpp); elsewhere (xlsx_none.cpp)
// XlsxAvailable is false and writing raises.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

bool XlsxAvailable();

// The longest cell text in bytes the writer takes; a longer one is cut at a character's
// end before the limit and ends with "...".
inline constexpr std::size_t kLongestXlsxCell = 32767;

// One sheet made row by row (memory bounded by a row, whatever the count of rows), then
// saved whole. The command writes its rows into one as the scan reads them.
class XlsxSheet {
public:
    // Starts the sheet with `titles` as its first row. Raises Exception when the
    // spreadsheet cannot be made (or the build has no spreadsheets).
    explicit XlsxSheet(const std::vector<std::string>& titles);
    // A sheet never saved is dropped, and nothing of it is left.
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet&) = delete;
    XlsxSheet& operator=(const XlsxSheet&) = delete;

    // The next row, each cell UTF-8 text. Raises Exception.
    void AddRow(const std::vector<std::string>& cells);
    // Writes the sheet to the file at `path`, whole or not at all, as SaveFile
    // (results/list_file.h) writes. Once only. Raises SaveError, or Exception when the
    // spreadsheet cannot be made.
    void Save(const std::string& path);

private:
    struct Book;  // the spreadsheet being made
    std::unique_ptr<Book> book_;
};

// Writes one sheet to the file at `path`: `titles` as its first row, then `rows`, as
// XlsxSheet does.
inline void SaveXlsx(const std::string& path, const std::vector<std::string>& titles,
                     const std::vector<std::vector<std::string>>& rows) {
    XlsxSheet sheet(titles);
    for (const std::vector<std::string>& row : rows) {
        sheet.AddRow(row);
    }
    sheet.Save(path);
}

}  // namespace korvane
