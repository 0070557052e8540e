// A folder scan whose packages become result rows, for the tests, the fuzzers and the
// window's benchmark (the programs hand the scan's rows on as they come instead). Needs
// no test framework: the fuzzers and the benchmark compile it too.
#pragma once

#include <string>

#include "results/result_table.h"
#include "scan/folder_scan.h"

namespace korvane {

// Resets `results`, then scans `folder` and finishes one row per package in listing
// order. `listener` (optional) hears of each package after its row is finished, and
// of every skipped file and folder and the progress. Returns 0, or the error that kept
// the folder from being listed: the results then hold the rows of the entries read
// before the listing failed (none when the folder could not be opened).
platform::ErrorCode ScanFolder(const std::string& folder, Results& results, ScanListener* listener = nullptr,
                               const ScanOptions& options = {});

}  // namespace korvane
