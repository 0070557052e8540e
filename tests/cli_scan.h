// korvane-scan as the command's tests run it: the program built beside them.
#pragma once

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace korvane::testing {

inline const std::string kScan = KORVANE_SCAN_EXE;

// Runs korvane-scan with `options`, then `folder`.
inline CommandResult RunScan(const std::vector<std::string>& options, const std::string& folder) {
    std::vector<std::string> argv = {kScan};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(folder);
    return RunCommand(argv);
}

}  // namespace korvane::testing
