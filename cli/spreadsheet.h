// korvane-scan --xlsx FILE: the rows written as a spreadsheet, every cell a text cell, so
// that a spreadsheet program keeps IDs such as 1E000005 and 00001234 as written. The
// columns are those of --csv (the number column titled "#"), with --game a "Fits"
// column after them. The sheet is made as the rows come and written to FILE at the end,
// only from a whole list, replacing FILE as the list file is replaced.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/games.h"
#include "cli/options.h"
#include "results/result_table.h"
#include "results/xlsx_file.h"

namespace korvane::cli {

class Spreadsheet {
public:
    // Starts the sheet with its title row. `match` (null without --game) outlives it.
    // Failed() tells when it could not be started.
    Spreadsheet(std::string path, const GameMatch* match);

    // The row's cells, as --csv has them, and its fits.
    void Row(std::int32_t number, const ResultRow& row);
    // False, with the reason told on stderr (naming the file), when the sheet could not
    // be made or written whole; the file is then as it was.
    bool Save();
    // True once the sheet cannot be made any more (told by Save).
    bool Failed() const { return !failure_.empty(); }
    // Tells why the sheet cannot be made, on stderr.
    void TellFailure() const;

private:
    std::string path_;
    const GameMatch* match_;
    std::unique_ptr<XlsxSheet> sheet_;
    std::string failure_;  // why the sheet cannot be made
};

}  // namespace korvane::cli
