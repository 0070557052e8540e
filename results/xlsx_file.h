// A table written as a spreadsheet (.xlsx) for people who open the rows in a
// spreadsheet program: every cell a text cell, so that IDs such as 1E000005 or 00001234
// and versions stay exactly as written (a CSV read by a spreadsheet turns them into
// numbers). The CSV stays the format for scripts.
//
// Built where libxlsxwriter is found (xlsx_file.cpp); elsewhere (xlsx_none.cpp)
// XlsxAvailable is false and writing raises.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korvane {

bool XlsxAvailable();

// The longest cell text in bytes the writer takes; a longer one is cut at a character's
// end before the limit and ends with "...".
inline constexpr std::size_t kLongestXlsxCell = 32767;

// Writes one sheet to the file at `path`: `titles` as its first row, then `rows`, each
// cell UTF-8 text, whole or not at all, as SaveFile (results/list_file.h) writes.
// Raises SaveError, or Exception when the spreadsheet cannot be made.
void SaveXlsx(const std::string& path, const std::vector<std::string>& titles,
              const std::vector<std::vector<std::string>>& rows);

}  // namespace korvane
