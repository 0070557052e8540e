#include "results/csv_record.h"

#include "results/display_text.h"

namespace korvane {

std::string CsvField(std::string_view text) {
    std::string field;
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
        field += '\'';
    }
    field += text;
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

namespace {

std::string Record(const RowCells& cells) {
    std::string line;
    for (int column = 0; column < kColumnCount; ++column) {
        if (column > 0) {
            line += ',';
        }
        line += CsvField(cells[static_cast<std::size_t>(column)]);
    }
    line += "\r\n";
    return line;
}

}  // namespace

std::string CsvHeader() {
    RowCells titles;
    for (int column = 0; column < kColumnCount; ++column) {
        titles[static_cast<std::size_t>(column)] = kColumnTitles[static_cast<std::size_t>(column)];
    }
    return "\xEF\xBB\xBF" + Record(titles);
}

std::string CsvLine(std::int32_t number, const ResultRow& row) {
    RowCells cells = MakeCells(number, row);
    cells[kColFileName] = DisplayTextUtf8(row.Name);
    cells[kColPatchName] = DisplayNameUtf8(row.Package);
    cells[kColXexMediaIds] = std::string(TrimExecutableIds(std::string_view(cells[kColXexMediaIds])));
    return Record(cells);
}

}  // namespace korvane
