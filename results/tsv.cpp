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
    // Room reserved once, so column 4 (which grows with the package's table) is copied
    // once: every cell escaped at most doubles, but column 4, which holds only digits
    // and blanks.
    std::size_t size = kColumnCount;
    for (int column = 0; column < kColumnCount; ++column) {
        const std::size_t cell = cells[static_cast<std::size_t>(column)].size();
        size += column == kColXexMediaIds ? cell : 2 * cell;
    }
    std::string line;
    line.reserve(size);
    AppendTsvLine(line, cells);
    return line;
}

}  // namespace korvane
