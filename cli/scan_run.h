// korvane-scan's scan: the folder's rows streamed into a row sink as the scan commits
// them, what it could not read told on stderr, the summary lines kept for --save.
#pragma once

#include <string>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/progress_line.h"
#include "cli/row_sink.h"
#include "results/result_table.h"

namespace korvane::cli {

struct ScanRun {
    // Every row's summary line in listing order; kept only with --save.
    SummaryList lines;
    // Why the list is not whole (it must then not be saved), as the message to print
    // once the output is finished; empty for a whole list.
    std::string failure;
};

// Scans `folder` (ending with its separator, or empty) as `options` say, feeding
// `sink` in listing order (Begin, each row, End).
ScanRun RunScan(const std::string& folder, const Options& options, RowSink& sink, Output& out);

}  // namespace korvane::cli
