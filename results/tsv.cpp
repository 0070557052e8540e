#include "results/tsv.h"

#include "platform/platform.h"

namespace korvane {

namespace {

template <typename Cells>
std::string JoinedLine(const Cells& cells) {
    std::string line;
    for (std::size_t column = 0; column < cells.size(); ++column) {
        if (column > 0) {
            line += '\t';
        }
        AppendTsvCell(line, std::string_view(cells[column]));
    }
    line += '\n';
    return line;
}

}  // namespace

std::string TsvTitleLine() { return JoinedLine(kColumnTitles); }

std::string TsvLine(std::int32_t number, const ResultRow& row) {
    RowCells cells = MakeCells(number, row);
    // The name in the list's bytes (the system's code page on Windows).
    cells[kColFileName] = platform::CodePageText(cells[kColFileName]);
    return JoinedLine(cells);
}

}  // namespace korvane
