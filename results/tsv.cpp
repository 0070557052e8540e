#include "results/tsv.h"

#include "platform/platform.h"

namespace korvane {

std::string TsvTitleLine() {
    std::string line;
    AppendTsvLine(line, kColumnTitles);
    return line;
}

std::string TsvLine(std::int32_t number, const ResultRow& row) {
    RowCells cells = MakeCells(number, row);
    // The name in the list's bytes (the system's code page on Windows).
    cells[kColFileName] = platform::CodePageText(cells[kColFileName]);
    std::string line;
    AppendTsvLine(line, cells);
    return line;
}

}  // namespace korvane
