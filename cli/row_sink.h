// What korvane-scan prints of the rows: one sink per output format, fed the rows in
// listing order as the scan commits them, so a pipe has each line as soon as its row
// and every row before it are read. An output that needs the whole list collects the
// rows in Row and writes them in End.
#pragma once

#include <cstdint>
#include <memory>

#include "cli/games.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/spreadsheet.h"
#include "results/result_table.h"

namespace korvane::cli {

class RowSink {
public:
    virtual ~RowSink() = default;
    // Before the first row, also when the folder holds none (a title line, say).
    virtual void Begin() {}
    // Row `number` (from 1; rows left out keep their numbers).
    virtual void Row(std::int32_t number, const ResultRow& row) = 0;
    // After the last row the scan read.
    virtual void End() {}
};

// The sink the options ask for: summary lines, --tsv, --csv, --json or, with --xlsx, the
// rows into `sheet`; with --fitting only the rows that fit a game of `match`. Writes to
// `out`; `match`, `out` and `sheet` (null without --xlsx) outlive it.
std::unique_ptr<RowSink> MakeRowSink(const Options& options, const GameMatch& match, Output& out,
                                     Spreadsheet* sheet);

}  // namespace korvane::cli
