#pragma once

#include <string>

#include "platform/platform.h"
#include "results/result_table.h"

namespace korvane {

// Told about what the scan passes over; the window ignores it, the command reports it.
class ScanListener {
public:
    virtual ~ScanListener() = default;
    // A file that could not be opened; the scan went on with the next entry.
    virtual void FileSkipped(const std::string& entryName, platform::ErrorCode error) = 0;
};

// Lists `folder` (ending with its separator, or empty for the current folder) and
// fills `results` with one row and summary line per title update package, in the
// listing's order. Returns 0, or the error that kept the folder from being listed
// (the results are then reset and empty).
platform::ErrorCode ScanFolder(const std::string& folder, Results& results,
                               ScanListener* listener = nullptr);

}  // namespace korvane
