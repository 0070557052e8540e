#include "results/csv_record.h"

#include "results/display_text.h"

namespace korvane {

namespace {

void AppendCsvField(std::string& out, std::string_view text) {
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) {
        out += '"';
    }
    if (formula) {
        out += '\'';
    }
    if (!quoted) {
        out += text;
        return;
    }
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

std::string Record(const RowCells& cells) {
    // Room reserved once, so column 4 (which grows with the package's table) is copied
    // once: every field quoted, its quotes doubled and an apostrophe before it, but
    // column 4, which holds only digits and blanks.
    std::size_t size = 2;
    for (int column = 0; column < kColumnCount; ++column) {
        const std::size_t cell = cells[static_cast<std::size_t>(column)].size();
        size += (column == kColXexMediaIds ? cell : 2 * cell) + 4;
    }
    std::string line;
    line.reserve(size);
    for (int column = 0; column < kColumnCount; ++column) {
        if (column > 0) {
            line += ',';
        }
        AppendCsvField(line, cells[static_cast<std::size_t>(column)]);
    }
    line += "\r\n";
    return line;
}

}  // namespace

std::string CsvField(std::string_view text) {
    std::string field;
    AppendCsvField(field, text);
    return field;
}

std::string CsvHeader() {
    RowCells titles;
    for (int column = 0; column < kColumnCount; ++column) {
        titles[static_cast<std::size_t>(column)] = kColumnTitles[static_cast<std::size_t>(column)];
    }
    return "\xEF\xBB\xBF" + Record(titles);
}

RowCells CsvCells(std::int32_t number, const ResultRow& row) {
    RowCells cells = MakeCells(number, row);
    cells[kColFileName] = DisplayTextUtf8(row.Name);
    cells[kColPatchName] = DisplayNameUtf8(row.Package);
    // Trimmed where it is, not copied.
    std::string& ids = cells[kColXexMediaIds];
    const std::string_view kept = TrimExecutableIds(std::string_view(ids));
    const auto begin = static_cast<std::size_t>(kept.data() - ids.data());
    ids.erase(begin + kept.size());
    ids.erase(0, begin);
    return cells;
}

std::string CsvLine(std::int32_t number, const ResultRow& row) { return Record(CsvCells(number, row)); }

}  // namespace korvane
