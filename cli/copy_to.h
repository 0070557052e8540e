// korvane-scan --copy-to DIR [--dry-run]: the newest packages (as --newest picks them)
// copied where the console looks, DIR/Content/0000000000000000/<TITLE ID>/000B0000/.
// The plan is made first (collection/copy_plan.h); --dry-run prints it, otherwise the
// free space of DIR is checked against it and it is carried out step by step, each copy
// told on stdout as it is done, each conflict and failure on stderr, and the counts at
// the end.
#pragma once

#include <string>

#include "cli/games.h"
#include "cli/options.h"
#include "cli/output.h"
#include "results/result_table.h"

namespace korvane::cli {

// Copies from the rows of the scanned `folder` (ending with its separator, or empty).
// Returns the exit status it calls for: 1 after a conflict, a failure, or a target that
// cannot be used or is too small (then nothing is copied); otherwise 0.
int CopyNewest(const Options& options, const GameMatch& match, const std::string& folder, const Results& rows,
               Output& out);

}  // namespace korvane::cli
