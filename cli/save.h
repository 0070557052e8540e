// korvane-scan --save: the list file written into the scanned folder.
#pragma once

#include <string>

#include "results/result_table.h"

namespace korvane::cli {

// Writes `lines` to the list file in `folder` (ending with its separator, or empty).
// False, with the reason told on stderr, when it could not be written whole; the
// earlier list file is then as it was.
bool SaveSummaryList(const std::string& folder, const SummaryList& lines);

}  // namespace korvane::cli
