// The rows as CSV (RFC 4180), as "Export..." writes them and korvane-scan --csv prints
// them: UTF-8 with a byte order mark, the six column titles as the first record, then one
// record per package in listing order, each ending with CR LF. The texts are shown as the
// window shows them (display_text.h): the file name decoded, the whole patch name, the
// patch executables' media IDs without the table's trailing blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "results/result_table.h"

namespace korvane {

// The byte order mark and the title record.
std::string CsvHeader();

// The record of row `number`.
std::string CsvLine(std::int32_t number, const ResultRow& row);

// The fields of that record before they are quoted: the texts a spreadsheet
// (korvane-scan --xlsx) holds in its cells.
RowCells CsvCells(std::int32_t number, const ResultRow& row);

// One field: quoted when it holds a comma, a quote, CR or LF (a quote inside doubled).
// A text that a spreadsheet would take for a formula (starting with "=", "+", "-", "@",
// TAB or CR) gets a leading apostrophe, so opening the file never runs what a package
// name holds.
std::string CsvField(std::string_view text);

}  // namespace korvane
