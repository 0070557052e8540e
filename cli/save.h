// korvane-scan's files: the list file written into the scanned folder (--save), and
// what any file's writing tells when it fails.
#pragma once

#include <functional>
#include <string>

#include "results/result_table.h"

namespace korvane::cli {

// Writes `lines` to the list file in `folder` (ending with its separator, or empty).
// False, with the reason told on stderr, when it could not be written whole; the
// earlier list file is then as it was.
bool SaveSummaryList(const std::string& folder, const SummaryList& lines);

// Runs `save`, which writes the file at `path` whole or not at all (as SaveFile in
// results/list_file.h). False, with the reason told on stderr naming the file, when it
// raised.
bool SaveFileTold(const std::function<void()>& save, const std::string& path);

}  // namespace korvane::cli
